#pragma once
// A gun post of the training ground: while the player stands inside its marked zone and the
// post can see the player's chest, it turns toward the player and keeps its gun firing.
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"

namespace rimfire {

class EnemyWeapon;

class TrainingTurret : public rf::Component {
 public:
  static constexpr const char* kTypeName = "TrainingTurret";
  rf::Handle<EnemyWeapon> weapon;
  rf::Handle<rf::GameObject> head;  // the part that turns toward the player (optional)
  rf::Handle<rf::GameObject> zone;  // centre of the marked zone on the ground
  float zoneRadius = 6;             // metres, measured on the ground plane
  float chestHeight = 1.5f;         // metres above the player's position
  rf::LayerMask sightBlockers = rf::layers::kDefaultCastMask;
  float turnSpeed = 360;  // degrees per second

  void Update() override;
  /// True when the player stands in the zone (ground distance to its centre within the radius).
  bool PlayerInZone(rf::Vec3 playerPosition) const;
  bool firing() const { return _firing; }
  bool WriteState(nlohmann::json& out) const override;

 private:
  bool CanSee(rf::Vec3 from, rf::Vec3 target, const rf::GameObject* playerObject) const;
  bool _firing = false;
};

void RegisterTrainingTurret();

}  // namespace rimfire
