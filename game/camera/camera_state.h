#pragma once
// The states of the camera rig. The rig makes one of each when it is created and drives the
// current one once a frame, late in the frame; a state keeps only the back reference to its
// rig and the values it caches for itself.
namespace rimfire {

class TPSCamera;

class CameraState {
 public:
  explicit CameraState(TPSCamera& camera) : tpsCamera(camera) {}
  virtual ~CameraState() = default;
  CameraState(const CameraState&) = delete;
  CameraState& operator=(const CameraState&) = delete;

  virtual void OnEnter() {}
  virtual void OnExit() {}
  virtual void OnUpdate() {}

 protected:
  TPSCamera& tpsCamera;
};

/// After the player's death: the view stays exactly where it was, for good.
class NoMovementState : public CameraState {
 public:
  using CameraState::CameraState;
};

}  // namespace rimfire
