// The firing side of the player: the aim point under the screen centre, fire requests and the
// short-lived IsFire flag, and reloads paced by the reload animation.
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

void PlayerBehaviour::UpdateFirePoint() {
  if (auto* camera = rf::Camera::main()) {
    Vec2 size = rf::Camera::ScreenSize();
    Vec2 centre(float(int(size.x) / 2), float(int(size.y) / 2));
    rf::Ray ray = camera->ScreenPointToRay(centre);
    if (auto hit = rf::Physics::Raycast(ray.origin, ray.direction, rf::kInfiniteDistance,
                                        weaponSettings.shootingLayers)) {
      FirePoint = hit->point;
      FireHitObject = hit->gameObject;
      return;
    }
  }
  auto* lookAt = IkSettings.LookAt.Get();
  FirePoint = lookAt ? lookAt->transform().position() : Vec3(0);
  FireHitObject = nullptr;
}

void PlayerBehaviour::OnFireRequested() {
  // A held button asks every frame: a request right after the last one is the same press.
  auto frame = int64_t(rf::Time().frameCount);
  bool newPress = frame > _lastFireRequestFrame + 1;
  _lastFireRequestFrame = frame;
  // Nothing to fire with while the weapon is still coming out or going away, or the hands are
  // empty: no shot, no noise.
  auto* weapon = WeaponInHand();
  if (!IsAlive || !weapon) return;
  // Empty with nothing to reload: one dry click per press, and nobody hears a shot.
  if (weapon->BulletsInMag == 0 && weapon->BulletsAmount == 0 && !IsReloading && !IsDrivingVehicle) {
    if (newPress) weapon->DryFire();
    return;
  }
  // Every accepted request keeps IsFire up, also while driving or throwing.
  StopRoutine(fireRoutine);
  fireRoutine = StartRoutine(UpdateIsFire());
  if (IsThrowingGrenade) return;
  if (weapon->CanShoot() && !IsDrivingVehicle) Fire();
}

rf::Routine PlayerBehaviour::UpdateIsFire() {
  IsFire = true;
  co_await rf::WaitEndOfFrame();
  co_await rf::WaitEndOfFrame();
  IsFire = false;
}

void PlayerBehaviour::Fire() {
  auto* weapon = CurrentWeaponBehaviour();
  weapon->Fire(FirePoint);
  Events::PlayerFire.Call();
  if (weapon->BulletsInMag == 0) Events::ReloadRequested.Call();
}

void PlayerBehaviour::OnReloadRequested() {
  auto* weapon = WeaponInHand();
  if (!IsAlive || !weapon || IsReloading || IsThrowingGrenade || IsDrivingVehicle) return;
  if (weapon->CanReload()) Reload();
}

void PlayerBehaviour::Reload() {
  IsReloading = true;
  SetTrigger(animationsParameters.reloadTrigger);
  CurrentWeaponBehaviour()->Reload();
  if (IsAiming) DeactivateAiming();
}

void PlayerBehaviour::FinishedReloading() {
  // A reload abandoned for a weapon change moves nothing when its clip ends.
  if (!IsReloading) return;
  // The weapon may have been dropped during the reload; the animation still ends it.
  if (auto* weapon = CurrentWeaponBehaviour()) weapon->ReloadFinished();
  IsReloading = false;
  Events::PlayerReloaded.Call();
}

}  // namespace rimfire
