// The grenade side of the player: take-out on press, the throw on release, the grenade leaving
// the hand on the throw's release frame, and the blast of its own grenade.
#include "engine/anim/animator.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "game/projectiles/grenade.h"

namespace rimfire {

namespace {
// The weapon in hand is put out of sight while the throwing hand is busy with the grenade.
void ShowWeaponModel(PlayerWeapon* weapon, bool on) {
  if (!weapon) return;
  for (auto* r : weapon->gameObject()->GetComponentsInChildren<rf::MeshRenderer>(true)) r->SetEnabled(on);
}
}  // namespace

void PlayerBehaviour::OnGrenadeStartThrowRequest() {
  // A change of weapon is refused too: its clip and the throw's would fight over the same hand.
  if (!IsAlive || !grenadeSettings.GrenadeTemplate || IsThrowingGrenade || IsReloading || IsDrivingVehicle ||
      IsSwapingWeapon)
    return;
  GrenadeStartThrow();
}

void PlayerBehaviour::GrenadeStartThrow() {
  if (IsAiming) DeactivateAiming();
  // A release pressed while the last throw was still finishing left its trigger set; it must not
  // throw this grenade the moment it is in the hand.
  if (_animationController) _animationController->ResetTrigger(animationsParameters.standThrowGrenadeTrigger);
  SetTrigger(animationsParameters.standGrenadeTrigger);
  IsThrowingGrenade = true;
  ShowWeaponModel(CurrentWeaponBehaviour(), false);
  rf::GameObject* point = grenadeSettings.GrenadePosition.Get();
  rf::GameObject* hand = grenadeSettings.GrenadeArmParent.Get();
  Vec3 at = point ? point->transform().position() : transform().position();
  rf::Quat rot = point ? point->transform().rotation() : transform().rotation();
  rf::GameObject* g = grenadeSettings.GrenadeTemplate.Instantiate(world(), at, rot, hand);
  _currentGrenade = g;
  if (auto* grenade = g ? g->GetComponent<AbstractGrenade>() : nullptr) grenade->OnReady();
  Events::PlayerStartGrenadeThrow.Call();
}

void PlayerBehaviour::OnGrenadeFinishThrowRequest() {
  if (IsThrowingGrenade) GrenadeFinishThrow();
}

void PlayerBehaviour::GrenadeFinishThrow() { SetTrigger(animationsParameters.standThrowGrenadeTrigger); }

void PlayerBehaviour::GrenadeStartFlying() {
  if (rf::GameObject* g = _currentGrenade.Get())
    if (auto* grenade = g->GetComponent<AbstractGrenade>(); grenade && !grenade->HasExploded())
      grenade->Throw(GetGreandeVelocity());
  _currentGrenade = {};
  Events::PlayerFinishGreandeThrow.Call();
}

void PlayerBehaviour::GrenadeThrown() {
  IsThrowingGrenade = false;
  ShowWeaponModel(CurrentWeaponBehaviour(), true);
}

Vec3 PlayerBehaviour::GetGreandeVelocity() const {
  rf::Camera* camera = rf::Camera::main();
  Vec3 forward = camera ? camera->transform().forward() : transform().forward();
  return forward * 10.0f + Vec3(0, 7, 0);
}

void PlayerBehaviour::OnGrenadeHit(AbstractGrenade* grenade) {
  if (grenade) OnOwnGrenadeBlast(grenade->transform().position());
}

}  // namespace rimfire
