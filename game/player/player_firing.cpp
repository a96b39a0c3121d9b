// The firing side of the player: the aim point under the screen centre, fire requests and the
// short-lived IsFire flag, and reloads paced by the reload animation.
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
  if (!IsAlive) return;
  // Every accepted request keeps IsFire up, with or without a weapon to shoot.
  StopRoutine(fireRoutine);
  fireRoutine = StartRoutine(UpdateIsFire());
  auto* weapon = CurrentWeaponBehaviour();
  if (!weapon || IsThrowingGrenade) return;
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
  auto* weapon = CurrentWeaponBehaviour();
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
  // The weapon may have been dropped during the reload; the animation still ends it.
  if (auto* weapon = CurrentWeaponBehaviour()) weapon->ReloadFinished();
  IsReloading = false;
  Events::PlayerReloaded.Call();
}

}  // namespace rimfire
