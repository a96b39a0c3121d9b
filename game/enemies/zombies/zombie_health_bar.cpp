/*
 * Keeps the floating bar in step with the zombie on the same object by listening to its health and
 * death notifications.
 */
#include "game/enemies/zombies/zombie_health_bar.h"

#include "engine/core/object.h"
#include "game/enemies/zombies/zombie_behaviour.h"

namespace rimfire {

void ZombieHealthBar::Start() {
  FindPlayer();
  ZombieBehaviour* zombie = GetComponent<ZombieBehaviour>();
  _zombie = zombie;
  if (zombie) {
    zombie->onHpChanged.Add(Bind<&ZombieHealthBar::OnHpChanged>(this));
    zombie->onDied.Add(Bind<&FloatingHealthBar::OnDied>(this));
  }
  // Shows the starting hp, before any hit raises onHpChanged.
  UpdateHP();
}

void ZombieHealthBar::UpdateHP() {
  if (ZombieBehaviour* zombie = _zombie.Get()) SetHealth(zombie->hp);
}

}  // namespace rimfire
