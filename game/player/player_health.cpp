// The health side of the player: damage from bullets, zombies and its own grenades, and death.
#include <algorithm>

#include "engine/physics/character_controller.h"
#include "game/core/events.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/projectiles/bullet.h"

namespace rimfire {

void PlayerBehaviour::AddDeltaHP(float delta) {
  hp = std::clamp(hp + delta, 0.0f, MaxHP);
  Events::PlayerChangedHP.Call();
  if (hp <= 0) Die();
}

void PlayerBehaviour::TakeHitDamage(float damage) {
  sounds.PlaySound(sounds.HitSound);
  AddDeltaHP(-damage);
}

void PlayerBehaviour::OnBulletHit(EnemyBullet* bullet) {
  TakeHitDamage(bullet ? bullet->damage : 0);
  Events::PlayerBulletHit.Call(bullet);
}

void PlayerBehaviour::OnZombieHit(ZombieBehaviour* zombie) {
  TakeHitDamage(zombie ? zombie->damage : 0);
  Events::PlayerZombieHit.Call(zombie);
}

void PlayerBehaviour::OnOwnGrenadeBlast(Vec3 position) {
  // The player's own grenade does no partial damage: close enough, it kills outright.
  if (rf::math::Length(transform().position() - position) < 2) Die();
}

void PlayerBehaviour::Die() {
  if (!IsAlive) return;
  IsAlive = false;
  if (_capsule) _capsule->SetEnabled(false);
  if (!IsDrivingVehicle) SetTrigger(animationsParameters.dieTrigger);
  SetBool(animationsParameters.aimingBool, false);
  if (IsThrowingGrenade) Events::GrenadeFinishThrowRequest.Call();
  if (IsAiming) DeactivateAiming();
  Events::PlayerDied.Call();
}

}  // namespace rimfire
