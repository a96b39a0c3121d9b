#pragma once
// Physics wheels. The wheels under one rigid body drive one raycast vehicle: each wheel's object
// marks the top of its suspension, the wheel hangs below it by up to `suspensionDistance` and
// rolls about the body's X axis. Torques and the steering angle are read at every fixed step.
#include "engine/core/component.h"
#include "engine/physics/collider.h"

namespace rf {

class Rigidbody;

struct JointSpring {
  float spring = 35000;  // newtons per metre of compression
  float damper = 4500;   // newton-seconds per metre
};

class WheelCollider : public Component {
 public:
  static constexpr const char* kTypeName = "WheelCollider";

  float radius = 0.5f;              // metres
  float suspensionDistance = 0.3f;  // longest suspension travel, metres
  JointSpring suspensionSpring;
  float frictionSlip = 2;           // tyre grip, a friction coefficient
  /// How much of the tyres' side force tips the body, 0..1: low keeps a car flat in hard turns,
  /// high lets a tall one roll over.
  float rollInfluence = 0.1f;
  float steerAngle = 0;             // degrees, positive turns toward +X
  float motorTorque = 0;            // newton-metres, positive drives toward +Z
  float brakeTorque = 0;            // newton-metres, >= 0

  /// Wheel physics sub-steps of the whole car: `stepsBelow` sub-steps per fixed step below
  /// `speedThreshold` (metres per second), `stepsAbove` at or above it (each at least 1).
  void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove);
  float substepThreshold() const { return _threshold; }
  int substepsBelow() const { return _stepsBelow; }
  int substepsAbove() const { return _stepsAbove; }

  /// World pose of the visible wheel: sprung, steered and rolled. False (and the object's own
  /// pose) while the wheel is not part of a vehicle.
  bool GetWorldPose(Vec3& position, Quat& rotation) const;
  /// The wheel touches the ground.
  bool isGrounded() const;
  /// Revolutions per minute of the wheel.
  float rpm() const;
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct detail::PhysicsBody;
  friend class detail::VehicleAction;
  friend class PhysicsSystem;
  detail::BodyLink _link;  // the vehicle body; `child` is the wheel index
  float _threshold = 5;
  int _stepsBelow = 5;
  int _stepsAbove = 1;
};

}  // namespace rf
