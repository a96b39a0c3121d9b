#pragma once
// A drivable car: the seat the player is pinned to, the exit point, the engine sound whose
// pitch rises with speed, the tyre squeal, and knocking down soldiers and zombies it runs into.
// `WheelDrive` on the same object turns the shared input into torques while the player is in;
// `VehicleHP`, when present, makes the car explode once.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "game/core/base.h"

namespace rf {
class AudioSource;
class Rigidbody;
}  // namespace rf

namespace rimfire {

class WheelDrive;

class Vehicle : public Base {
 public:
  static constexpr const char* kTypeName = "Vehicle";

  /// The driver's seat: the player is pinned to its position and rotation while driving.
  rf::Handle<rf::GameObject> playerSit;
  /// The exit point: the player is put 1.5 m above it on leaving.
  rf::Handle<rf::GameObject> playerStand;
  /// The engine, played while the player is in (optional).
  rf::Handle<rf::AudioSource> idleSound;
  /// Tyres squealing under the hand brake or in a slide (optional).
  rf::Handle<rf::AudioSource> skidSound;
  /// The car's speed at which a soldier or zombie it runs into is knocked down, metres per
  /// second; a slower touch only nudges.
  float knockDownSpeed = 4;
  /// Sideways sliding speed, or speed under the hand brake, that makes the tyres squeal, m/s.
  float skidSpeed = 3;

  bool IsPlayerIn() const { return _isPlayerIn; }
  /// Metres per second.
  float Speed() const;
  rf::Rigidbody* rigidbody() const { return _rigidbody.Get(); }
  WheelDrive* wheelDrive() const { return _wheelDrive.Get(); }
  bool IsSkidding() const { return _skidding; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnCollisionEnter(const rf::Collision& collision) override;
  bool WriteState(nlohmann::json& out) const override;
  /// Keeps the speeds at 0 or more.
  void OnValidate();

  /// The player takes the seat: engine on, parking brake off.
  void PlayerGetIn();
  /// The player leaves: engine off, parking brake on.
  void PlayerGetOut();

  void OnGamePaused();
  void OnGameResumed();
  void OnGameFinished();

  /// Tells the soldier or zombie that owns `hit` (the object itself or an ancestor) that a car
  /// ran into it; true when it now lies dead.
  static bool KnockDown(rf::GameObject* hit);
  /// `hit` belongs to someone a car can run down.
  static bool IsKnockable(const rf::GameObject* hit);

  static void Register();

 private:
  void Subscribe(bool on);
  rf::Routine ChangeSoundPitch();
  void UpdateSkid();

  rf::Handle<rf::Rigidbody> _rigidbody;
  rf::Handle<WheelDrive> _wheelDrive;
  bool _isPlayerIn = false;
  bool _skidding = false;
  bool _subscribed = false;
};

}  // namespace rimfire
