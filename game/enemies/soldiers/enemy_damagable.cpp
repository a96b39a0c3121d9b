#include "game/enemies/soldiers/enemy_damagable.h"

#include "engine/core/object.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/enemies/soldiers/enemy_behaviour.h"

namespace rimfire {

void EnemyDamagable::OnBulletHit(PlayerBullet* bullet) {
  // A zone with no soldier above it is a scene mistake; the hit is lost.
  if (auto* soldier = gameObject()->GetComponentInParent<EnemyBehaviour>())
    soldier->OnBulletHit(bullet, _damageMultiplier);
}

void EnemyDamagableHead::OnBulletHit(PlayerBullet* bullet) {
  EnemyDamagable::OnBulletHit(bullet);
  Events::EnemyHeadshot.Call();
}

void RegisterEnemyDamagable() {
  rf::RegisterComponent<EnemyDamagable>().Field("_damageMultiplier", &EnemyDamagable::_damageMultiplier);
  rf::RegisterComponent<EnemyDamagableHead>().Field("_damageMultiplier", &EnemyDamagable::_damageMultiplier);
}

}  // namespace rimfire
