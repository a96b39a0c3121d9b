#pragma once
// The two on-foot states of the camera rig: walking and aiming. Both follow the character,
// turn the view with the look input (yaw without limit, pitch within the stance's limits),
// turn the character to the view's heading and pull the lens toward the pivot when a wall is
// in the way. Walking rests the lens at the rig's own offset with the normal field of view;
// aiming moves it to the current weapon's scope position and field of view.
#include "engine/core/math.h"
#include "game/camera/camera_state.h"

namespace rimfire {

class CameraPlayerState : public CameraState {
 public:
  /// `restingOffset`: the lens container's local position when the rig was created.
  CameraPlayerState(TPSCamera& camera, rf::Vec3 restingOffset);

  void OnEnter() override;
  void OnUpdate() override;

  /// The rig root stands at the character.
  void UpdateCameraRigPosition();
  /// Turns the rig root about its up axis by `deltaY` degrees (positive to the right).
  void RotateCameraRig(float deltaY);
  /// Raises the pitch target by `deltaX` degrees (within the stance's limits) and eases the
  /// pivot toward it.
  void RotatePlayerPivot(float deltaX);
  /// The character faces the pivot's heading, keeping its own pitch and roll.
  void UpdatePlayerRotation();
  /// Pulls the lens in front of whatever blocks the line from the pivot to it.
  void CheckWallLayers();
  /// Eases the field of view back to the normal one.
  void UpdateFOV();

  /// The pivot rotation the state steers toward: x pitch, y the pivot's local yaw, z 0.
  rf::Vec3 pivotCurrentLocalRotation{0};
  /// The resting lens offset.
  rf::Vec3 cachedContainerLocalPos{0};
};

class CameraPlayerAimingState : public CameraState {
 public:
  static constexpr const char* StartMovementSequence = "aimS";
  using CameraState::CameraState;

  void OnEnter() override;
  void OnExit() override;
  void OnUpdate() override;

  void UpdateCameraRigPosition();
  void RotateCameraRig(float deltaY);
  void RotatePlayerPivot(float deltaX);
  void UpdatePlayerRotation();
  /// As walking, with the scope position of the current weapon as the resting offset.
  void CheckWallLayers();
  /// The share of the look input applied while aiming: tan(fov/2) / tan(normal fov/2), so a
  /// turn moves the picture as far on screen as with the normal view (about 0.27 at 18 of 60).
  float LookScale() const;

  rf::Vec3 pivotCurrentLocalRotation{0};
};

}  // namespace rimfire
