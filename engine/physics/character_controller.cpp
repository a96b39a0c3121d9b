// Collide-and-slide over Bullet convex sweeps. A move is three passes: lift by the step height,
// slide along the ground plane, then drop back by the lift plus any downward motion. Steep ground
// acts as a wall to walking and as a chute to falling.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/time.h"
#include "engine/physics/bullet_internal.h"

namespace rf {
namespace {

using detail::BodyKind;
using detail::PhysicsBody;

constexpr int kSlideIterations = 5;
constexpr float kPenetrationSlop = 0.002f;  // overlap tolerated before pushing out, metres
constexpr float kGroundGap = 0.005f;        // how high feet rest above the ground, metres
constexpr float kGroundProbe = 0.25f;       // first look for the ground this far down, metres

bool Blocks(const btCollisionObject* o, const btCollisionObject* self, LayerMask mask) {
  if (o == self) return false;
  const PhysicsBody* b = PhysicsSystem::Impl::BodyOf(o);
  if (!b || b->kind == BodyKind::Trigger || !b->inWorld) return false;
  if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
  return (b->layerBits & mask) != 0;
}

struct MoverSweep : btCollisionWorld::ConvexResultCallback {
  const btCollisionObject* self;
  LayerMask mask;
  btVector3 dir;
  btVector3 normal{0, 1, 0};
  btVector3 point{0, 0, 0};
  const btConvexShape* shape = nullptr;
  btTransform from, to;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!Blocks(o, self, mask)) return false;
    // Every fall onto level ground meets a box face head on, a walk along it stays clear of it,
    // and people walking into each other are two upright capsules: all worked out in closed form.
    float fraction = 1;
    btVector3 n, p;
    auto hit = detail::SweepPrimitive(*PhysicsSystem::Impl::BodyOf(o), *shape, from, to, fraction, n, p);
    if (!hit) return true;
    if (*hit && fraction < m_closestHitFraction) {
      btCollisionWorld::LocalConvexResult r(o, nullptr, n, p, fraction);
      const_cast<MoverSweep*>(this)->addSingleResult(r, true);
    }
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Surfaces we move away from or along do not stop us (we may start touching them).
    if (n.dot(dir) > -1e-3f) return m_closestHitFraction;
    normal = n.normalized();
    point = r.m_hitPointLocal;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

struct PushOut : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  LayerMask mask;
  float deepest = 0;
  btVector3 normal{0, 1, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, mask);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    float depth = -cp.getDistance();
    if (depth <= deepest) return 0;
    deepest = depth;
    normal = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    return 0;
  }
};

/// Puts a mover's capsule at `pos`, upright. The pose alone is written: Bullet's count of a body's
/// changes (kept for its users, read by nothing here) and the pose of the last step (movers carry
/// no velocity into the step) sit in cache lines a move need not touch.
void Place(btCollisionObject& o, Vec3 pos) {
  btTransform& pose = o.getWorldTransform();
  pose.setBasis(btMatrix3x3::getIdentity());
  pose.setOrigin(ToBt(pos));
}

enum class Pass { Up, Side, Down };

class Mover {
 public:
  Mover(PhysicsSystem::Impl& impl, PhysicsBody& body, const CharacterController& cc)
      : _impl(impl),
        _body(body),
        _shape(static_cast<btConvexShape*>(body.children[0].btShape.get())),
        _mask(Physics::CollisionMaskOf(cc.gameObject()->layer())),
        _skin(std::max(0.0f, cc.skinWidth)),
        _cosLimit(std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f)))) {}

  /// Feet height before the move: step edges higher than the step offset above it never carry.
  void SetFeet(float feetY, float stepOffset) {
    _feetY = feetY;
    _stepOffset = stepOffset;
  }

  Vec3 Depenetrate(Vec3 pos) {
    btRigidBody& o = *_body.object;
    for (int i = 0; i < 4; ++i) {
      Place(o, pos);
      PushOut push;
      push.self = &o;
      push.mask = _mask;
      {
        detail::QueryScope scope(*_impl.broadphase, _mask);
        _impl.dynamics->contactTest(&o, push);
      }
      if (push.deepest <= kPenetrationSlop) break;
      pos += FromBt(push.normal) * (push.deepest - kPenetrationSlop * 0.5f);
    }
    return pos;
  }

  Vec3 Slide(Vec3 pos, Vec3 motion, Pass pass, uint32_t& flags) {
    for (int i = 0; i < kSlideIterations; ++i) {
      float len = math::Length(motion);
      if (len < 1e-5f) break;
      Vec3 dir = motion / len;
      MoverSweep sweep;
      sweep.self = _body.object.get();
      sweep.mask = _mask;
      sweep.dir = ToBt(dir);
      btTransform from(btQuaternion::getIdentity(), ToBt(pos));
      btTransform to(btQuaternion::getIdentity(), ToBt(pos + motion));
      sweep.shape = _shape;
      sweep.from = from;
      sweep.to = to;
      detail::SweepWithoutTurning(*_impl.broadphase, *_shape, from, to, sweep, _mask);
      if (!sweep.hasHit()) {
        pos += motion;
        break;
      }
      const float gap = float(sweep.m_closestHitFraction) * len;
      const Vec3 atContact = pos + dir * gap;
      Vec3 n = FromBt(sweep.normal);
      bool walkable = n.y >= _cosLimit - 1e-4f;
      // Landing on the edge of a step: the rounded bottom meets the edge at a steep angle, but
      // the flat top just past the edge is what carries us.
      const float above = float(sweep.point.y()) - (_feetY - GroundGap());  // over the ground we left
      if (pass == Pass::Down && !walkable && n.y > 0 && above <= _stepOffset)
        walkable = EdgeSupports(FromBt(sweep.point), atContact);
      // Walking, the rounded bottom would ride up any edge it meets low enough; one higher than
      // the step offset is a wall.
      if (pass == Pass::Side && walkable && n.y < 0.999f && above > _stepOffset + 1e-3f &&
          IsEdge(FromBt(sweep.point), atContact, n))
        walkable = false;
      if (n.y < -0.5f) flags |= kCollisionAbove;
      else if (walkable && pass != Pass::Up) flags |= kCollisionBelow;
      else flags |= kCollisionSides;
      // Walls and ceilings are kept a skin away; ground we stand on only a hair, so feet rest on
      // it rather than hovering.
      const bool standing = pass == Pass::Down && walkable;
      const float keep = standing ? GroundGap() : _skin;
      const float travel = std::max(0.0f, gap - keep);
      pos += dir * travel;
      if (standing && gap < keep) pos += n * (keep - gap);
      else if (!standing && gap < keep * 0.25f) closeCall = true;
      if (pass == Pass::Up) break;                   // a ceiling ends the lift
      if (pass == Pass::Down && walkable) break;     // standing
      Vec3 rest = dir * (len - travel);
      Vec3 plane = n;
      if (pass == Pass::Side && !walkable && n.y > 0) plane = math::Normalize(Vec3(n.x, 0, n.z));
      if (math::Length(plane) < 1e-4f) break;
      motion = rest - plane * glm::dot(rest, plane);
      if (pass == Pass::Down) motion.y = std::min(motion.y, 0.0f);
    }
    return pos;
  }

  bool closeCall = false;  // a sweep started nearer than the skin: we may be overlapping
  float GroundGap() const { return std::min(_skin, kGroundGap); }

 private:
  /// The face just past a contact point, seen from the capsule: its normal, if there is one.
  std::optional<Vec3> FacePast(Vec3 contact, Vec3 capsuleCenter) {
    Vec3 outward(contact.x - capsuleCenter.x, 0, contact.z - capsuleCenter.z);
    if (math::Length(outward) < 1e-4f) return std::nullopt;
    Vec3 from = contact + math::Normalize(outward) * 0.02f + Vec3(0, 0.05f, 0);
    btVector3 a = ToBt(from), b = ToBt(from - Vec3(0, 0.1f, 0));
    struct Ray : btCollisionWorld::ClosestRayResultCallback {
      const btCollisionObject* self;
      LayerMask mask;
      Ray(const btVector3& f, const btVector3& t) : ClosestRayResultCallback(f, t) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return Blocks(o, self, mask) && !detail::ClosestRayPrimitive(const_cast<Ray&>(*this), o);
      }
    } ray(a, b);
    ray.self = _body.object.get();
    ray.mask = _mask;
    {
      detail::QueryScope scope(*_impl.broadphase, _mask, &ray.m_closestHitFraction);
      _impl.dynamics->rayTest(a, b, ray);
    }
    if (!ray.hasHit()) return std::nullopt;
    return FromBt(ray.m_hitNormalWorld.normalized());
  }

  bool EdgeSupports(Vec3 contact, Vec3 capsuleCenter) {
    auto face = FacePast(contact, capsuleCenter);
    return face && face->y >= _cosLimit - 1e-4f;
  }

  /// The rounded bottom meets an edge rather than a face: the face past the contact does not
  /// share the contact's normal.
  bool IsEdge(Vec3 contact, Vec3 capsuleCenter, Vec3 normal) {
    auto face = FacePast(contact, capsuleCenter);
    return !face || glm::dot(*face, normal) < 0.996f;  // more than about 5 degrees apart
  }

  PhysicsSystem::Impl& _impl;
  PhysicsBody& _body;
  btConvexShape* _shape;
  LayerMask _mask;
  float _skin;
  float _cosLimit;
  float _feetY = 0;
  float _stepOffset = 0;
};

}  // namespace

uint32_t CharacterController::Move(Vec3 motion) {
  if (!gameObject() || !isActiveAndEnabled()) return kCollisionNone;
  if (math::Length(motion) < minMoveDistance) return _flags;
  auto& impl = PhysicsSystem::Of(world()).impl();
  impl.SyncStructure();
  PhysicsBody* body = _link.body;
  if (body && (body->children[0].shape != shape() || body->children[0].center != center)) {
    // Resized (crouching, standing up): the capsule is rebuilt at once.
    impl.DestroyBody(body, true);
    impl.SyncStructure();
    body = _link.body;
  }
  if (!body) return kCollisionNone;

  Transform& t = transform();
  const Vec3 start = t.position() + t.rotation() * center;
  Mover mover(impl, *body, *this);
  // Pushing out of overlaps costs a contact test: done when something may have put us inside
  // (a teleport, a resize, a close call in the last move) and every few moves regardless.
  Vec3 pos = start;
  if (_overlapSuspect || body->syncedVersion != t.version() || (++_moveCount & 7) == 0)
    pos = mover.Depenetrate(start);
  _overlapSuspect = false;
  const float baseY = pos.y;
  mover.SetFeet(baseY - std::max(height, 2 * radius) * 0.5f, std::max(0.0f, stepOffset));

  uint32_t flags = kCollisionNone;
  const Vec3 horizontal(motion.x, 0, motion.z);
  const float up = std::max(motion.y, 0.0f);
  const float down = std::max(-motion.y, 0.0f);
  const bool wasGrounded = (_flags & kCollisionBelow) != 0;
  const float step = wasGrounded && math::Length(horizontal) > 1e-5f ? std::max(0.0f, stepOffset) : 0;
  if (up > 0) pos = mover.Slide(pos, Vec3(0, up, 0), Pass::Up, flags);
  // Walk at ground level first; only when something blocks the way try again lifted by the
  // step height, and keep that only if it gets further and lands on ground that carries us
  // (most moves need no step at all).
  const Vec3 before = pos;
  uint32_t walkFlags = kCollisionNone;
  Vec3 walked = mover.Slide(before, horizontal, Pass::Side, walkFlags);
  bool stepped = false;
  if (step > 0 && (walkFlags & kCollisionSides)) {
    uint32_t stepFlags = kCollisionNone;
    Vec3 raised = mover.Slide(before, Vec3(0, step, 0), Pass::Up, stepFlags);
    Vec3 across = mover.Slide(raised, horizontal, Pass::Side, stepFlags);
    auto planar = [&](Vec3 p) { return math::Length(Vec3(p.x - before.x, 0, p.z - before.z)); };
    if (planar(across) > planar(walked) + 1e-3f) {
      uint32_t landFlags = kCollisionNone;
      Vec3 landed = mover.Slide(across, Vec3(0, -(raised.y - before.y + down), 0), Pass::Down, landFlags);
      if (landFlags & kCollisionBelow) {
        pos = landed;
        flags |= (stepFlags & ~kCollisionAbove) | landFlags;
        stepped = true;
      }
    }
  }
  if (!stepped) {
    flags |= walkFlags;
    pos = walked;
    if (down > 0) {
      // Standing, a short probe finds the ground for most moves: a short sweep meets fewer
      // candidates than the whole press toward the ground.
      uint32_t probeFlags = kCollisionNone;
      Vec3 probed = pos;
      if (wasGrounded && down > kGroundProbe)
        probed = mover.Slide(pos, Vec3(0, -kGroundProbe, 0), Pass::Down, probeFlags);
      if (probeFlags & kCollisionBelow) {
        pos = probed;
        flags |= probeFlags;
      } else {
        pos = mover.Slide(pos, Vec3(0, -down, 0), Pass::Down, flags);
      }
    }
  }

  _overlapSuspect = mover.closeCall;
  const Vec3 delta = pos - start;
  const float dt = Time().deltaTime;
  _velocity = dt > 0 ? delta / dt : Vec3(0);
  _flags = flags;
  t.SetPosition(t.position() + delta);
  Place(*body->object, pos);
  if (body->inWorld) impl.dynamics->UpdateAabb(body->object.get());
  body->syncedVersion = t.version();
  return flags;
}

}  // namespace rf
