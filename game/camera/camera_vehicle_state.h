#pragma once
// The driving view of the camera rig. The rig root rides on the car (position and full
// rotation, so the view tilts and rolls with it), the orbit centre drops to the car's origin
// and the lens sits `distanceToVehicle` straight behind the pivot. The look input swings the
// view around the car; left alone for `minTouchTime` seconds, the view eases back behind the
// car at the normal pitch. Walls between the car and the lens pull the lens in.
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "game/camera/camera_state.h"

namespace rf {
class GameObject;
}

namespace rimfire {

class CameraVehicleState : public CameraState {
 public:
  using CameraState::CameraState;

  void OnEnter() override;
  void OnExit() override;
  void OnUpdate() override;

  /// Restarts the count of seconds without look input whenever either look value is non-zero.
  void UpdateTouchTime();
  /// Glues the root to the car, then either follows the look input or eases back behind it.
  void RotateVehiclePivot();
  /// Pulls the lens in front of whatever blocks the line behind the car.
  void CheckWallVehicle();
  /// Eases the field of view toward the driving one.
  void UpdateFOV();

  /// The car being driven, taken on entry.
  rf::Handle<rf::GameObject> vehicle;
  /// The pivot's target local rotation: x pitch, y yaw around the car, z 0.
  rf::Vec3 currentPivotRotation{0};
  /// The pivot's local position on entry, given back on exit.
  rf::Vec3 cachedPivotLocalPos{0};
  /// Seconds since the look input was last non-zero.
  float nonTouchTime = 0;
};

}  // namespace rimfire
