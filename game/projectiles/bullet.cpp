/*
 * Flies bullets and delivers their hits. Awake fixes the start time, point and direction, and
 * Update works out every later position from these, casting a line over each step. The first hit
 * spawns decals, then goes to the subclass's OnBulletCollision, which passes the bullet to the
 * component it finds on the object hit. The object must already be placed and turned when Awake
 * runs.
 */
#include "game/projectiles/bullet.h"

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/scene/reflect.h"
#include "game/enemies/soldiers/enemy_damagable.h"
#include "game/enemies/zombies/zombie_damagable.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

void AbstractBullet::Awake() {
  _startShootTime = float(rf::Time().time);
  _startPosition = transform().position();
  _startDirection = transform().forward();
  world().Destroy(gameObject(), lifeTime);
}

rf::Vec3 AbstractBullet::GetNextPosition() const {
  float t = float(rf::Time().time) - _startShootTime;
  return _startPosition + t * speed * _startDirection;
}

void AbstractBullet::Update() {
  // A bullet that has hit may still be updated before its destruction takes effect; the flag keeps
  // it from hitting twice.
  if (_spent) return;
  rf::Vec3 from = transform().position();
  rf::Vec3 to = GetNextPosition();
  std::optional<rf::RaycastHit> hit;
  // A step of zero length, such as when no time has passed since creation, has nothing to cast
  // along.
  if (hitLayers != 0 && rf::math::Length(to - from) > 0)
    hit = rf::Physics::Linecast(from, to, hitLayers, rf::QueryTriggerInteraction::Ignore);
  if (!hit) {
    transform().SetPosition(to);
    return;
  }
  _spent = true;
  // The bullet stays at the start of this step; only the hit carries the impact point.
  InstantiateDecals(*hit);
  OnBulletCollision(*hit);
  // Gone at the end of the frame: hit handlers can still read the bullet and its position.
  world().Destroy(gameObject());
}

void AbstractBullet::InstantiateDecals(const rf::RaycastHit& hit) const {
  const BulletDecals* table = decals.get();
  if (!table || !hit.collider) return;
  const std::string& surface = hit.collider->material.name;
  rf::Quat rotation = rf::math::FromToRotation(rf::math::kUp, hit.normal);
  rf::GameObject* parent = hit.hitObject();
  for (const DecalProperty& entry : table->decalProperties) {
    // Matching is by substring, so an entry for "Metal" also covers a material named "MetalThin".
    // An empty string would be found in every name and is skipped. Several entries can match one
    // surface, and each spawns its decals.
    if (entry.surfacePhysicMaterial.empty() || surface.find(entry.surfacePhysicMaterial) == std::string::npos)
      continue;
    for (const rf::TemplateRef& t : entry.decalTemplates) {
      rf::GameObject* decal = t.Instantiate(world(), hit.point, rotation, parent);
      if (!decal) continue;
      auto* effect = decal->GetComponentInChildren<rf::ParticleSystem>(true);
      world().Destroy(decal, effect ? effect->duration : table->destroyTime);
    }
  }
}

void PlayerBullet::OnBulletCollision(const rf::RaycastHit& hit) {
  rf::GameObject* target = hit.hitObject();
  if (!target) return;
  if (auto* body = target->GetComponent<rf::Rigidbody>())
    body->AddForceAtPosition(transform().forward() * kPushForce, hit.point, rf::ForceMode::Force);
  // Soldier hit zones first, zombie hit zones second.
  if (auto* zone = target->GetComponent<EnemyDamagable>()) {
    // An object with both kinds of zone is told once, as a soldier.
    zone->OnBulletHit(this);
    return;
  }
  if (auto* zone = target->GetComponent<ZombieDamagable>()) zone->OnBulletHit(this);
}

void EnemyBullet::OnBulletCollision(const rf::RaycastHit& hit) {
  rf::GameObject* target = hit.hitObject();
  if (!target) return;
  if (auto* player = target->GetComponent<PlayerBehaviour>()) player->OnBulletHit(this);
}

void RegisterBulletTypes() {
  rf::RegisterRecord<DecalProperty>("DecalProperty")
      .Field("name", &DecalProperty::name)
      .Field("surfacePhysicMaterial", &DecalProperty::surfacePhysicMaterial)
      .Field("decalTemplates", &DecalProperty::decalTemplates);
  rf::RegisterRecord<BulletDecals>("BulletDecals")
      .Field("destroyTime", &BulletDecals::destroyTime)
      .Field("decalProperties", &BulletDecals::decalProperties);
  // The two builders have different types, hence the generic lambda; it returns the builder so
  // that EnemyBullet can add its own field.
  auto fields = [](auto builder) {
    builder.Field("speed", &AbstractBullet::speed)
        .Field("damage", &AbstractBullet::damage)
        .Field("lifeTime", &AbstractBullet::lifeTime)
        .Field("hitLayers", &AbstractBullet::hitLayers)
        .Field("decals", &AbstractBullet::decals);
    return builder;
  };
  fields(rf::RegisterComponent<PlayerBullet>());
  fields(rf::RegisterComponent<EnemyBullet>()).Field("MasterOfBullet", &EnemyBullet::MasterOfBullet);
}

}  // namespace rimfire
