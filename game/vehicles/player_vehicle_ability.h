#pragma once
// The player's side of cars: watches what the player looks at and announces when a car can be
// entered and when it no longer can, gets in and out on the vehicle request, and pins the
// character to the driver's seat while driving.
//
// Reach is measured from the character to the looked-at car part's object: the cars keep
// their collider objects at the driver's door, so a car is entered from the driver's side.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "game/core/base.h"

namespace rimfire {

class Vehicle;

class PlayerVehicleAbility : public Base {
 public:
  static constexpr const char* kTypeName = "PlayerVehicleAbility";

  bool hideSkinWhileDriving = true;
  /// The character's visible body.
  rf::Handle<rf::GameObject> skin;
  /// Largest distance from the character to the looked-at car part, metres.
  float minVehicleDistance = 3;
  /// The car being driven (after leaving, the last car driven).
  rf::Handle<Vehicle> currentVechicleBehaviour;

  bool IsDriving() const { return _isDriving; }
  bool IsCarDetected() const { return _isCarDetected; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  bool WriteState(nlohmann::json& out) const override;

  void OnUseVehicleRequested();
  /// True when the player looks at an unexploded car part within reach.
  bool CheckNearbyVehicles() const;
  void CheckVehicleDetection();
  void GetInVehicle();
  void GetOutVehicle();
  void UpdatePlayerPositionInVehicle();

  /// Where the character stands after leaving `vehicle`: 1.5 m above its exit point, or, when
  /// that spot is taken, the nearest free one around the car (the exit point itself if none is).
  static rf::Vec3 ExitPosition(const Vehicle& vehicle);

  static void Register();

 private:
  void Subscribe(bool on);
  bool _isDriving = false;
  bool _isCarDetected = false;
  bool _subscribed = false;
};

}  // namespace rimfire
