#pragma once
// The third-person camera rig. Four nested objects: the root (this component; it stands at the
// followed character and carries the yaw of the view), `pivot` (the orbit centre; its local X
// rotation is the pitch, positive looking down), `cameraContainer` (the lens offset behind the
// pivot, pulled in by walls) and `cameraTransform` (the lens with the camera; the shot roll
// turns it about its Z axis).
//
// The rig follows the hub: aiming, getting into and out of a car and death switch its state; crouching and
// standing move the pivot; every shot rolls the lens and kicks the aim. The current state runs
// in LateUpdate, after the character has moved and been animated.
//
// Create the rig in the scene before the player: the hub calls the newest subscriber first, so
// the player's handlers then run before the rig's (getting into a car relies on it).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "game/camera/camera_settings.h"
#include "game/camera/camera_state.h"
#include "game/core/base.h"

namespace rf {
class Camera;
class MeshRenderer;
}

namespace rimfire {

class CameraPlayerState;
class CameraPlayerAimingState;
class CameraVehicleState;
class PlayerWeapon;

class TPSCamera : public Base {
 public:
  static constexpr const char* kTypeName = "TPSCamera";
  static constexpr const char* CrouchSequenceID = "crouch";
  static constexpr const char* FireShakeSequenceID = "fireSh";
  static constexpr const char* ExplosionShakeSequenceID = "explSh";

  /// The player character.
  rf::Handle<rf::GameObject> target;
  rf::Handle<rf::GameObject> pivot;
  rf::Handle<rf::GameObject> cameraContainer;
  rf::Handle<rf::GameObject> cameraTransform;
  PlayerCameraSettings playerCameraSettings;
  VehicleCameraSettings vehicleCameraSettings;

  TPSCamera();
  ~TPSCamera() override;
  /// Copies the tuning and the references; states are built when the copy is created.
  TPSCamera(const TPSCamera& other);

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;
  bool WriteState(nlohmann::json& out) const override;
  /// Clamps the field of view and the pitch limits into range.
  void OnValidate();

  /// Leaves the current state and enters `state`; nothing once the terminal state is current.
  void ChangeState(CameraState* state);

  // Hub handlers.
  void OnPlayerAimActivated();
  void OnPlayerAimDeactivated();
  void OnPlayerGetInVehicle();
  void OnPlayerGetOutVehicle();
  void OnPlayerCrouch();
  void OnPlayerStand();
  void OnPlayerFire();
  void OnPlayerDied();

  /// Rolls the lens to +-CameraShakeForce degrees and back over ShootFrequency seconds; one
  /// shake at a time.
  void FireCameraShake(const PlayerWeapon& weapon);
  /// A blast nearby: the lens shakes about `degrees` of roll and pitch, dying away over half a
  /// second; a stronger blast replaces a weaker shake under way.
  void ExplosionShake(float degrees);
  /// Kicks the aim up and sideways by the weapon's deviations (on foot only).
  void FireCameraDeviation(const PlayerWeapon& weapon);

  rf::Camera* camera() const { return _camera.Get(); }
  Vec3 CachedPivotLocalPos() const { return cachedPivotLocalPos; }
  CameraState* CurrentState() const { return currentState; }
  CameraPlayerState* PlayerState() const { return playerState.get(); }
  CameraPlayerAimingState* PlayerAimingState() const { return playerAimingState.get(); }
  CameraVehicleState* VehicleState() const { return vehicleState.get(); }
  CameraState* NoMovement() const { return noMovementState.get(); }
  /// The current state's class name ("" before creation).
  std::string CurrentStateName() const;
  /// True when the rig's four objects are all present.
  bool HasLayout() const;
  /// The character's meshes are hidden because the lens is too close to its body.
  bool IsCharacterHidden() const { return _characterHidden; }

  static void Register();

 private:
  void Subscribe(bool on);
  /// Moves the pivot's local position to `localTarget` with the crouch tween.
  void MovePivot(Vec3 localTarget);
  /// Hides the character's meshes while the on-foot lens is too close to its body, shows them
  /// again once it is clear (with a little slack, so a lens at the limit does not flicker).
  void KeepLensOutOfTheBody();
  void SetCharacterHidden(bool hidden);

  rf::Handle<rf::Camera> _camera;
  Vec3 cachedPivotLocalPos{0};
  std::unique_ptr<CameraPlayerState> playerState;
  std::unique_ptr<CameraPlayerAimingState> playerAimingState;
  std::unique_ptr<CameraVehicleState> vehicleState;
  std::unique_ptr<NoMovementState> noMovementState;
  CameraState* currentState = nullptr;
  bool _subscribed = false;
  static constexpr float kShowSlack = 0.1f;  // metres past the limit before the body shows again
  bool _characterHidden = false;
  std::vector<rf::Handle<rf::MeshRenderer>> _hiddenRenderers;
};

}  // namespace rimfire
