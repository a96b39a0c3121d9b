// The aiming side of the player: the scope toggle, the upper body turned toward the aim target
// while a weapon is held ready, and the left hand kept on the weapon.
#include "engine/core/time.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

void PlayerBehaviour::OnAimActivateRequested() {
  auto* weapon = WeaponInHand();
  if (!IsAlive || !weapon || !weapon->ScopeSettings.IsAimingAvailable || IsReloading || IsDrivingVehicle) return;
  if (IsAiming)
    DeactivateAiming();
  else
    ActivateAiming();
}

void PlayerBehaviour::ActivateAiming() {
  IsAiming = true;
  if (auto* weapon = CurrentWeaponBehaviour()) weapon->ScopeActive();
  sounds.PlaySound(sounds.ZoomInSound);
  Events::PlayerAimActivated.Call();
}

void PlayerBehaviour::DeactivateAiming() {
  IsAiming = false;
  if (auto* weapon = CurrentWeaponBehaviour()) weapon->ScopeDisactivate();
  sounds.PlaySound(sounds.ZoomOutSound);
  Events::PlayerAimDeactivated.Call();
}

bool PlayerBehaviour::NeedToUseSpineIK() const {
  return IsAlive && !IsRunning && !IsReloading && !IsThrowingGrenade && !IsUnarmedMode && !IsDrivingVehicle;
}

void PlayerBehaviour::UpdateSpineIK() {
  // The weapon-raised pose follows this flag, so it holds whenever a weapon is ready, not only
  // while looking through the scope.
  bool need = NeedToUseSpineIK();
  SetBool(animationsParameters.aimingBool, need);
  auto* weapon = CurrentWeaponBehaviour();
  SetBool(animationsParameters.handgunBool, weapon && weapon->IsHandgun);
  if (need) PositionSpine();
  UpdateWeaponHold(need);
}

void PlayerBehaviour::UpdateWeaponHold(bool raised) {
  // The raised weapon points where the shots go, whatever the arms' pose makes of the hand; it
  // comes up and goes down with the arms (about a sixth of a second) from a low ready, pointing
  // ahead and down across the body. A change takes it over the shoulder the hand's own way.
  float step = rf::Time().deltaTime * kWeaponRaiseSpeed;
  _weaponRaise = rf::math::MoveTowards(_weaponRaise, raised ? 1.0f : 0.0f, step);
  auto* weapon = CurrentWeaponBehaviour();
  if (!weapon || !weapon->gameObject()->activeInHierarchy()) return;
  if (IsChangingWeapon()) {
    weapon->HoldToward(Vec3(0), Vec3(0), 0);
    return;
  }
  Vec3 target = FirePoint;
  // Something right in front of the muzzle would swing the weapon about: aim along the view.
  if (auto* lookAt = IkSettings.LookAt.Get();
      lookAt && rf::math::Length(target - weapon->transform().position()) < kNearestWeaponTarget)
    target = lookAt->transform().position();
  const auto& body = transform();
  Vec3 lowReady = body.forward() * 0.75f - body.up() * 0.6f - body.right() * 0.25f;
  weapon->HoldToward(target, lowReady, _weaponRaise);
}

void PlayerBehaviour::PositionSpine() {
  auto* spine = IkSettings.Spine.Get();
  auto* lookAt = IkSettings.LookAt.Get();
  if (!spine || !lookAt) return;
  spine->transform().LookAt(lookAt->transform().position());
  auto* weapon = CurrentWeaponBehaviour();
  Vec3 extra = IsAiming && weapon ? weapon->ScopeSettings.PlayerSpineRotation : IkSettings.SpineRotation;
  spine->transform().Rotate(extra);
}

void PlayerBehaviour::UpdateLeftHandIK() {
  if (!IsAlive) return;
  auto* weapon = CurrentWeaponBehaviour();
  auto* grip = weapon ? weapon->LeftHandIk.Get() : nullptr;
  bool free = !weapon || IsReloading || IsThrowingGrenade || IsUnarmedMode || IsSwapingWeapon ||
              (IsAiming && weapon->ScopeSettings.IsFPS);
  if (free || !grip) {
    SetLeftHandGoal(0, Vec3(0), rf::math::kIdentity);
    return;
  }
  SetLeftHandGoal(1, grip->transform().position(), grip->transform().rotation());
}

}  // namespace rimfire
