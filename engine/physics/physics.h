#pragma once
// The physics of a world: one Bullet world per rf::World, stepped in the world's fixed steps,
// contacts handed to components after the steps, and the scene queries (rays, segments, sphere
// casts, overlaps) with layer masks. `Physics` is the game-facing entry: its queries act on the
// current world and install its physics on first use.
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/ray.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace rf {

inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

class PhysicsSystem : public WorldSystem {
 public:
  explicit PhysicsSystem(World& world);
  ~PhysicsSystem() override;
  /// The world's physics, installed on first use.
  static PhysicsSystem& Of(World& world);

  int order() const override { return -100; }
  void FixedStep(float dt) override;
  void AfterPhysics() override;
  /// Interpolating bodies show their blended pose from here until the end of the frame.
  void SolveIK() override;
  void EndOfFrame() override;

  /// Metres per second squared; (0, -9.81, 0) by default.
  Vec3 gravity() const;
  void SetGravity(Vec3 g);

  /// The queries behind Physics:: of the same names (their notes hold here too).
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                    LayerMask mask, QueryTriggerInteraction triggers);
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                     LayerMask mask, QueryTriggerInteraction triggers);
  std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction,
                                       float maxDistance, LayerMask mask,
                                       QueryTriggerInteraction triggers);
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, LayerMask mask,
                                       QueryTriggerInteraction triggers);

  /// Pushes transforms edited by game code into Bullet now (the fixed step does it anyway).
  void SyncTransforms();
  /// Builds bodies for colliders, rigid bodies, wheels and joints enabled since the last call.
  void SyncStructure();
  /// The btDiscreteDynamicsWorld, for benchmarks that compare against Bullet itself.
  void* nativeWorld();

  struct Impl;
  Impl& impl() { return *_impl; }

 private:
  std::unique_ptr<Impl> _impl;
};

/// Scene queries and physics settings of the current world.
class Physics {
 public:
  /// Installs physics in `world` (or returns what is there).
  static PhysicsSystem& Install(World& world) { return PhysicsSystem::Of(world); }
  static PhysicsSystem& Current() { return PhysicsSystem::Of(World::Current()); }

  /// Whether queries that say UseGlobal report trigger volumes.
  static inline bool queriesHitTriggers = true;

  /// The layer collision matrix: bodies on layers `a` and `b` pass through each other when
  /// ignored. Queries do not use it; they take a mask.
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
  /// Bit `b` of row `a`: layers a and b collide.
  static LayerMask CollisionMaskOf(int layer);

  static Vec3 gravity() { return Current().gravity(); }
  static void SetGravity(Vec3 g) { Current().SetGravity(g); }

  /// First hit along the ray; `direction` need not be unit length. Colliders the ray starts
  /// inside are passed through.
  static std::optional<RaycastHit> Raycast(
      Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance,
      LayerMask mask = layers::kDefaultCastMask,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Current().Raycast(origin, direction, maxDistance, mask, triggers);
  }
  /// First hit along a camera ray (or any half-line).
  static std::optional<RaycastHit> Raycast(
      const Ray& ray, float maxDistance = kInfiniteDistance,
      LayerMask mask = layers::kDefaultCastMask,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Current().Raycast(ray.origin, ray.direction, maxDistance, mask, triggers);
  }
  /// Every collider along the ray, one hit each, nearest first.
  static std::vector<RaycastHit> RaycastAll(
      Vec3 origin, Vec3 direction, float maxDistance = kInfiniteDistance,
      LayerMask mask = layers::kDefaultCastMask,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Current().RaycastAll(origin, direction, maxDistance, mask, triggers);
  }
  /// First hit on the segment from `start` to `end`.
  static std::optional<RaycastHit> Linecast(
      Vec3 start, Vec3 end, LayerMask mask = layers::kDefaultCastMask,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Current().Raycast(start, end - start, math::Length(end - start), mask, triggers);
  }
  /// First hit of a sphere swept along the ray; colliders the sphere overlaps at its start are
  /// passed through.
  static std::optional<RaycastHit> SphereCast(
      Vec3 origin, float radius, Vec3 direction, float maxDistance = kInfiniteDistance,
      LayerMask mask = layers::kDefaultCastMask,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Current().SphereCast(origin, radius, direction, maxDistance, mask, triggers);
  }
  /// Every collider touching the sphere, each once.
  static std::vector<Collider*> OverlapSphere(
      Vec3 center, float radius, LayerMask mask = layers::kAll,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Current().OverlapSphere(center, radius, mask, triggers);
  }
  static void SyncTransforms() { Current().SyncTransforms(); }
};

}  // namespace rf
