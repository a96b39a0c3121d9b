/*
 * Fires bullets at a requested point and spaces them by game time. Fire stamps the shot and closes
 * CanShoot, and EndCoolDown reopens it from OnEnable, Update or the next Fire, whichever runs
 * first after the wait.
 */
#include "game/enemies/soldiers/enemy_weapon.h"

#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/projectiles/bullet.h"

namespace rimfire {

// Ends a cool-down begun by Fire; a CanShoot switched off from elsewhere stays off. After a shot
// at 10.00 s with 0.14 s spacing, 10.10 still waits and 10.15 is ready.
void EnemyWeapon::EndCoolDown() {
  // Ready in the first frame after more than ShootFrequency seconds of game time.
  if (!_coolingDown || rf::Time().time - _shotTime <= ShootFrequency) return;
  _coolingDown = false;
  CanShoot = true;
}

void EnemyWeapon::OnEnable() { EndCoolDown(); }
void EnemyWeapon::Update() { EndCoolDown(); }

bool EnemyWeapon::Fire(Vec3 positionWhereToFire) {
  EndCoolDown();
  if (!CanShoot) return false;
  CanShoot = false;
  _coolingDown = true;
  _shotTime = rf::Time().time;
  if (rf::AudioSource* s = FireSound.Get()) {
    s->Stop();
    s->Play();
  }
  if (rf::ParticleSystem* p = FireParticleSystem.Get()) {
    p->Stop();
    p->Play();
  }
  // The muzzle turns before the bullet is created, because the bullet takes its rotation.
  rf::GameObject* muzzle = BulletPosition.Get();
  if (!muzzle) muzzle = gameObject();
  muzzle->transform().LookAt(positionWhereToFire);
  rf::GameObject* bullet =
      BulletTemplate.Instantiate(world(), muzzle->transform().position(), muzzle->transform().rotation());
  if (bullet)
    if (auto* b = bullet->GetComponent<EnemyBullet>()) b->MasterOfBullet = gameObject();
  return true;
}

void RegisterEnemyWeapon() {
  rf::RegisterComponent<EnemyWeapon>()
      .Field("BulletTemplate", &EnemyWeapon::BulletTemplate)
      .Field("BulletPosition", &EnemyWeapon::BulletPosition)
      .Field("ShootFrequency", &EnemyWeapon::ShootFrequency)
      .Field("FireSound", &EnemyWeapon::FireSound)
      .Field("FireParticleSystem", &EnemyWeapon::FireParticleSystem)
      .Field("CanShoot", &EnemyWeapon::CanShoot);
}

}  // namespace rimfire
