/*
 * Ties a radar marker to the soldier on the same object: Awake looks the soldier up and subscribes
 * to kills, and OnDestroy unsubscribes.
 */
#include "game/enemies/soldiers/enemy_radarable_object.h"

#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/enemies/soldiers/enemy_behaviour.h"

namespace rimfire {

void EnemyRadarableObject::Awake() {
  _enemy = GetComponent<EnemyBehaviour>();
  Subscribe(true);
}

void EnemyRadarableObject::OnDestroy() {
  Subscribe(false);
  RadarableObject::OnDestroy();
}

void EnemyRadarableObject::Subscribe(bool on) {
  if (on == _subscribed) return;
  _subscribed = on;
  Link(Events::EnemyKilled, Bind<&EnemyRadarableObject::OnEnemyKilled>(this), on);
}

void EnemyRadarableObject::OnEnemyKilled(EnemyBehaviour* enemy) {
  // The event is raised for other soldiers too. The null test keeps a null argument from matching
  // an empty handle.
  if (enemy && enemy == _enemy.Get()) DestroyRadarableObject();
}

void EnemyRadarableObject::Register() {
  auto reg = rf::RegisterComponent<EnemyRadarableObject>();
  RegisterFields(reg);
}

}  // namespace rimfire
