#pragma once
// Inside the physics layer only: the Bullet side of bodies, joints and vehicles. Game code never
// includes this (Bullet is linked privately).
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/physics/query_grid.h"

namespace rf {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

namespace detail {

enum class BodyKind { Static, Trigger, Rigid, Character };

/// One collider inside a body, with the settings its shape was built from.
struct ChildShape {
  Handle<Collider> collider;
  ColliderShape shape;
  Vec3 center{0};
  Vec3 scale{1};
  Vec3 objectOffset{0};  // collider object's position in the body frame (compound children)
  Quat objectRotation{1, 0, 0, 0};
  btTransform local;  // collider frame in the body frame
  std::unique_ptr<btCollisionShape> btShape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
  std::shared_ptr<const void> keepAlive;  // mesh or heightfield data
  int layer = 0;
};

class VehicleAction;

/// Bullet's two-tree broadphase with one shortcut. A body the game moves itself that is not a
/// trigger (a mover, a kinematic body such as an animated character's hit zone) pairs only with
/// dynamic bodies and triggers (PhysicsSystem::Impl::ShouldPair), so when it moves it looks for
/// new pairs among those alone, kept in a small tree of their own, instead of among every body
/// of the world: a packed crowd of hit zones no longer searches itself at every step. Everything
/// else is Bullet's own, except the scene queries: rays, sweeps and box tests look in a grid of
/// their own (QueryGrid) and walk Bullet's trees only when they are too long for it.
class Broadphase : public btDbvtBroadphase {
 public:
  ~Broadphase();
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
               const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;

  /// After the proxy's layer bits changed.
  void Regroup(btBroadphaseProxy* p) { _grid.Regroup(p); }

  /// Set for one query by QueryScope: the layers it can meet, and for a closest-hit ray the hit
  /// fraction it keeps (lowered as it finds hits), past which the ray's walk ends.
  uint32_t queryMask = ~0u;
  const btScalar* rayLimit = nullptr;

 private:
  btDbvtNode* PartnerLeaf(const btBroadphaseProxy* p) const {
    return size_t(p->m_uniqueId) < _partnerLeaf.size() ? _partnerLeaf[size_t(p->m_uniqueId)] : nullptr;
  }
  btDbvt _partners;                      // leaves of dynamic bodies and triggers; data: their proxies
  std::vector<btDbvtNode*> _partnerLeaf;  // by proxy id
  QueryGrid _grid;
};

/// The layer mask, and the ray limit of a closest-hit ray, of one query.
struct QueryScope {
  QueryScope(Broadphase& b, uint32_t mask, const btScalar* limit = nullptr)
      : broadphase(b), mask(b.queryMask), limit(b.rayLimit) {
    b.queryMask = mask;
    b.rayLimit = limit;
  }
  ~QueryScope() {
    broadphase.queryMask = mask;
    broadphase.rayLimit = limit;
  }
  QueryScope(const QueryScope&) = delete;
  QueryScope& operator=(const QueryScope&) = delete;
  Broadphase& broadphase;
  uint32_t mask;
  const btScalar* limit;
};

/// Bullet's world, pushing the broadphase box of a body the game moves itself (a mover, a
/// kinematic body, a trigger riding on one) only when that box has changed, once per move: a
/// body standing still, or already pushed by its mover this step, is not pushed again.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override;
  /// Bullet's, over the bodies that move in the step only (Bullet's own visits every body of
  /// the world, movers and triggers too).
  void saveKinematicState(btScalar timeStep) override;
  /// Bullet's updateSingleAabb, skipped for a kinematic body whose box has not changed.
  void UpdateAabb(btCollisionObject* o);
};

struct PhysicsBody {
  BodyKind kind = BodyKind::Static;
  GameObject* owner = nullptr;  // the object whose transform the body follows
  Handle<GameObject> ownerHandle;
  Rigidbody* rigidbody = nullptr;  // Rigid: the body's own; Trigger: the attached one, if any
  Handle<Rigidbody> rigidbodyHandle;
  std::unique_ptr<btRigidBody> object;
  std::unique_ptr<btCompoundShape> compound;  // Rigid bodies only
  std::vector<ChildShape> children;
  std::unique_ptr<VehicleAction> vehicle;
  uint32_t layerBits = 0;
  uint64_t syncedVersion = 0;
  uint64_t hierarchyChecked = 0;  // GameObject::HierarchyVersion when the attached rigid body was last checked
  btVector3 preStepVelocity{0, 0, 0};  // for the relative speed of new collisions
  btTransform previousPose = btTransform::getIdentity();  // before the last step (interpolation)
  uint64_t shownVersion = 0;  // transform version while the blended pose is shown; 0 when not
  int depth = 0;  // hierarchy depth of the owner: write-back runs parents first
  bool inWorld = false;
  // Rigid body settings last applied.
  float mass = 1, drag = 0, angularDrag = 0;
  bool useGravity = true, kinematic = false;
  // Character controllers: collisions with other bodies on or off.
  bool detectCollisions = true;

  bool Dynamic() const { return kind == BodyKind::Rigid && !kinematic; }
  bool Mobile() const {
    return kind == BodyKind::Rigid || kind == BodyKind::Character ||
           (kind == BodyKind::Trigger && rigidbody);
  }
  /// The collider of compound child `index` (the only one for single-shape bodies).
  Collider* ColliderAt(int index) const;
  /// Body pose from the owner's transform (without scale).
  btTransform OwnerPose() const;
};

/// Wheels of one rigid body driving a btRaycastVehicle, sub-stepped by speed. A car left
/// standing on all its wheels with no motor running rests: Bullet stops moving it and its wheels
/// stop probing until a touch, a push, game code moving it or a change of its motor, brakes or
/// steering wakes it.
class VehicleAction : public btActionInterface, public btVehicleRaycaster {
 public:
  VehicleAction(PhysicsBody& body, std::vector<WheelCollider*> wheels, btDynamicsWorld& world);
  ~VehicleAction() override;
  void updateAction(btCollisionWorld* world, btScalar dt) override;
  void debugDraw(btIDebugDraw*) override {}
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override;
  /// Visible wheel pose of wheel `i`.
  void WheelPose(int i, Vec3& position, Quat& rotation) const;
  const btWheelInfo& Wheel(int i) const { return _vehicle->getWheelInfo(i); }
  float Rpm(int i) const;
  void SetSubsteps(float threshold, int below, int above);
  int SubstepsFor(float speed) const { return speed < _threshold ? _below : _above; }

 private:
  void ApplySettings(float subDt);
  bool Driven() const;  // a wheel's motor runs
  /// Each wheel's motor, brake and steering as the car comes to rest, and whether they are
  /// unchanged since: a resting car is woken when it is asked for something else.
  void RememberControls();
  bool SameControls() const;
  float _stillFor = 0;  // seconds standing still, undriven, on every wheel
  bool _resting = false;
  std::vector<float> _restControls;  // the controls it came to rest with
  float _threshold = 5;
  int _below = 5, _above = 1;
  float _subDt = 0.02f;
  PhysicsBody& _body;
  std::vector<Handle<WheelCollider>> _wheels;
  btDynamicsWorld& _world;
  btRaycastVehicle::btVehicleTuning _tuning;
  std::unique_ptr<btRaycastVehicle> _vehicle;
};

/// Contacts between two colliders, keyed by their handles.
struct PairKey {
  HandleId a, b;
  bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
  size_t operator()(const PairKey& k) const {
    return (size_t(k.a.index) * 0x9E3779B97F4A7C15ull) ^ (size_t(k.b.index) << 1) ^
           k.a.generation ^ (uint64_t(k.b.generation) << 32);
  }
};

}  // namespace detail

struct PhysicsSystem::Impl {
  explicit Impl(World& w);
  ~Impl();

  World& world;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<detail::Broadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<detail::DynamicsWorld> dynamics;
  std::unique_ptr<btOverlapFilterCallback> pairFilter;
  Vec3 gravity{0, -9.81f, 0};

  std::vector<std::unique_ptr<detail::PhysicsBody>> bodies;
  // Components enabled or edited since the last structure sync.
  std::vector<Handle<Collider>> dirtyColliders;
  std::vector<Handle<Rigidbody>> dirtyRigidbodies;
  std::vector<Handle<CharacterJoint>> dirtyJoints;
  // Colliders that could not become bodies yet (a mesh or heightfield still missing): retried
  // at every fixed step.
  std::vector<Handle<Collider>> unbuilt;
  struct Joint {
    Handle<CharacterJoint> joint;
    detail::PhysicsBody* a = nullptr;
    detail::PhysicsBody* b = nullptr;
    std::unique_ptr<btConeTwistConstraint> constraint;
    bool inWorld = false;
  };
  std::vector<std::unique_ptr<Joint>> joints;
  uint64_t layerGeneration = 0;

  // Contacts: pairs touching after the last step, and the events waiting for AfterPhysics.
  struct Touch {
    Handle<Collider> a, b;
    bool trigger = false;
  };
  /// Touching pairs in the order Bullet reported them (so events come in a repeatable order),
  /// with an open-addressing index: refilled every fixed step, it allocates only while it grows.
  struct Touching {
    std::vector<std::pair<detail::PairKey, Touch>> list;
    bool contains(const detail::PairKey& k) const;
    void add(const detail::PairKey& k, Touch t);
    void clear();

   private:
    size_t Find(const detail::PairKey& k) const;  // the slot holding `k`, or the empty one it would take
    void Grow();
    std::vector<uint32_t> _slots;  // 0: empty; otherwise an index into `list`, plus one
  };
  Touching touching;
  Touching touchingNext;  // filled by the next step, then swapped in
  enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter };
  struct Event {
    EventKind kind;
    Handle<Collider> self, other;
    Collision collision;
  };
  std::vector<Event> events;
  /// Reused by queries (main thread only), so that they do not allocate.
  std::vector<Collider*> queryScratch;
  /// Reused by the passes over bodies after a step and around the IK pass.
  std::vector<detail::PhysicsBody*> bodyScratch;
  std::vector<bool> restoreScratch;

  // Structure.
  void MarkCollider(Collider& c);
  void MarkRigidbody(Rigidbody& rb);
  void MarkJoint(CharacterJoint& j);
  void RemoveCollider(Collider& c);
  void RemoveRigidbody(Rigidbody& rb);
  void RemoveWheel(WheelCollider& w);
  void RemoveJoint(CharacterJoint& j);
  void SyncStructure();
  void BuildStatic(Collider& c, detail::BodyKind kind);
  void BuildRigid(Rigidbody& rb);
  void DestroyBody(detail::PhysicsBody* body, bool remarkColliders);
  void AddToWorld(detail::PhysicsBody& b);
  void RemoveFromWorld(detail::PhysicsBody& b);
  void ApplyRigidSettings(detail::PhysicsBody& b);
  bool BuildChild(detail::ChildShape& child, Collider& c, Vec3 scale);
  void BuildJoint(CharacterJoint& j);
  void DestroyJoint(Joint& j);
  void UpdateJointPresence();

  // State.
  void SyncState();
  void SyncBodyPose(detail::PhysicsBody& b);
  void WriteBack();
  void ShowInterpolated();
  void RestoreInterpolated();
  void CollectContacts();
  void Dispatch();
  bool ShouldPair(const detail::PhysicsBody& a, const detail::PhysicsBody& b) const;

  static detail::PhysicsBody* BodyOf(const btCollisionObject* o) {
    return static_cast<detail::PhysicsBody*>(o->getUserPointer());
  }
};

namespace detail {
/// True when `point` lies inside the convex collider `child` of `body` (meshes and terrains
/// never contain points: their back faces are ignored instead).
bool ContainsPoint(const PhysicsBody& body, const ChildShape& child, const btVector3& point);
/// Whether a sphere overlaps the convex collider `child` of `body` (touching counts); nullopt
/// for meshes and terrains, which need Bullet's own test.
std::optional<bool> SphereOverlaps(const PhysicsBody& body, const ChildShape& child, const btVector3& center,
                                   float radius);
/// Whether bodies on these layer sets collide under the layer matrix.
bool LayersCollide(uint32_t a, uint32_t b);
uint64_t LayerMatrixGeneration();
/// Where the segment `from`-`to` enters the box, sphere or capsule `child` of `body`, worked out
/// in closed form: true with the fraction along the segment and the world normal, false for a
/// miss, nullopt for other shapes and for segments that start inside (Bullet decides those).
std::optional<bool> RayPrimitive(const PhysicsBody& body, const ChildShape& child, const btVector3& from,
                                 const btVector3& to, float& fraction, btVector3& normal);
/// For closest-hit ray callbacks, from needsCollision: meets a one-shape box, sphere or capsule
/// in closed form (keeping a closer hit); false when Bullet has to test the body itself.
bool ClosestRayPrimitive(btCollisionWorld::ClosestRayResultCallback& ray, const btCollisionObject* o);
/// Bullet's convexSweepTest for a shape that moves without turning (`from` and `to` share a
/// rotation), as every sweep of ours does, without its work on the turn: on the layers `mask`
/// takes.
void SweepWithoutTurning(Broadphase& broadphase, const btConvexShape& cast, const btTransform& from,
                         const btTransform& to, btCollisionWorld::ConvexResultCallback& result, uint32_t mask);
/// The convex `cast` swept from `from` to `to` against the one-shape `body`, worked out in closed
/// form where that can be done: a sphere or a capsule along the motion straight onto the face
/// ahead of a box (every fall onto level ground), a sweep that stays clear of a box by more than
/// Bullet's contact tolerance (a walk just above level ground), and an upright capsule or a
/// sphere onto a sphere or capsule lying the same way (one person walking into another). True
/// with the fraction, world normal and contact point; false for a miss; nullopt when Bullet has
/// to sweep against the body itself (every other case, and casts that start touching).
std::optional<bool> SweepPrimitive(const PhysicsBody& body, const btConvexShape& cast, const btTransform& from,
                                   const btTransform& to, float& fraction, btVector3& normal, btVector3& point);
}  // namespace detail

}  // namespace rf
