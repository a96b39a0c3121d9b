#include "game/enemies/zombies/zombie_damagable.h"

#include "engine/core/object.h"
#include "game/core/events.h"
#include "game/enemies/zombies/zombie_behaviour.h"

namespace rimfire {

void ZombieDamagable::OnBulletHit(PlayerBullet* bullet) {
  // A zone with no zombie above it is a scene mistake; the hit is lost.
  if (auto* zombie = gameObject()->GetComponentInParent<ZombieBehaviour>())
    zombie->OnBulletHit(bullet, _damageMultiplier);
}

void ZombieDamagableHead::OnBulletHit(PlayerBullet* bullet) {
  ZombieDamagable::OnBulletHit(bullet);
  Events::ZombieHeadshot.Call();
}

}  // namespace rimfire
