#pragma once
// Tuning records of the camera rig: the on-foot view and the driving view. The initial values
// are the defaults; scenes override them per rig.
#include "engine/core/layers.h"
#include "engine/core/math.h"

namespace rimfire {

struct PlayerCameraSettings {
  /// What blocks the lens on foot.
  rf::LayerMask wallLayers = 1;
  /// Vertical field of view on foot when not aiming, degrees (1..179).
  float normalFieldOfView = 60;
  /// Pitch limits while standing, degrees; negative looks up.
  float standMinAngle = -30;
  float standMaxAngle = 70;
  /// Pitch limits while crouching, degrees.
  float crouchMinAngle = -30;
  float crouchMaxAngle = 55;
  /// Added to the standing orbit height while crouching.
  rf::Vec3 crouchPivotPositionOffset{0, -0.4f, 0};
  /// Metres between the lens and the character's body (the axis of its standing capsule) under
  /// which the character's meshes are hidden, so that a wall pushing the lens in never shows
  /// the inside of the body or a screen filled by its back (0 or more).
  float hideCharacterDistance = 0.75f;
};

struct VehicleCameraSettings {
  /// Field of view while driving, degrees.
  float fieldOfView = 60;
  /// Lens distance behind the pivot while driving, metres (0 or more).
  float distanceToVehicle = 8;
  /// Pitch the view returns to when the look input is left alone, degrees.
  float normalVehiclePitch = 15;
  /// x the smallest, y the largest pitch while driving, degrees.
  rf::Vec2 vehiclePitchMinMax{-15, 45};
  /// Seconds without look input before the view swings back behind the car (0 or more).
  float minTouchTime = 1.5f;
  /// What blocks the lens while driving.
  rf::LayerMask wallLayers = 1;
};

}  // namespace rimfire
