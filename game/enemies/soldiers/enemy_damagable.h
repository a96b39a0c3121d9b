#pragma once
// Hit zones: a component on a collider of a soldier's body that a player bullet finds on
// impact and that passes the hit to the soldier above it with the zone's damage multiplier.
// The head zone also announces a head shot.
#include "engine/core/component.h"

namespace rimfire {

class PlayerBullet;

class EnemyDamagable : public rf::Component {
 public:
  static constexpr const char* kTypeName = "EnemyDamagable";
  float _damageMultiplier = 1;  // scales the bullet's damage

  /// A player bullet struck this zone: the nearest soldier above takes the hit.
  virtual void OnBulletHit(PlayerBullet* bullet);
};

class EnemyDamagableHead : public EnemyDamagable {
 public:
  static constexpr const char* kTypeName = "EnemyDamagableHead";
  /// As a body zone, then raises EnemyHeadshot (also on a soldier already dead).
  void OnBulletHit(PlayerBullet* bullet) override;
};

void RegisterEnemyDamagable();

}  // namespace rimfire
