// Contacts: after each fixed step the touching collider pairs are compared with those of the step
// before; new pairs become trigger-enter or collision-enter events, vanished trigger pairs become
// trigger-exit events. The events reach the components after all the frame's steps. A collider
// that is disabled or destroyed while touching leaves silently.
#include <algorithm>

#include "engine/physics/bullet_internal.h"

namespace rf {
namespace {

using detail::BodyKind;
using detail::PhysicsBody;

constexpr float kTouching = 0.01f;  // contact distance that counts as touching, metres

// Orders the two handles by index, so handles 7 and 3 give {3, 7} whichever collider comes first.
// Without this a pair would look new whenever Bullet lists its two bodies the other way round.
detail::PairKey KeyOf(Collider* a, Collider* b) {
  HandleId ia = a->handleId(), ib = b->handleId();
  if (ib.index < ia.index) std::swap(ia, ib);
  return {ia, ib};
}

/// Velocity before the step that made the contact (the solver has already stopped the bodies).
Vec3 VelocityBefore(const PhysicsBody& b) {
  // Static, trigger and character bodies count as standing still.
  if (b.kind != BodyKind::Rigid) return Vec3(0);
  // FixedStep stores preStepVelocity just before stepping. A kinematic body is not stopped by the
  // solver, so its current velocity still serves.
  return FromBt(b.kinematic ? b.object->getLinearVelocity() : b.preStepVelocity);
}

// Null for static and character bodies, and also when the rigid body behind the handle is gone.
Rigidbody* RigidbodyOf(const PhysicsBody& b) {
  return b.kind == BodyKind::Rigid || b.kind == BodyKind::Trigger ? b.rigidbodyHandle.Get()
                                                                  : nullptr;
}

Collision CollisionFor(Collider* other, const PhysicsBody& otherBody) {
  Collision c;
  c.collider = other;
  c.gameObject = other->gameObject();
  c.rigidbody = RigidbodyOf(otherBody);
  return c;
}

}  // namespace

// Open addressing with linear probing: returns the slot holding the key, or the empty slot where
// it would go. A slot stores the position in `list` plus one, so 0 means empty. The mask needs a
// power-of-two table that is not empty, and the loop ends only because `add` keeps free slots.
size_t PhysicsSystem::Impl::Touching::Find(const detail::PairKey& k) const {
  const size_t mask = _slots.size() - 1;
  uint64_t h = detail::PairKeyHash{}(k);
  h = (h ^ (h >> 32)) * 0x9E3779B97F4A7C15ull;  // spread into the low bits the mask keeps
  for (size_t i = size_t(h ^ (h >> 29)) & mask;; i = (i + 1) & mask)
    if (_slots[i] == 0 || list[_slots[i] - 1].first == k) return i;
}

bool PhysicsSystem::Impl::Touching::contains(const detail::PairKey& k) const {
  return !_slots.empty() && _slots[Find(k)] != 0;
}

void PhysicsSystem::Impl::Touching::add(const detail::PairKey& k, Touch t) {
  // Growing comes before Find, which cannot run on an empty table. It also keeps the table at most
  // half full: with 64 slots, the 33rd pair gives 66 > 64 and doubles it.
  if ((list.size() + 1) * 2 > _slots.size()) Grow();
  size_t i = Find(k);
  // A pair with several contact points is stored once, as first seen.
  if (_slots[i] != 0) return;
  list.emplace_back(k, std::move(t));
  _slots[i] = uint32_t(list.size());
}

void PhysicsSystem::Impl::Touching::clear() {
  list.clear();
  std::fill(_slots.begin(), _slots.end(), 0u);
}

void PhysicsSystem::Impl::Touching::Grow() {
  // The old slot numbers are void under the new mask, so every entry of `list` is placed again.
  _slots.assign(std::max<size_t>(64, _slots.size() * 2), 0u);
  for (size_t n = 0; n < list.size(); ++n) _slots[Find(list[n].first)] = uint32_t(n + 1);
}

// Fills `touchingNext` from Bullet's manifolds, compares it with `touching` to queue events, then
// swaps the two. Nothing is delivered here, so several steps in a frame add up in `events` until
// Dispatch.
void PhysicsSystem::Impl::CollectContacts() {
  struct Fresh {
    Collision for0, for1;  // what collider 0 and collider 1 hear
  };
  Touching& now = touchingNext;
  now.clear();
  std::unordered_map<detail::PairKey, Fresh, detail::PairKeyHash> fresh;
  std::vector<detail::PairKey> freshOrder;
  int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const PhysicsBody* b0 = BodyOf(m->getBody0());
    const PhysicsBody* b1 = BodyOf(m->getBody1());
    if (!b0 || !b1) continue;
    bool trigger = b0->kind == BodyKind::Trigger || b1->kind == BodyKind::Trigger;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      // Triggers must really overlap, while solid pairs count from 1 cm apart: a gap of 0.005 is a
      // collision but not a trigger contact.
      if (pt.getDistance() > (trigger ? 0.0f : kTouching)) continue;
      Collider* c0 = b0->ColliderAt(b0->compound ? pt.m_index0 : 0);
      Collider* c1 = b1->ColliderAt(b1->compound ? pt.m_index1 : 0);
      if (!c0 || !c1 || c0 == c1) continue;
      detail::PairKey key = KeyOf(c0, c1);
      // Recorded even when the pair was touching before, since this list is what the next step
      // compares against.
      now.add(key, Touch{c0, c1, trigger});
      if (trigger || touching.contains(key)) continue;
      // A new collision: both sides hear of it, each about the other.
      auto [it, added] = fresh.try_emplace(key);
      Fresh& f = it->second;
      if (added) {
        freshOrder.push_back(key);
        f.for0 = CollisionFor(c1, *b1);
        f.for1 = CollisionFor(c0, *b0);
        Vec3 v0 = VelocityBefore(*b0);
        Vec3 v1 = VelocityBefore(*b1);
        f.for0.relativeVelocity = v1 - v0;
        f.for1.relativeVelocity = v0 - v1;
      }
      // A pair can turn up again in a manifold with its bodies swapped, so the side is picked by
      // collider and not by position.
      bool firstIs0 = f.for0.collider == c1;
      Collision& to0 = firstIs0 ? f.for0 : f.for1;
      Collision& to1 = firstIs0 ? f.for1 : f.for0;
      // Each side gets the point on the other's surface and a normal pointing towards itself.
      // Bullet's normal points from B to A, hence the minus sign for collider 1.
      to0.contacts.push_back(
          {FromBt(pt.getPositionWorldOnB()), FromBt(pt.m_normalWorldOnB), pt.getDistance()});
      to1.contacts.push_back(
          {FromBt(pt.getPositionWorldOnA()), -FromBt(pt.m_normalWorldOnB), pt.getDistance()});
    }
  }
  // Walks the keys in the order they were found, because the hash map's own order is unspecified.
  for (auto& key : freshOrder) {
    Fresh& f = fresh[key];
    Collider* c0 = f.for1.collider;
    Collider* c1 = f.for0.collider;
    events.push_back({EventKind::CollisionEnter, c0, c1, std::move(f.for0)});
    events.push_back({EventKind::CollisionEnter, c1, c0, std::move(f.for1)});
  }
  for (auto& [key, t] : now.list)
    if (t.trigger && !touching.contains(key)) {
      events.push_back({EventKind::TriggerEnter, t.a, t.b, {}});
      events.push_back({EventKind::TriggerEnter, t.b, t.a, {}});
    }
  for (auto& [key, t] : touching.list) {
    if (!t.trigger || now.contains(key)) continue;
    Collider* a = t.a.Get();
    Collider* b = t.b.Get();
    // Checked on both colliders, so neither side hears an exit when one of them was switched off
    // or destroyed.
    if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
    events.push_back({EventKind::TriggerExit, t.a, t.b, {}});
    events.push_back({EventKind::TriggerExit, t.b, t.a, {}});
  }
  std::swap(touching, touchingNext);
}

void PhysicsSystem::Impl::Dispatch() {
  if (events.empty()) return;
  // Handlers run on a moved-out queue, so events added meanwhile wait for the next Dispatch and
  // cannot disturb this loop.
  auto queue = std::move(events);
  events.clear();
  for (Event& e : queue) {
    Collider* self = e.self.Get();
    Collider* other = e.other.Get();
    if (!self || !other) continue;
    // The event goes to the collider's own object and, if that is a different one, to the object
    // carrying its rigid body.
    GameObject* targets[2] = {self->gameObject(), nullptr};
    if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != targets[0])
      targets[1] = rb->gameObject();
    for (GameObject* o : targets) {
      if (!o) continue;
      Handle<GameObject> alive(o);
      // A handler may add or remove components or destroy either collider or the object, so the
      // size and all three handles are checked again before each call.
      for (size_t i = 0; i < o->components().size() && alive && e.self && e.other; ++i) {
        Component* c = o->components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        switch (e.kind) {
          case EventKind::TriggerEnter: c->OnTriggerEnter(*other); break;
          case EventKind::TriggerExit: c->OnTriggerExit(*other); break;
          case EventKind::CollisionEnter: c->OnCollisionEnter(e.collision); break;
        }
      }
    }
  }
}

}  // namespace rf
