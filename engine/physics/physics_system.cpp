// The Bullet world of a scene: marking what changed, keeping bodies in step with the
// transforms, stepping, and the layer collision matrix.
#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/physics/bullet_internal.h"

namespace rf {
namespace {

// Row `a` has bit `b` set when the two layers collide. It is built on first use with every pair
// colliding, and all worlds share it.
std::array<LayerMask, layers::kCount>& Matrix() {
  static std::array<LayerMask, layers::kCount> m = [] {
    std::array<LayerMask, layers::kCount> all;
    all.fill(layers::kAll);
    return all;
  }();
  return m;
}
// Raised with each matrix edit. A world remembers the value it last saw, and SyncState compares
// the two to learn that its pairs need another look.
uint64_t g_matrixGeneration = 1;

/// Pairs only what can produce contacts the game sees: something moving against anything, a
/// trigger against something that moves, never two resting bodies.
struct PairFilter : btOverlapFilterCallback {
  const PhysicsSystem::Impl* impl;
  explicit PairFilter(const PhysicsSystem::Impl* i) : impl(i) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    // An object without a PhysicsBody behind it is never paired.
    auto* a = PhysicsSystem::Impl::BodyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    auto* b = PhysicsSystem::Impl::BodyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    return impl->ShouldPair(*a, *b);
  }
};

// A mirrored object with scale (-2, 1, 1) is compared as (2, 1, 1), so flipping the sign alone
// does not rebuild its body.
Vec3 AbsScale(Vec3 s) { return glm::abs(s); }

}  // namespace

// ---------------------------------------------------------------- layer matrix

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || b < 0 || a >= layers::kCount || b >= layers::kCount) return;
  auto& m = Matrix();
  if (ignore) {
    // Both rows change together, so the matrix stays symmetric and may be read from either side.
    m[a] &= ~layers::Bit(b);
    m[b] &= ~layers::Bit(a);
  } else {
    m[a] |= layers::Bit(b);
    m[b] |= layers::Bit(a);
  }
  ++g_matrixGeneration;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  // Unknown layers count as not ignored here, while CollisionMaskOf gives them an empty mask.
  if (a < 0 || b < 0 || a >= layers::kCount || b >= layers::kCount) return false;
  return (Matrix()[a] & layers::Bit(b)) == 0;
}

LayerMask Physics::CollisionMaskOf(int layer) {
  return layer >= 0 && layer < layers::kCount ? Matrix()[layer] : 0;
}

namespace detail {

// A body whose colliders lie on several layers has several bits, and one permitted combination is
// enough. Each round handles the lowest set bit and then clears it: for a = 0b101 it looks at rows
// 0 and 2. A body with no bits collides with nothing.
bool LayersCollide(uint32_t a, uint32_t b) {
  auto& m = Matrix();
  for (uint32_t bits = a; bits; bits &= bits - 1)
    if (m[__builtin_ctz(bits)] & b) return true;
  return false;
}

uint64_t LayerMatrixGeneration() { return g_matrixGeneration; }

Collider* PhysicsBody::ColliderAt(int index) const {
  // With a single collider the index is ignored, because Bullet may then report something else in
  // it, such as a triangle number.
  if (children.size() == 1) return children[0].collider.Get();
  if (index < 0 || index >= int(children.size())) return nullptr;
  return children[index].collider.Get();
}

// ---------------------------------------------------------------- broadphase

namespace {
const btCollisionObject* ObjectOf(const btBroadphaseProxy* p) {
  return static_cast<const btCollisionObject*>(p->m_clientObject);
}
/// Dynamic bodies and triggers: what a moving kinematic body can pair with.
bool IsPartner(const btCollisionObject* o) {
  // A trigger shows up here as a kinematic object without contact response.
  return !o->isStaticOrKinematicObject() || (o->isKinematicObject() && !o->hasContactResponse());
}
/// Adds the pairs of overlapping leaves, as Bullet's own tree collider does.
struct PairFinder : btDbvt::ICollide {
  btDbvtBroadphase* broadphase;
  explicit PairFinder(btDbvtBroadphase* b) : broadphase(b) {}
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    auto* pa = static_cast<btDbvtProxy*>(a->data);
    auto* pb = static_cast<btDbvtProxy*>(b->data);
    if (pa == pb) return;
    // Lower id first, so a pair has the same form whichever side found it.
    if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
    broadphase->m_paircache->addOverlappingPair(pa, pb);
    ++broadphase->m_newpairs;
  }
};
// How far a moving kinematic body's leaf reaches past its box. Bullet's own margin (5 cm) is
// less than an animated limb or a runner moves in a step, which would take the leaf out of the
// tree and put it back at every step; with this one that happens every few steps. Queries look
// in their own grid and contacts are decided by the narrow phase, so the wider leaf changes
// neither.
constexpr btScalar kKinematicMargin = 0.5f;
// links[0] is the previous proxy and links[1] the next. An item without a previous one is the
// head, so the list itself must move on. The item's own links stay stale until Link sets them.
void Unlink(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0]) item->links[0]->links[1] = item->links[1];
  else list = item->links[1];
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
}
void Link(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}
}  // namespace

Broadphase::~Broadphase() { _partners.clear(); }

btBroadphaseProxy* Broadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                           void* userPtr, int group, int mask, btDispatcher* dispatcher) {
  btBroadphaseProxy* p = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
  // Decided once, when the proxy is created, so the object's flags must be final before it enters
  // the world. Turning a body kinematic or back means taking it out and adding it again.
  if (p && IsPartner(ObjectOf(p))) {
    auto* proxy = static_cast<btDbvtProxy*>(p);
    const size_t id = size_t(p->m_uniqueId);
    // Leaves are looked up by proxy id. The table at least doubles when it grows, so a run of new
    // ids does not resize it each time.
    if (id >= _partnerLeaf.size()) _partnerLeaf.resize(std::max(id + 1, _partnerLeaf.size() * 2), nullptr);
    // The leaf's data is the proxy, as in Bullet's own trees, which lets PairFinder read both
    // kinds of leaf alike.
    _partnerLeaf[id] = _partners.insert(proxy->leaf->volume, proxy);
  }
  if (p) _grid.Insert(p);
  return p;
}

void Broadphase::destroyProxy(btBroadphaseProxy* p, btDispatcher* dispatcher) {
  // The grid and the partner tree let go first, since the base call frees the proxy they refer to.
  _grid.Remove(p);
  if (btDbvtNode* leaf = PartnerLeaf(p)) {
    _partners.remove(leaf);
    _partnerLeaf[size_t(p->m_uniqueId)] = nullptr;
  }
  btDbvtBroadphase::destroyProxy(p, dispatcher);
}

void Broadphase::setAabb(btBroadphaseProxy* p, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* dispatcher) {
  auto* proxy = static_cast<btDbvtProxy*>(p);
  const btCollisionObject* o = ObjectOf(p);
  // Dynamic bodies and triggers take Bullet's full path, which also finds their pairs with
  // everything else.
  if (btDbvtNode* leaf = PartnerLeaf(p)) {
    btDbvtBroadphase::setAabb(p, aabbMin, aabbMax, dispatcher);
    btDbvtVolume volume = proxy->leaf->volume;
    // The partner leaf must enclose the leaf in the main tree, or a moving kinematic body could
    // miss it. While it still does, nothing needs updating.
    if (!leaf->volume.Contain(volume)) _partners.update(leaf, volume);
    _grid.Update(p);
    return;
  }
  // Static objects, and every object when Bullet defers its pair search, keep the standard
  // behaviour.
  if (!o->isKinematicObject() || m_deferedcollide) {
    btDbvtBroadphase::setAabb(p, aabbMin, aabbMax, dispatcher);
    _grid.Update(p);
    return;
  }
  // Bullet's own update of the leaf (btDbvtBroadphase::setAabb), then the search for new pairs
  // among the partners only.
  ATTRIBUTE_ALIGNED16(btDbvtVolume) aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
  bool moved = false;
  if (proxy->stage == STAGECOUNT) {  // from the fixed tree back into the moving one
    m_sets[1].remove(proxy->leaf);
    proxy->leaf = m_sets[0].insert(aabb, proxy);
    moved = true;
  } else {
    ++m_updates_call;
    // The old and new boxes overlap, so this is ordinary movement. The leaf gets the margin and a
    // stretch in the direction of travel, and the update returns false while the leaf still
    // encloses the box.
    if (Intersect(proxy->leaf->volume, aabb)) {
      const btVector3 delta = aabbMin - proxy->m_aabbMin;
      btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
      for (int i = 0; i < 3; ++i)
        if (delta[i] < 0) velocity[i] = -velocity[i];
      if (m_sets[0].update(proxy->leaf, aabb, velocity, kKinematicMargin)) {
        ++m_updates_done;
        moved = true;
      }
    } else {
      // A jump to a place clear of the old leaf: the direction says nothing useful, so the leaf is
      // put in at its exact size.
      m_sets[0].update(proxy->leaf, aabb);
      ++m_updates_done;
      moved = true;
    }
  }
  // Joining the current stage's list marks the proxy as recently moved. Bullet shifts proxies left
  // behind in older stages into the fixed tree.
  Unlink(proxy, m_stageRoots[proxy->stage]);
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  proxy->stage = m_stageCurrent;
  Link(proxy, m_stageRoots[m_stageCurrent]);
  _grid.Update(p);
  if (moved) {
    m_needcleanup = true;
    // Two kinematic bodies, or a kinematic and a static one, give no contacts the game sees, so
    // searching the partners alone loses nothing and skips the bulk of a level.
    if (_partners.m_root) {
      PairFinder finder(this);
      _partners.collideTTpersistentStack(_partners.m_root, proxy->leaf, finder);
    }
  }
}

void Broadphase::rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& cb,
                         const btVector3& aabbMin, const btVector3& aabbMax) {
  bool done;
  // A zero box means a plain ray; anything else is a swept shape.
  if (aabbMin.isZero() && aabbMax.isZero()) {
    // Every proxy's box lies inside the trees' roots.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    bool any = false;
    for (const btDbvt& set : m_sets)
      if (set.m_root) {
        lo.setMin(set.m_root->volume.Mins());
        hi.setMax(set.m_root->volume.Maxs());
        any = true;
      }
    // Both trees are empty, so there is nothing to hit.
    if (!any) return;
    done = _grid.Ray(from, to, lo, hi, rayLimit, queryMask, cb);
  } else {
    done = _grid.Sweep(from, to, aabbMin, aabbMax, queryMask, cb);
  }
  // The grid may decline a query by returning false, and then Bullet's own tree walk answers it.
  if (!done) btDbvtBroadphase::rayTest(from, to, cb, aabbMin, aabbMax);
}

void Broadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& cb) {
  if (!_grid.Box(aabbMin, aabbMax, queryMask, cb)) btDbvtBroadphase::aabbTest(aabbMin, aabbMax, cb);
}

// ---------------------------------------------------------------- world

void DynamicsWorld::updateAabbs() {
  // Only dynamic bodies move in the step. A mover's box is pushed by its own moves, and a
  // kinematic body's or a trigger's by the pose sync, whenever game code moves them; static
  // bodies are never active.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* o = m_nonStaticRigidBodies[i];
    if (o->isStaticOrKinematicObject()) continue;
    if (m_forceUpdateAllAabbs || o->isActive()) UpdateAabb(o);
  }
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  // Kinematic rigid bodies, for the velocity they carry into contacts; their kinematic flag only
  // changes by leaving the world and coming back (ApplyRigidSettings), so the list is current.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* o = m_nonStaticRigidBodies[i];
    // From the pose of the last step and the current one Bullet derives the body's velocity: 0.1 m
    // in a step of 0.02 s gives 5 m/s.
    if (o->isKinematicObject() && o->getActivationState() != ISLAND_SLEEPING) o->saveKinematicState(timeStep);
  }
}

// Kinematic objects take a shorter path that skips boxes the broadphase already encloses.
// Everything else, and an object not yet in the broadphase, goes through Bullet's own update.
void DynamicsWorld::UpdateAabb(btCollisionObject* o) {
  btBroadphaseProxy* proxy = o->getBroadphaseHandle();
  if (!o->isKinematicObject() || !proxy) {
    updateSingleAabb(o);
    return;
  }
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  // Bullet's own widening for contacts, as updateSingleAabb does.
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= threshold;
  hi += threshold;
  const btVector3& min = proxy->m_aabbMin;
  const btVector3& max = proxy->m_aabbMax;
  if (min.x() <= lo.x() && min.y() <= lo.y() && min.z() <= lo.z() && hi.x() <= max.x() &&
      hi.y() <= max.y() && hi.z() <= max.z())
    return;  // where the broadphase already has it: a body standing still costs nothing
  // The limit is on the squared diagonal, so it stands for a box a million units across.
  if ((hi - lo).length2() >= btScalar(1e12)) {
    updateSingleAabb(o);  // Bullet reports and parks bodies that have flown off
    return;
  }
  m_broadphasePairCache->setAabb(proxy, lo, hi, m_dispatcher1);
}

// A character's body never rotates, so its capsule stays upright however the object is turned;
// only the offset to its centre follows the rotation. An unturned object at (5, 0, 0) with centre
// (0, 1, 0) puts the body at (5, 1, 0).
btTransform PhysicsBody::OwnerPose() const {
  const Transform& t = owner->transform();
  if (kind == BodyKind::Character) {
    auto* cc = static_cast<CharacterController*>(children[0].collider.Get());
    Vec3 c = cc ? cc->center : Vec3(0);
    return btTransform(btQuaternion::getIdentity(), ToBt(t.position() + t.rotation() * c));
  }
  return ToBt(t.position(), t.rotation());
}

}  // namespace detail

// ---------------------------------------------------------------- system

PhysicsSystem::Impl::Impl(World& w) : world(w) {
  // Each part is handed to the world as a raw pointer, so they are built first and must outlive
  // it.
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<detail::Broadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics = std::make_unique<detail::DynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                       solver.get(), config.get());
  dynamics->setGravity(ToBt(gravity));
  // Boxes of sleeping bodies are left alone during the step. Whatever moves such a body has to
  // call UpdateAabb, as SyncBodyPose does.
  dynamics->setForceUpdateAllAabbs(false);
  pairFilter = std::make_unique<PairFilter>(this);
  dynamics->getPairCache()->setOverlapFilterCallback(pairFilter.get());
  // Starts from the current matrix, so the first step does not refilter every body.
  layerGeneration = detail::LayerMatrixGeneration();
}

PhysicsSystem::Impl::~Impl() {
  // Joints go first, because their constraints refer to the bodies. The second loop relies on
  // DestroyBody taking the body off the list.
  while (!joints.empty()) {
    DestroyJoint(*joints.back());
    joints.pop_back();
  }
  while (!bodies.empty()) DestroyBody(bodies.back().get(), false);
}

PhysicsSystem::PhysicsSystem(World& world) : _impl(std::make_unique<Impl>(world)) {}
// Defined here because the header only declares Impl, and unique_ptr needs the complete type to
// delete it.
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Of(World& world) {
  if (auto* s = world.GetSystem<PhysicsSystem>()) return *s;
  auto owned = std::make_unique<PhysicsSystem>(world);
  // Kept before the move, which leaves `owned` empty.
  PhysicsSystem* raw = owned.get();
  world.AddSystem(std::move(owned));
  return *raw;
}

Vec3 PhysicsSystem::gravity() const { return _impl->gravity; }

void PhysicsSystem::SetGravity(Vec3 g) {
  _impl->gravity = g;
  _impl->dynamics->setGravity(ToBt(g));
  // Bullet stores gravity per body, and its world setter passes over sleeping ones, so each rigid
  // body's settings are applied again.
  for (auto& b : _impl->bodies)
    if (b->kind == detail::BodyKind::Rigid) _impl->ApplyRigidSettings(*b);
}

void* PhysicsSystem::nativeWorld() { return _impl->dynamics.get(); }
void PhysicsSystem::SyncStructure() { _impl->SyncStructure(); }

void PhysicsSystem::SyncTransforms() {
  _impl->SyncStructure();
  // Dynamic bodies are left out here; an edit to their transform is picked up by SyncState at the
  // next step.
  for (auto& b : _impl->bodies)
    if (b->kind != detail::BodyKind::Rigid || b->kinematic) _impl->SyncBodyPose(*b);
}

// The order is fixed: build what is new, pull in edits, note the state before the step, step,
// write the poses back, then compare contacts. Events only queue up here and are delivered in
// AfterPhysics.
void PhysicsSystem::FixedStep(float dt) {
  Impl& m = *_impl;
  m.SyncStructure();
  m.SyncState();
  for (auto& b : m.bodies)
    if (b->kind == detail::BodyKind::Rigid) {
      // Wheels push before the step, so the step's velocity already includes their springs.
      if (b->vehicle && b->inWorld && !b->kinematic) b->vehicle->updateAction(m.dynamics.get(), dt);
      // Taken after the wheels have pushed and before the solver runs. CollectContacts reads the
      // velocity for the impact speed, and ShowInterpolated blends from the pose.
      b->preStepVelocity = b->object->getLinearVelocity();
      b->previousPose = b->object->getWorldTransform();
    }
  // With 0 substeps Bullet advances by exactly dt in one go, without its own time accumulator or
  // interpolation.
  m.dynamics->stepSimulation(dt, 0);
  m.WriteBack();
  m.CollectContacts();
}

void PhysicsSystem::AfterPhysics() { _impl->Dispatch(); }
void PhysicsSystem::SolveIK() { _impl->ShowInterpolated(); }
void PhysicsSystem::EndOfFrame() { _impl->RestoreInterpolated(); }

// ---------------------------------------------------------------- marking

void PhysicsSystem::Impl::MarkCollider(Collider& c) {
  // The old body goes at once, while the new one waits for SyncStructure, so several edits in a
  // row cost one rebuild.
  if (c._link.body) DestroyBody(c._link.body, true);
  // A solid collider is part of its rigid body's shape, so that body has to be rebuilt too.
  // Triggers and character controllers have bodies of their own.
  if (!c.isTrigger && !dynamic_cast<CharacterController*>(&c))
    if (Rigidbody* rb = c.attachedRigidbody()) MarkRigidbody(*rb);
  dirtyColliders.emplace_back(&c);
}

void PhysicsSystem::Impl::MarkRigidbody(Rigidbody& rb) {
  if (rb._link.body) DestroyBody(rb._link.body, true);
  dirtyRigidbodies.emplace_back(&rb);
}

void PhysicsSystem::Impl::MarkJoint(CharacterJoint& j) {
  // The constraint is dropped now and built again only after the bodies it connects.
  RemoveJoint(j);
  dirtyJoints.emplace_back(&j);
}

void PhysicsSystem::Impl::RemoveCollider(Collider& c) {
  if (c._link.body) DestroyBody(c._link.body, true);
}

void PhysicsSystem::Impl::RemoveRigidbody(Rigidbody& rb) {
  if (rb._link.body) DestroyBody(rb._link.body, true);
  // Its colliders now belong to a rigid body further up, or stand alone as static bodies.
  for (auto* c : rb.gameObject()->GetComponentsInChildren<Collider>(false))
    if (!c->_link.body) dirtyColliders.emplace_back(c);
}

void PhysicsSystem::Impl::RemoveWheel(WheelCollider& w) {
  if (w._link.body) {
    detail::PhysicsBody* body = w._link.body;
    // The wheel is built into its rigid body's vehicle, so the whole body is rebuilt without it.
    if (body->rigidbody) MarkRigidbody(*body->rigidbody);
  }
}

void PhysicsSystem::Impl::RemoveJoint(CharacterJoint& j) {
  for (size_t i = 0; i < joints.size(); ++i)
    if (joints[i]->joint.Get() == &j) {
      DestroyJoint(*joints[i]);
      joints.erase(joints.begin() + i);
      return;
    }
}

// ---------------------------------------------------------------- building

void PhysicsSystem::Impl::SyncStructure() {
  if (dirtyColliders.empty() && dirtyRigidbodies.empty() && dirtyJoints.empty()) return;
  // The lists are moved out first, so marks made while building cannot invalidate the loop over
  // them.
  auto rbs = std::move(dirtyRigidbodies);
  dirtyRigidbodies.clear();
  // Handles may be dead or listed twice. A second entry finds the body already linked and is
  // skipped.
  for (auto& h : rbs)
    if (Rigidbody* rb = h.Get(); rb && rb->isActiveAndEnabled() && !rb->_link.body) BuildRigid(*rb);
  auto cols = std::move(dirtyColliders);
  dirtyColliders.clear();
  for (auto& h : cols) {
    Collider* c = h.Get();
    // Colliders picked up by a rigid body in the loop above already have their link and are done.
    if (!c || !c->isActiveAndEnabled() || c->_link.body) continue;
    // Tested before isTrigger, so a character controller becomes a character body whatever that
    // flag says.
    if (dynamic_cast<CharacterController*>(c)) {
      BuildStatic(*c, detail::BodyKind::Character);
    } else if (c->isTrigger) {
      BuildStatic(*c, detail::BodyKind::Trigger);
    } else if (Rigidbody* rb = c->attachedRigidbody()) {
      // The rigid body was built without this collider, so it is built afresh to take it in.
      if (rb->_link.body) DestroyBody(rb->_link.body, false);
      BuildRigid(*rb);
    } else {
      BuildStatic(*c, detail::BodyKind::Static);
    }
  }
  // Marks added during the two loops are dropped, so building does not queue another round of
  // itself.
  dirtyColliders.clear();
  dirtyRigidbodies.clear();
  // Joints come last because they need the bodies on both ends.
  auto js = std::move(dirtyJoints);
  dirtyJoints.clear();
  for (auto& h : js)
    if (CharacterJoint* j = h.Get(); j && j->isActiveAndEnabled()) BuildJoint(*j);
  UpdateJointPresence();
}


// ---------------------------------------------------------------- state

bool PhysicsSystem::Impl::ShouldPair(const detail::PhysicsBody& a,
                                     const detail::PhysicsBody& b) const {
  if (&a == &b) return false;
  // Keeps a rigid body's triggers from reporting its own solid colliders. The null test matters:
  // two static bodies both have none and must not count as the same.
  if (a.rigidbody && a.rigidbody == b.rigidbody) return false;
  if (!detail::LayersCollide(a.layerBits, b.layerBits)) return false;
  // A trigger needs only one side that can move, kinematic included, while solid bodies need a
  // dynamic one.
  if (a.kind == detail::BodyKind::Trigger || b.kind == detail::BodyKind::Trigger)
    return a.Mobile() || b.Mobile();
  return a.Dynamic() || b.Dynamic();
}

void PhysicsSystem::Impl::SyncBodyPose(detail::PhysicsBody& b) {
  if (!b.ownerHandle) return;
  uint64_t v = b.owner->transform().version();
  // Transform versions tell a game edit from an unchanged pose, so a body at rest stops here.
  if (v == b.syncedVersion) return;
  b.syncedVersion = v;
  btRigidBody& o = *b.object;
  // A compound shape carries its colliders' offsets inside. A single shape does not, so its offset
  // is added to the body's pose instead.
  btTransform pose = b.OwnerPose() * (b.compound ? btTransform::getIdentity() : b.children[0].local);
  o.setWorldTransform(pose);
  // Kinematic bodies are left out on purpose: Bullet compares this older pose with the new one in
  // saveKinematicState, and overwriting it would make their velocity zero.
  if (b.kind == detail::BodyKind::Static || b.Dynamic()) {
    o.setInterpolationWorldTransform(pose);
    if (b.Dynamic()) o.activate(true);
  }
  if (b.inWorld) dynamics->UpdateAabb(&o);
}

// Finds what game code changed through plain fields, which raise no mark: shape, layer, scale,
// parent, rigid body settings. Small changes are applied in place, larger ones rebuild the body.
void PhysicsSystem::Impl::SyncState() {
  // Colliders that could not be built earlier get another try at every step.
  if (!unbuilt.empty()) {
    for (auto& h : unbuilt) dirtyColliders.push_back(h);
    unbuilt.clear();
    SyncStructure();
  }
  uint64_t gen = detail::LayerMatrixGeneration();
  bool matrixChanged = gen != layerGeneration;
  layerGeneration = gen;
  std::vector<detail::PhysicsBody*> rebuild;
  const uint64_t hierarchy = GameObject::HierarchyVersion();
  for (auto& bp : bodies) {
    detail::PhysicsBody& b = *bp;
    if (!b.ownerHandle) continue;
    bool stale = false;
    // Which rigid body a collider belongs to changes only when something is reparented (adding,
    // removing or switching a rigid body rebuilds its bodies anyway).
    const bool reparented = b.hierarchyChecked != hierarchy;
    uint32_t bits = 0;
    for (auto& child : b.children) {
      Collider* c = child.collider.Get();
      if (!c) {
        // A handle that never pointed anywhere is different from one whose collider was destroyed;
        // the latter makes the body stale.
        if (!child.collider.id()) {  // the stand-in shape of a body without colliders
          bits = layers::Bit(b.owner->layer());
          continue;
        }
        stale = true;
        break;
      }
      int layer = c->gameObject()->layer();
      bits |= layers::Bit(layer);
      if (c->shape() != child.shape || c->center != child.center || layer != child.layer ||
          (b.kind != detail::BodyKind::Character &&
           (b.kind == detail::BodyKind::Trigger) != c->isTrigger) ||
          (b.kind != detail::BodyKind::Character &&
           (AbsScale(c->transform().lossyScale()) != child.scale ||
            (reparented && c->attachedRigidbody() != b.rigidbodyHandle.Get())))) {
        // Reparented under another rigid body (or out from under one) counts as edited too.
        stale = true;
        break;
      }
    }
    if (stale) {
      // Only noted here, since destroying the body now would change the list being walked.
      rebuild.push_back(&b);
      continue;
    }
    b.hierarchyChecked = hierarchy;
    // The bits combine the layers of all its colliders: layers 2 and 5 give 0x24. A changed matrix
    // forces the same work with the bits unchanged.
    if (bits != b.layerBits || (matrixChanged && b.inWorld)) {
      b.layerBits = bits;
      if (auto* proxy = b.object->getBroadphaseHandle()) {
        proxy->m_collisionFilterGroup = int(bits);
        broadphase->Regroup(proxy);
        dynamics->getPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
      }
    }
    if (b.kind == detail::BodyKind::Rigid) {
      Rigidbody* rb = b.rigidbodyHandle.Get();
      // The body keeps a copy of each setting last applied, so game code may simply assign the
      // fields.
      if (rb && (rb->isKinematic != b.kinematic || rb->mass != b.mass || rb->drag != b.drag ||
                 rb->angularDrag != b.angularDrag || rb->useGravity != b.useGravity))
        ApplyRigidSettings(b);
    } else if (b.kind == detail::BodyKind::Character) {
      auto* cc = static_cast<CharacterController*>(b.children[0].collider.Get());
      if (cc->detectCollisions != b.detectCollisions) {
        b.detectCollisions = cc->detectCollisions;
        if (b.detectCollisions) AddToWorld(b);
        else RemoveFromWorld(b);
      }
    }
    SyncBodyPose(b);
  }
  // Runs after the loop has finished with `bodies`; SyncStructure then builds the replacements
  // before the step.
  for (auto* b : rebuild) DestroyBody(b, true);
  if (!rebuild.empty()) SyncStructure();
}

void PhysicsSystem::Impl::ShowInterpolated() {
  const TimeState& t = world.time();
  if (t.fixedDeltaTime <= 0) return;
  // How far the frame lies past the last fixed step: with fixedTime 1.00, a step of 0.02 and time
  // 1.015, alpha is 0.75. The shown pose therefore trails the simulated one by up to a step.
  float alpha = std::clamp(float((t.time - t.fixedTime) / t.fixedDeltaTime), 0.0f, 1.0f);
  std::vector<detail::PhysicsBody*>& shown = bodyScratch;
  shown.clear();
  for (auto& b : bodies) {
    if (!b->Dynamic() || !b->inWorld || !b->ownerHandle || !b->object->isActive()) continue;
    Rigidbody* rb = b->rigidbodyHandle.Get();
    // A differing version means game code has moved the object since the step, and blending would
    // overwrite that.
    if (rb && rb->interpolate && b->owner->transform().version() == b->syncedVersion)
      shown.push_back(b.get());
  }
  // Parents first, so a child's world pose is set after its parent has moved.
  std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
  for (auto* b : shown) {
    const btTransform& now = b->object->getWorldTransform();
    btVector3 p = b->previousPose.getOrigin().lerp(now.getOrigin(), alpha);
    btQuaternion q = b->previousPose.getRotation().slerp(now.getRotation(), alpha);
    b->owner->transform().SetPositionAndRotation(FromBt(p), FromBt(q));
  }
  // Read only after all have moved, because moving a parent can also raise the version of a child
  // set earlier. RestoreInterpolated relies on these numbers.
  for (auto* b : shown) b->shownVersion = b->owner->transform().version();
}

void PhysicsSystem::Impl::RestoreInterpolated() {
  std::vector<detail::PhysicsBody*>& shown = bodyScratch;
  shown.clear();
  for (auto& b : bodies)
    if (b->shownVersion) shown.push_back(b.get());
  std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
  std::vector<bool>& restore = restoreScratch;
  // Decided for all bodies before any is moved, since restoring a parent would make its children
  // look edited by game code.
  restore.assign(shown.size(), false);
  // Moved by game code since (an end-of-frame routine): that move wins.
  for (size_t i = 0; i < shown.size(); ++i)
    restore[i] = shown[i]->ownerHandle && shown[i]->owner->transform().version() == shown[i]->shownVersion;
  for (size_t i = 0; i < shown.size(); ++i) {
    detail::PhysicsBody* b = shown[i];
    // Zero marks the body as not shown, so it is restored once, even when game code has moved it.
    b->shownVersion = 0;
    if (!restore[i]) continue;
    const btTransform& now = b->object->getWorldTransform();
    b->owner->transform().SetPositionAndRotation(FromBt(now.getOrigin()), FromBt(now.getRotation()));
  }
  // Records the restored poses as known to physics, in a loop of its own for the same reason.
  // Otherwise the next SyncState would push them back as edits.
  for (size_t i = 0; i < shown.size(); ++i)
    if (restore[i]) shown[i]->syncedVersion = shown[i]->owner->transform().version();
}

void PhysicsSystem::Impl::WriteBack() {
  std::vector<detail::PhysicsBody*>& moving = bodyScratch;
  moving.clear();
  for (auto& b : bodies)
    if (b->Dynamic() && b->inWorld && b->object->isActive() && b->ownerHandle)
      moving.push_back(b.get());
  // Shallow objects first: with a parent at depth 1 and a child at depth 2, the child's world pose
  // is set last and is not dragged along by the parent.
  std::sort(moving.begin(), moving.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
  for (auto* b : moving) {
    const btTransform& t = b->object->getWorldTransform();
    b->owner->transform().SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
  }
  // Without this the next SyncBodyPose would take the engine's own write for a game edit and wake
  // the body, so nothing would ever fall asleep.
  for (auto* b : moving) b->syncedVersion = b->owner->transform().version();
}

}  // namespace rf
