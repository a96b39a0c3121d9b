#pragma once
// The zombie's hit zones: a component on a collider of its body that a player bullet finds on
// impact and that passes the hit to the zombie above it with the zone's damage multiplier. The
// head zone also announces a head shot.
#include "engine/core/component.h"

namespace rimfire {

class PlayerBullet;

class ZombieDamagable : public rf::Component {
 public:
  static constexpr const char* kTypeName = "ZombieDamagable";
  float _damageMultiplier = 1;  // scales the bullet's damage

  /// A player bullet struck this zone: the nearest zombie above takes the hit.
  virtual void OnBulletHit(PlayerBullet* bullet);
};

class ZombieDamagableHead : public ZombieDamagable {
 public:
  static constexpr const char* kTypeName = "ZombieDamagableHead";
  /// As a body zone, then raises ZombieHeadshot (also on a zombie already dead).
  void OnBulletHit(PlayerBullet* bullet) override;
};

}  // namespace rimfire
