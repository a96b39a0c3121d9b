/*
 * Reads the shared input each frame and writes steering, motor and brake values to the physics
 * wheels found in Start. Driving happens only while the player is in the vehicle and the game is
 * not finished; the visible wheels are posed in either case. Values written to a wheel stay there
 * until something overwrites them, so parking, releasing and letting go each have their own
 * method.
 */
#include "game/vehicles/wheel_drive.h"

#include <algorithm>

#include "engine/core/entry_points.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/core/game_manager.h"
#include "game/vehicles/vehicle.h"

namespace rimfire {

void WheelDrive::Start() {
  m_Wheels.clear();
  for (rf::WheelCollider* w : gameObject()->GetComponentsInChildren<rf::WheelCollider>(true)) m_Wheels.emplace_back(w);
  if (wheelShape) {
    for (auto& h : m_Wheels) {
      rf::WheelCollider* w = h.Get();
      if (!w) continue;
      wheelShape.Instantiate(world(), w->gameObject());
    }
    // Poses the new copies at once, so they are in place before the first Update.
    UpdateWheelShapes();
  }
  vehicleScirpt = GetComponent<Vehicle>();
  // A car parked on a hill stays where the level put it until someone drives it.
  Vehicle* vehicle = vehicleScirpt.Get();
  if (!vehicle || !vehicle->IsPlayerIn()) Brake();
}

void WheelDrive::Update() {
  // The visible wheels follow the physics ones also while parked, so a car that is pushed,
  // blown up or left on a slope never shows its wheels floating at the top of the springs.
  UpdateWheelShapes();
  Vehicle* vehicle = vehicleScirpt.Get();
  if (!vehicle || !vehicle->IsPlayerIn() || GameManager::IsGameFinished) return;
  // The tuning is passed on again each driven frame, through the first wheel only, so changed
  // values take effect while driving.
  if (!m_Wheels.empty())
    if (rf::WheelCollider* first = m_Wheels.front().Get())
      first->ConfigureVehicleSubsteps(criticalSpeed, stepsBelow, stepsAbove);
  angle = maxAngle * InputController::HorizontalMovement;
  torque = maxTorque * InputController::VerticalMovement;
  handBrake = InputController::IsBrakePressed ? brakeTorque : 0;
  for (auto& h : m_Wheels) {
    rf::WheelCollider* w = h.Get();
    if (!w) continue;
    float z = w->transform().localPosition().z;
    if (z > 0) w->steerAngle = angle;
    // This overwrites the parking brake on the rear wheels only. Front wheels keep the torque that
    // Brake gave them until DeactivateBrake clears it, so that call is needed before driving off.
    if (z < 0) w->brakeTorque = handBrake;
    // With the default 500 and full input, rear-wheel drive gives each rear wheel 500, and
    // all-wheel drive gives 500 to every wheel rather than sharing it out. A wheel that is not
    // driven is not written to.
    if (z < 0 && driveType != DriveType::FrontWheelDrive) w->motorTorque = torque;
    if (z >= 0 && driveType != DriveType::RearWheelDrive) w->motorTorque = torque;
  }
}

void WheelDrive::UpdateWheelShapes() {
  if (!wheelShape) return;
  for (auto& h : m_Wheels) {
    rf::WheelCollider* w = h.Get();
    if (!w) continue;
    // The first child is taken to be the visible wheel, so a physics wheel must have no other
    // child ahead of the copy made in Start.
    rf::GameObject* shape = w->gameObject()->Child(0);
    if (!shape) continue;
    rf::Vec3 position;
    rf::Quat rotation;
    if (w->GetWorldPose(position, rotation)) shape->transform().SetPositionAndRotation(position, rotation);
  }
}

void WheelDrive::Brake() {
  for (auto& h : m_Wheels)
    if (rf::WheelCollider* w = h.Get()) w->brakeTorque = brakeTorque;
}

// Update stops writing once the game is finished, which would leave the last steering and motor
// values on the wheels; they are cleared here. While the player is still driving, the next Update
// would write the input again.
void WheelDrive::LetGo() {
  angle = torque = 0;
  handBrake = brakeTorque;
  for (auto& h : m_Wheels)
    if (rf::WheelCollider* w = h.Get()) w->steerAngle = w->motorTorque = 0;
  Brake();
}

void WheelDrive::DeactivateBrake() {
  for (auto& h : m_Wheels)
    if (rf::WheelCollider* w = h.Get()) w->brakeTorque = 0;
}

// An angle of 120 becomes 89 and a step count of 0 becomes 1. maxTorque is not limited.
void WheelDrive::OnValidate() {
  maxAngle = std::clamp(maxAngle, 0.0f, 89.0f);
  brakeTorque = std::max(brakeTorque, 0.0f);
  criticalSpeed = std::max(criticalSpeed, 0.0f);
  stepsBelow = std::max(stepsBelow, 1);
  stepsAbove = std::max(stepsAbove, 1);
}

void WheelDrive::Register() {
  rf::RegisterEnum<DriveType>("DriveType", {{"RearWheelDrive", DriveType::RearWheelDrive},
                                            {"FrontWheelDrive", DriveType::FrontWheelDrive},
                                            {"AllWheelDrive", DriveType::AllWheelDrive}});
  rf::RegisterComponent<WheelDrive>()
      .Field("maxAngle", &WheelDrive::maxAngle)
      .Field("maxTorque", &WheelDrive::maxTorque)
      .Field("brakeTorque", &WheelDrive::brakeTorque)
      .Field("wheelShape", &WheelDrive::wheelShape)
      .Field("criticalSpeed", &WheelDrive::criticalSpeed)
      .Field("stepsBelow", &WheelDrive::stepsBelow)
      .Field("stepsAbove", &WheelDrive::stepsAbove)
      .Field("driveType", &WheelDrive::driveType)
      .Validate(&WheelDrive::OnValidate);
  rf::EntryPoints::Register<WheelDrive>("Brake", &WheelDrive::Brake);
  rf::EntryPoints::Register<WheelDrive>("DeactivateBrake", &WheelDrive::DeactivateBrake);
}

}  // namespace rimfire
