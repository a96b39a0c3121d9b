#pragma once
// The soldier's gun: fires one enemy bullet at a world point and keeps the minimum time
// between shots. Callers may ask every frame; the weapon decides whether a shot leaves.
#include "engine/audio/audio_source.h"
#include "engine/render/particle_system.h"
#include "engine/scene/asset_ref.h"
#include "game/core/base.h"

namespace rimfire {

class EnemyWeapon : public Base {
 public:
  static constexpr const char* kTypeName = "EnemyWeapon";
  rf::TemplateRef BulletTemplate;                     // root carries an EnemyBullet
  rf::Handle<rf::GameObject> BulletPosition;          // the muzzle
  float ShootFrequency = 0.14f;                       // seconds between shots
  rf::Handle<rf::AudioSource> FireSound;              // optional
  rf::Handle<rf::ParticleSystem> FireParticleSystem;  // optional
  bool CanShoot = true;                               // false while cooling down

  void OnEnable() override;
  void Update() override;
  /// Fires toward a world point if the weapon is ready; true when a shot left.
  bool Fire(Vec3 positionWhereToFire);

 private:
  // The cool-down is a point in game time rather than a routine, so a weapon switched off
  // while it cools down is ready again once the time has passed.
  void EndCoolDown();
  bool _coolingDown = false;
  double _shotTime = 0;
};

void RegisterEnemyWeapon();

}  // namespace rimfire
