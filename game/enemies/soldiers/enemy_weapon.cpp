#include "game/enemies/soldiers/enemy_weapon.h"

#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/projectiles/bullet.h"

namespace rimfire {

bool EnemyWeapon::Fire(Vec3 positionWhereToFire) {
  if (!CanShoot) return false;
  CanShoot = false;
  DelayAction(ShootFrequency, [this] { CanShoot = true; }, false);
  if (rf::AudioSource* s = FireSound.Get()) {
    s->Stop();
    s->Play();
  }
  if (rf::ParticleSystem* p = FireParticleSystem.Get()) {
    p->Stop();
    p->Play();
  }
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
