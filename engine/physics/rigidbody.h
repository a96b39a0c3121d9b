#pragma once
// A rigid body: the colliders on its object and its descendants (up to the next rigid body) move
// with it as one compound. Dynamic bodies write their pose into the object's transform after
// every fixed step; kinematic ones follow the transform and push dynamic bodies out of the way.
#include "engine/core/component.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"

namespace rf {

class Rigidbody : public Component {
 public:
  static constexpr const char* kTypeName = "Rigidbody";

  float mass = 1;             // kilograms, > 0
  float drag = 0;             // linear damping per second, >= 0
  float angularDrag = 0.05f;  // angular damping per second, >= 0
  bool useGravity = true;
  /// Kinematic bodies are moved only through their transform (edits are picked up at the next
  /// fixed step; SetKinematic applies at once).
  bool isKinematic = false;
  /// Rendering sees the pose blended between the last two fixed steps (game code always sees
  /// the pose of the last step).
  bool interpolate = false;

  /// Switches between kinematic and dynamic now, keeping the current velocity.
  void SetKinematic(bool kinematic);

  /// Metres per second.
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  /// Radians per second about the world axes.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 w);
  /// World position of the centre of mass (the object's origin).
  Vec3 worldCenterOfMass() const;

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  /// A radial push from `position`: full `force` at the centre, falling linearly to nothing at
  /// `radius` (a radius of 0 pushes with full force at any distance). It acts at the point of
  /// the body's bounds nearest the centre; `upwardsModifier` lowers the centre by that many
  /// metres, lifting the push.
  void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct detail::PhysicsBody;
  friend class detail::VehicleAction;
  friend class PhysicsSystem;
  detail::BodyLink _link;
  // Velocity given while the body is not yet in the world; applied when it is built.
  Vec3 _pendingVelocity{0};
  Vec3 _pendingAngularVelocity{0};
};

}  // namespace rf
