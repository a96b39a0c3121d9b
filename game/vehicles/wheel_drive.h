#pragma once
// Turns the shared input into steering, motor and brake torques on the car's physics wheels
// while the player drives, and keeps the visible wheels on the physics ones. Front and rear
// wheels are told apart by the sign of their local Z: above 0 front, below 0 rear; a wheel at
// exactly 0 counts as front for the motor and is neither steered nor hand-braked.
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/scene/asset_ref.h"

namespace rf {
class WheelCollider;
}

namespace rimfire {

class Vehicle;

enum class DriveType : int32_t { RearWheelDrive = 0, FrontWheelDrive = 1, AllWheelDrive = 2 };

class WheelDrive : public rf::Component {
 public:
  static constexpr const char* kTypeName = "WheelDrive";

  /// Steering angle at full left or right input, degrees.
  float maxAngle = 30;
  /// Motor torque per driven wheel at full input, newton-metres.
  float maxTorque = 500;
  /// Torque of the hand brake and of the parking brake, newton-metres.
  float brakeTorque = 30000;
  /// The visible wheel: one copy is made under each physics wheel (optional).
  rf::TemplateRef wheelShape;
  /// Speed that separates slow and fast sub-stepping of the wheel physics, metres per second.
  float criticalSpeed = 5;
  int stepsBelow = 5;
  int stepsAbove = 1;
  DriveType driveType = DriveType::RearWheelDrive;

  std::vector<rf::Handle<rf::WheelCollider>> m_Wheels;
  rf::Handle<Vehicle> vehicleScirpt;
  /// This frame's steering angle (degrees), motor torque and hand-brake torque.
  float angle = 0;
  float torque = 0;
  float handBrake = 0;

  void Start() override;
  void Update() override;
  /// Parking brake on: every wheel gets `brakeTorque`.
  void Brake();
  /// Parking brake off.
  void DeactivateBrake();
  /// The driver lets go for good (the match is over): no motor, no steering, parking brake on.
  void LetGo();
  /// Clamps the tuning into range.
  void OnValidate();

  static void Register();

 private:
  /// Puts each wheel's visible shape on its physics wheel's pose.
  void UpdateWheelShapes();
};

}  // namespace rimfire
