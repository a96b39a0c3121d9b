/*
 * Drives the camera while the player is in a vehicle. On entry it moves the rig onto the car
 * without a visible jump; each update then counts idle time, turns the pivot, places the lens and
 * eases the field of view. The idle count decides whether the pivot follows the look input or
 * swings back behind the car, and the pivot's direction decides where the lens goes, so the steps
 * must keep their order. On exit only the pivot's position is given back.
 */
#include "game/camera/camera_vehicle_state.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/camera/tps_camera.h"
#include "game/core/custom_extensions.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/vehicle.h"

namespace rimfire {
using rf::Vec3;
namespace math = rf::math;

namespace {
// Multiplied by the frame time to get the share of the remaining gap closed in a frame: at 60
// frames a second 8 / 60, about 13 percent.
constexpr float kReturnBehind = 8;   // per second, the swing back behind the car
constexpr float kFollowInput = 800;  // per second: below 800 frames a second the view follows at once
constexpr float kLensReturn = 14;    // per second, the lens gliding back out after a wall
constexpr float kFovEase = 2;        // per second
constexpr float kLensRadius = 0.1f;  // metres

// Pitch must be signed before it meets the limits: a pivot reading 350 means -10, but clamped as
// 350 to -15..45 it would jump to 45.
Vec3 SignedPivotAngles(const rf::Transform& pivot) {
  Vec3 e = pivot.localEulerAngles();
  return {CustomExtensions::WrapAngle(e.x), e.y, 0};
}
}  // namespace

void CameraVehicleState::OnEnter() {
  if (!tpsCamera.HasLayout()) return;
  PlayerBehaviour* player = PlayerBehaviour::GetInstance();
  Vehicle* car = player ? player->DrivingVehicle.Get() : nullptr;
  vehicle = car ? car->gameObject() : nullptr;
  rf::Transform& pivot = tpsCamera.pivot->transform();
  rf::Transform& container = tpsCamera.cameraContainer->transform();
  cachedPivotLocalPos = pivot.localPosition();
  // Starts as if the wait were already over, so without look input the view begins to swing behind
  // the car at once.
  nonTouchTime = tpsCamera.vehicleCameraSettings.minTouchTime;
  // The picture must not jump: note where the lens is and which way it looks, move the rig
  // onto the car, then put both back.
  Vec3 lensPosition = container.position();
  rf::Quat pivotRotation = pivot.rotation();
  if (vehicle) {
    const rf::Transform& v = vehicle->transform();
    tpsCamera.transform().SetPositionAndRotation(v.position(), v.rotation());
  }
  pivot.SetLocalPosition(Vec3(0));
  pivot.SetRotation(pivotRotation);
  container.SetPosition(lensPosition);
  // Read after the rig has moved, so the angles are relative to the car and steering continues
  // from the view on screen.
  currentPivotRotation = SignedPivotAngles(pivot);
}

// The walking state does the rest: its entry drops the car's tilt, and its updates ease the lens
// and the field of view back.
void CameraVehicleState::OnExit() {
  if (tpsCamera.pivot) tpsCamera.pivot->transform().SetLocalPosition(cachedPivotLocalPos);
}

void CameraVehicleState::OnUpdate() {
  if (!tpsCamera.HasLayout()) return;
  UpdateTouchTime();
  RotateVehiclePivot();
  CheckWallVehicle();
  UpdateFOV();
}

void CameraVehicleState::UpdateTouchTime() {
  if (InputController::HorizontalRotation != 0 || InputController::VerticalRotation != 0)
    nonTouchTime = 0;
  else
    nonTouchTime += rf::Time().deltaTime;
}

void CameraVehicleState::RotateVehiclePivot() {
  if (vehicle) {
    const rf::Transform& v = vehicle->transform();
    tpsCamera.transform().SetPositionAndRotation(v.position(), v.rotation());
  }
  const VehicleCameraSettings& s = tpsCamera.vehicleCameraSettings;
  rf::Transform& pivot = tpsCamera.pivot->transform();
  float dt = rf::Time().deltaTime;
  if (nonTouchTime >= s.minTouchTime) {
    rf::Quat behind = math::FromEuler({s.normalVehiclePitch, 0, 0});
    pivot.SetLocalRotation(math::Lerp(pivot.localRotation(), behind, math::Clamp01(dt * kReturnBehind)));
    // Keeps the target in step with the swing, so the next touch carries on from the current view,
    // not from an old target.
    currentPivotRotation = SignedPivotAngles(pivot);
    return;
  }
  currentPivotRotation.y += InputController::HorizontalRotation;
  // The upper limit is raised to the lower one if they are swapped, since std::clamp requires
  // ordered bounds. With -15..45, a pitch of 40 and an input of -10 gives 50, held at 45.
  float lo = s.vehiclePitchMinMax.x, hi = std::max(s.vehiclePitchMinMax.x, s.vehiclePitchMinMax.y);
  currentPivotRotation.x = std::clamp(currentPivotRotation.x - InputController::VerticalRotation, lo, hi);
  currentPivotRotation.z = 0;
  pivot.SetLocalRotation(
      math::Lerp(pivot.localRotation(), math::FromEuler(currentPivotRotation), math::Clamp01(dt * kFollowInput)));
}

void CameraVehicleState::CheckWallVehicle() {
  const VehicleCameraSettings& s = tpsCamera.vehicleCameraSettings;
  rf::Transform& pivot = tpsCamera.pivot->transform();
  rf::Transform& container = tpsCamera.cameraContainer->transform();
  Vec3 origin = pivot.position();
  Vec3 offset = -pivot.forward() * s.distanceToVehicle;
  float length = math::Length(offset);
  // A distance of 0 skips the cast and the division by length below; the lens then glides to the
  // pivot itself.
  if (length > math::kEpsilon) {
    // The cast starts inside the car's own colliders, which it passes through; trigger volumes
    // are not walls.
    auto hit =
        rf::Physics::SphereCast(origin, kLensRadius, offset, length, s.wallLayers, rf::QueryTriggerInteraction::Ignore);
    if (hit) {
      // Pulling in is immediate, so the wall does not stay between lens and car. With a hit at 3
      // of 8 metres, the lens sits 3 metres behind the pivot.
      container.SetPosition(origin + offset / length * hit->distance);
      return;
    }
  }
  // Moving back out is eased, and in world space, so the lens trails a moving car slightly.
  container.SetPosition(
      math::Lerp(container.position(), origin + offset, math::Clamp01(rf::Time().deltaTime * kLensReturn)));
}

void CameraVehicleState::UpdateFOV() {
  rf::Camera* camera = tpsCamera.camera();
  if (!camera) return;
  float k = math::Clamp01(rf::Time().deltaTime * kFovEase);
  camera->fieldOfView = math::Lerp(camera->fieldOfView, tpsCamera.vehicleCameraSettings.fieldOfView, k);
}

}  // namespace rimfire
