/*
 * Decides afresh each frame whether a gun post fires at the player. The player must be alive and
 * inside the zone before the head turns, and a clear line from the muzzle to the chest is needed
 * before the weapon fires. Turning comes before the sight test, so the head follows a player in
 * the zone even behind cover.
 */
#include "game/sandbox/training_turret.h"

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/scene/reflect.h"
#include "game/core/game_manager.h"
#include "game/enemies/soldiers/enemy_weapon.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

// Height is ignored and squares are compared: an offset of 3 and 4 metres gives 25, within 36 for
// a radius of 6.
bool TrainingTurret::PlayerInZone(rf::Vec3 p) const {
  const rf::GameObject* z = zone.Get();
  rf::Vec3 c = z ? z->transform().position() : transform().position();
  rf::Vec2 d{p.x - c.x, p.z - c.z};
  return glm::dot(d, d) <= zoneRadius * zoneRadius;
}

bool TrainingTurret::CanSee(rf::Vec3 from, rf::Vec3 target, const rf::GameObject* playerObject) const {
  auto hit = rf::Physics::Linecast(from, target, sightBlockers, rf::QueryTriggerInteraction::Ignore);
  if (!hit) return true;
  // Hitting the player itself (or something it carries) means nothing stands in between.
  const rf::GameObject* o = hit->hitObject();
  return o && (o == playerObject || o->IsChildOf(playerObject));
}

void TrainingTurret::Update() {
  // Cleared first, so each early return below leaves the post reported as not firing.
  _firing = false;
  PlayerBehaviour* player = PlayerBehaviour::GetInstance();
  EnemyWeapon* gun = weapon.Get();
  if (!player || !gun || !player->IsAlive || GameManager::IsGameFinished) return;
  rf::Vec3 playerPos = player->transform().position();
  if (!PlayerInZone(playerPos)) return;
  rf::Vec3 chest = playerPos + rf::Vec3(0, chestHeight, 0);
  rf::GameObject* turning = head.Get() ? head.Get() : gameObject();
  rf::Vec3 from = turning->transform().position();
  rf::Vec3 flat = chest - from;
  flat.y = 0;
  // A player straight above or below leaves no horizontal direction to look along.
  if (rf::math::Length(flat) > 0.01f) {
    rf::Quat want = rf::math::LookRotation(flat);
    // Limits the turn per frame: 360 degrees per second over 0.02 s is at most 7.2 degrees.
    turning->transform().SetRotation(
        rf::math::RotateTowards(turning->transform().rotation(), want, turnSpeed * rf::Time().deltaTime));
  }
  rf::GameObject* muzzle = gun->BulletPosition.Get();
  rf::Vec3 eye = muzzle ? muzzle->transform().position() : from;
  if (!CanSee(eye, chest, player->gameObject())) return;
  _firing = true;
  // Runs on each frame with a clear view, even while the head is still turning.
  gun->Fire(chest);
}

bool TrainingTurret::WriteState(nlohmann::json& out) const {
  out["firing"] = _firing;
  return true;
}

void RegisterTrainingTurret() {
  rf::RegisterComponent<TrainingTurret>()
      .Field("weapon", &TrainingTurret::weapon)
      .Field("head", &TrainingTurret::head)
      .Field("zone", &TrainingTurret::zone)
      .Field("zoneRadius", &TrainingTurret::zoneRadius)
      .Field("chestHeight", &TrainingTurret::chestHeight)
      .Field("sightBlockers", &TrainingTurret::sightBlockers)
      .Field("turnSpeed", &TrainingTurret::turnSpeed);
}

}  // namespace rimfire
