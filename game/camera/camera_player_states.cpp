#include "game/camera/camera_player_states.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/camera/tps_camera.h"
#include "game/core/custom_extensions.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"

namespace rimfire {
using rf::Vec3;
namespace math = rf::math;

namespace {
// The steps both on-foot states share. Each state keeps its own pitch target; these work on it.

constexpr float kPivotSmoothing = 14;  // per second, for the pitch easing
constexpr float kLensReturn = 100;     // per second, for the lens coming back from a wall
constexpr float kFovReturn = 12;       // per second, for the field of view after aiming
constexpr float kLensRadius = 0.1f;    // metres

// The pitch target as a signed angle: a pivot reading 350 (10 up) steers toward -10.
Vec3 ReadPivotTarget(const TPSCamera& rig) {
  Vec3 euler = rig.pivot->transform().localEulerAngles();
  euler.x = CustomExtensions::WrapAngle(euler.x);
  return euler;
}

void FollowTarget(TPSCamera& rig) {
  if (!rig.target) return;
  rig.transform().SetPosition(rig.target->transform().position());
}

void TurnRig(TPSCamera& rig, float deltaY) { rig.transform().Rotate({0, deltaY, 0}); }

void TurnPivot(TPSCamera& rig, Vec3& pivotTarget, float deltaX) {
  const PlayerCameraSettings& s = rig.playerCameraSettings;
  PlayerBehaviour* player = PlayerBehaviour::GetInstance();
  bool crouching = player && player->IsCrouching;
  float lo = crouching ? s.crouchMinAngle : s.standMinAngle;
  float hi = crouching ? s.crouchMaxAngle : s.standMaxAngle;
  pivotTarget.x = std::clamp(pivotTarget.x - deltaX, lo, std::max(lo, hi));
  pivotTarget.z = 0;
  rf::Transform& pivot = rig.pivot->transform();
  pivot.SetLocalRotation(math::Slerp(pivot.localRotation(), math::FromEuler(pivotTarget),
                                     rf::Time().deltaTime * kPivotSmoothing));
}

void TurnCharacter(TPSCamera& rig) {
  if (!rig.target) return;
  rf::Transform& character = rig.target->transform();
  Vec3 euler = character.eulerAngles();
  euler.y = rig.pivot->transform().eulerAngles().y;
  character.SetEulerAngles(euler);
}

// Sweeps a small sphere from the pivot toward the lens, as far as the resting lens distance
// (only its depth counts, so a shoulder offset does not lengthen the test), and parks the lens
// where the sphere first touches a wall; with the way clear the lens goes back to rest.
void AvoidWalls(TPSCamera& rig, Vec3 restingOffset) {
  rf::Transform& container = rig.cameraContainer->transform();
  Vec3 origin = rig.pivot->transform().position();
  Vec3 direction = container.position() - origin;
  float distance = std::abs(restingOffset.z);
  if (math::Length(direction) > math::kEpsilon) {
    // Trigger volumes (pickups, vehicle doors) are not walls.
    auto hit = rf::Physics::SphereCast(origin, kLensRadius, direction, distance,
                                       rig.playerCameraSettings.wallLayers,
                                       rf::QueryTriggerInteraction::Ignore);
    if (hit) {
      container.SetPosition(origin + math::Normalize(direction) * hit->distance);
      return;
    }
  }
  float k = math::Clamp01(rf::Time().deltaTime * kLensReturn);
  container.SetLocalPosition(math::Lerp(container.localPosition(), restingOffset, k));
}

// The scope's lens offset of the weapon in hand, if there is one.
const rf::GameObject* ScopeCameraPosition() {
  PlayerBehaviour* player = PlayerBehaviour::GetInstance();
  PlayerWeapon* weapon = player ? player->CurrentWeaponBehaviour() : nullptr;
  return weapon ? weapon->ScopeSettings.CameraPosition.Get() : nullptr;
}
}  // namespace

// Walking.

CameraPlayerState::CameraPlayerState(TPSCamera& camera, Vec3 restingOffset)
    : CameraState(camera), cachedContainerLocalPos(restingOffset) {}

void CameraPlayerState::OnEnter() {
  if (!tpsCamera.HasLayout()) return;
  // Whatever tilt the root carried (the driving view tilts it with the car) is dropped.
  CustomExtensions::AnulateRotationExceptY(*tpsCamera.gameObject());
  pivotCurrentLocalRotation = ReadPivotTarget(tpsCamera);
}

void CameraPlayerState::OnUpdate() {
  if (!tpsCamera.HasLayout()) return;
  UpdateCameraRigPosition();
  RotateCameraRig(InputController::HorizontalRotation);
  RotatePlayerPivot(InputController::VerticalRotation);
  UpdatePlayerRotation();
  CheckWallLayers();
  UpdateFOV();
}

void CameraPlayerState::UpdateCameraRigPosition() { FollowTarget(tpsCamera); }
void CameraPlayerState::RotateCameraRig(float deltaY) { TurnRig(tpsCamera, deltaY); }
void CameraPlayerState::RotatePlayerPivot(float deltaX) {
  if (tpsCamera.pivot) TurnPivot(tpsCamera, pivotCurrentLocalRotation, deltaX);
}
void CameraPlayerState::UpdatePlayerRotation() {
  if (tpsCamera.pivot) TurnCharacter(tpsCamera);
}
void CameraPlayerState::CheckWallLayers() {
  if (tpsCamera.HasLayout()) AvoidWalls(tpsCamera, cachedContainerLocalPos);
}

void CameraPlayerState::UpdateFOV() {
  rf::Camera* camera = tpsCamera.camera();
  if (!camera) return;
  float k = math::Clamp01(rf::Time().deltaTime * kFovReturn);
  camera->fieldOfView = math::Lerp(camera->fieldOfView, tpsCamera.playerCameraSettings.normalFieldOfView, k);
}

// Aiming.

void CameraPlayerAimingState::OnEnter() {
  if (!tpsCamera.HasLayout()) return;
  pivotCurrentLocalRotation = ReadPivotTarget(tpsCamera);
  PlayerBehaviour* player = PlayerBehaviour::GetInstance();
  PlayerWeapon* weapon = player ? player->CurrentWeaponBehaviour() : nullptr;
  if (!weapon) return;
  const WeaponScopeSettings& scope = weapon->ScopeSettings;
  if (const rf::GameObject* marker = scope.CameraPosition.Get()) {
    rf::Handle<rf::GameObject> container = tpsCamera.cameraContainer;
    tpsCamera
        .Sequence({rf::Tween::To([container] { return container ? container->transform().localPosition() : Vec3(0); },
                                 [container](Vec3 p) {
                                   if (container) container->transform().SetLocalPosition(p);
                                 },
                                 marker->transform().localPosition(), 0.1f)
                       .SetEase(rf::Ease::OutSine)})
        .SetId(StartMovementSequence);
  }
  if (rf::Camera* camera = tpsCamera.camera()) {
    rf::Handle<rf::Camera> lens = camera;
    tpsCamera
        .Sequence({rf::Tween::To([lens] { return lens ? lens->fieldOfView : 0.0f; },
                                 [lens](float fov) {
                                   if (lens) lens->fieldOfView = fov;
                                 },
                                 scope.FieldOfView, 0.1f)
                       .SetEase(rf::Ease::OutSine)})
        .SetId(StartMovementSequence);
  }
}

void CameraPlayerAimingState::OnExit() {
  // The walking state's own easing brings the lens and the field of view back.
  tpsCamera.KillSequence(StartMovementSequence, false);
}

float CameraPlayerAimingState::LookScale() const {
  const rf::Camera* camera = tpsCamera.camera();
  float normal = tpsCamera.playerCameraSettings.normalFieldOfView;
  if (!camera || normal <= 0 || normal >= 180) return 1;
  auto halfTan = [](float fov) { return std::tan(glm::radians(std::clamp(fov, 1.0f, 179.0f)) * 0.5f); };
  return halfTan(camera->fieldOfView) / halfTan(normal);
}

void CameraPlayerAimingState::OnUpdate() {
  if (!tpsCamera.HasLayout()) return;
  UpdateCameraRigPosition();
  // The narrower view magnifies every degree: the look input is scaled to match, so a finger
  // or the mouse moves the picture as far on screen as it does with the normal view.
  float scale = LookScale();
  RotateCameraRig(InputController::HorizontalRotation * scale);
  RotatePlayerPivot(InputController::VerticalRotation * scale);
  UpdatePlayerRotation();
  CheckWallLayers();
}

void CameraPlayerAimingState::UpdateCameraRigPosition() { FollowTarget(tpsCamera); }
void CameraPlayerAimingState::RotateCameraRig(float deltaY) { TurnRig(tpsCamera, deltaY); }
void CameraPlayerAimingState::RotatePlayerPivot(float deltaX) {
  if (tpsCamera.pivot) TurnPivot(tpsCamera, pivotCurrentLocalRotation, deltaX);
}
void CameraPlayerAimingState::UpdatePlayerRotation() {
  if (tpsCamera.pivot) TurnCharacter(tpsCamera);
}
void CameraPlayerAimingState::CheckWallLayers() {
  if (!tpsCamera.HasLayout()) return;
  // The scope's offset is read every frame: the weapon in hand may change while aiming.
  const rf::GameObject* marker = ScopeCameraPosition();
  Vec3 resting = marker ? marker->transform().localPosition() : tpsCamera.PlayerState()->cachedContainerLocalPos;
  AvoidWalls(tpsCamera, resting);
}

}  // namespace rimfire
