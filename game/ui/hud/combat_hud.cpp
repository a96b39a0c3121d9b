/*
 * Keeps the combat display in step with the player through hub events and, for the crosshair, a
 * check every frame. Each panel's event list sits in one Wire method that both links and unlinks,
 * so an entry added there is undone as well. Visibility events go to the inherited Show and Hide,
 * and data events go to handlers that read the current player afresh or through a cached handle. A
 * missing player or an unassigned UI element makes a handler return without effect.
 */
#include "game/ui/hud/combat_hud.h"

#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "game/projectiles/bullet.h"

namespace rimfire {

// ---------------------------------------------------------------- ammunition

void PlayerBulletsCount::Wire(bool on) {
  Link(Events::PlayerShowWeapon, Bind<&PlayerBulletsCount::Show>(this), on);
  Link(Events::GamePaused, Bind<&PlayerBulletsCount::Hide>(this), on);
  Link(Events::PlayerDied, Bind<&PlayerBulletsCount::Hide>(this), on);
  Link(Events::PlayerGetInVehicle, Bind<&PlayerBulletsCount::Hide>(this), on);
  Link(Events::PlayerHideWeapon, Bind<&PlayerBulletsCount::Hide>(this), on);
  // This event carries the weapon, so it needs a handler with a matching parameter instead of Hide
  // itself.
  Link(Events::PlayerDropWeapon, Bind<&PlayerBulletsCount::PlayerDropWeapon>(this), on);
  // Leaving a vehicle or resuming doesn't guarantee a weapon in hand, so these go through TryShow,
  // which decides from the player's present state.
  Link(Events::PlayerGetOutVehicle, Bind<&PlayerBulletsCount::TryShow>(this), on);
  Link(Events::GameResumed, Bind<&PlayerBulletsCount::TryShow>(this), on);
  Link(Events::PlayerReloaded, Bind<&PlayerBulletsCount::UpdateWeaponCountText>(this), on);
  Link(Events::PlayerFire, Bind<&PlayerBulletsCount::UpdateWeaponCountText>(this), on);
}


// Refreshes the numbers on each show, so the panel doesn't open with those of an earlier weapon.
void PlayerBulletsCount::OnStartShowing() { UpdateWeaponCountText(); }

void PlayerBulletsCount::TryShow() {
  PlayerBehaviour* p = PlayerBehaviour::GetInstance();
  // Hides as well as shows: resuming at the wheel or with no weapon must leave the count off.
  if (!p || p->IsDrivingVehicle || !p->CurrentWeaponBehaviour())
    Hide();
  else
    Show();
}

void PlayerBulletsCount::PlayerDropWeapon(PlayerWeapon*) { Hide(); }

void PlayerBulletsCount::UpdateWeaponCountText() {
  PlayerBehaviour* p = PlayerBehaviour::GetInstance();
  PlayerWeapon* w = p ? p->CurrentWeaponBehaviour() : nullptr;
  rf::Text* text = bulletsCountText.Get();
  if (!w || !text) return;
  // An amount of 90 with 30 in the magazine reads "90/30".
  text->SetText(std::to_string(w->BulletsAmount) + "/" + std::to_string(w->BulletsInMag));
}

// ---------------------------------------------------------------- crosshair

namespace {
// Climbs from the hit object to the root, checking the components at each level, so a hit on a
// child such as a limb counts as its owner. Types are matched by registered name, so renaming
// either type means changing these strings. Null gives false.
bool CarriesOpponent(rf::GameObject* o) {
  for (; o; o = o->parent())
    for (auto& c : o->components())
      if (c->type().name == "EnemyBehaviour" || c->type().name == "ZombieBehaviour") return true;
  return false;
}
void Enable(rf::Handle<rf::Image>& image, bool on) {
  if (rf::Image* i = image.Get()) i->SetEnabled(on);
}
}  // namespace

void PlayerCrosshair::Start() { _player = PlayerBehaviour::GetInstance(); }

void PlayerCrosshair::Update() {
  PlayerBehaviour* p = _player.Get();
  // Leaves both images as they were; on death the panel itself is hidden by the PlayerDied link.
  if (!p || !p->IsAlive) return;
  PlayerWeapon* w = p->CurrentWeaponBehaviour();
  // The weapon is tested before its scope settings are read, since the player may aim with none in
  // hand. A first-person scope switches both crosshairs off.
  bool none = (!showCrosshairWhileRunning && p->IsRunning) || p->IsUnarmedMode || p->IsThrowingGrenade ||
              p->IsDrivingVehicle || (p->IsAiming && w && w->ScopeSettings.IsFPS);
  if (none) {
    Enable(peacefulCrosshair, false);
    Enable(enemyCrosshair, false);
    return;
  }
  bool enemy = CarriesOpponent(p->FireHitObject.Get());
  // Exactly one of the two is on whenever a crosshair is wanted.
  Enable(enemyCrosshair, enemy);
  Enable(peacefulCrosshair, !enemy);
}

void PlayerCrosshair::Wire(bool on) {
  Link(Events::SceneLoaded, Bind<&PlayerCrosshair::Show>(this), on);
  Link(Events::GameResumed, Bind<&PlayerCrosshair::Show>(this), on);
  Link(Events::GamePaused, Bind<&PlayerCrosshair::Hide>(this), on);
  Link(Events::PlayerDied, Bind<&PlayerCrosshair::Hide>(this), on);
}


// ---------------------------------------------------------------- health

void PlayerHP::Wire(bool on) {
  Link(Events::SceneLoaded, Bind<&PlayerHP::Show>(this), on);
  Link(Events::GameResumed, Bind<&PlayerHP::Show>(this), on);
  Link(Events::GamePaused, Bind<&PlayerHP::Hide>(this), on);
  Link(Events::PlayerDied, Bind<&PlayerHP::Hide>(this), on);
  Link(Events::PlayerChangedHP, Bind<&PlayerHP::OnPlayerChangedHP>(this), on);
}


void PlayerHP::OnPlayerChangedHP() {
  PlayerBehaviour* p = PlayerBehaviour::GetInstance();
  rf::Image* bar = healthBar.Get();
  if (!p || !bar) return;
  // Fill runs from 0 to 1 and 100 hp is a full bar, so 75 hp fills 0.75 of it.
  bar->SetFillAmount(p->hp / 100.0f);
}

// ---------------------------------------------------------------- hit markers

void PlayerHitMarker::Start() { player = PlayerBehaviour::GetInstance(); }

void PlayerHitMarker::Wire(bool on) {
  Link(Events::SceneLoaded, Bind<&PlayerHitMarker::Show>(this), on);
  Link(Events::GameResumed, Bind<&PlayerHitMarker::Show>(this), on);
  Link(Events::GamePaused, Bind<&PlayerHitMarker::Hide>(this), on);
  Link(Events::PlayerDied, Bind<&PlayerHitMarker::Hide>(this), on);
  Link(Events::PlayerBulletHit, Bind<&PlayerHitMarker::OnPlayerBulletHit>(this), on);
  Link(Events::PlayerZombieHit, Bind<&PlayerHitMarker::OnPlayerZombieHit>(this), on);
}


void PlayerHitMarker::OnPlayerBulletHit(EnemyBullet* bullet) {
  if (!bullet) return;
  // The marker points at whoever fired, not at the bullet. If the shooter is already gone there is
  // no marker.
  if (rf::GameObject* master = bullet->MasterOfBullet.Get()) CreateMarker(master->transform().position());
}

void PlayerHitMarker::OnPlayerZombieHit(ZombieBehaviour* zombie) {
  if (zombie) CreateMarker(zombie->transform().position());
}

void PlayerHitMarker::CreateMarker(Vec3 worldPosition) {
  // Falls back to a fresh lookup when Start ran before the player existed or the cached one has
  // been destroyed.
  PlayerBehaviour* p = player.Get() ? player.Get() : PlayerBehaviour::GetInstance();
  if (!p || !hitMarkerTemplate) return;
  Vec3 local = p->transform().InverseTransformPoint(worldPosition);
  // In the player's own space 0 is straight ahead and positive is to the right; height plays no
  // part. A source directly to the right gives pi/2, which the factor below turns into -90 degrees
  // about the forward axis. The minus sign makes the marker swing clockwise for sources on the
  // right.
  float bearing = std::atan2(local.x, local.z);
  rf::GameObject* marker = hitMarkerTemplate.Instantiate(world(), gameObject());
  if (!marker) return;
  marker->transform().SetRotation(rf::math::AngleAxis(bearing * -57.29578f, rf::math::kForward));
  world().Destroy(marker, 1.0f);
}

// ---------------------------------------------------------------- head shots

void EnemyHeadshot::Wire(bool on) {
  // No event here hides this panel. It stays active, and the fade of its info element decides what
  // is seen.
  Link(Events::SceneLoaded, Bind<&EnemyHeadshot::Show>(this), on);
  Link(Events::EnemyHeadshot, Bind<&EnemyHeadshot::OnHeadshot>(this), on);
  Link(Events::ZombieHeadshot, Bind<&EnemyHeadshot::OnHeadshot>(this), on);
}


void EnemyHeadshot::OnStartShowing() {
  // Starts transparent, so showing the panel doesn't flash the notice before any head shot.
  if (Base* i = info.Get()) i->SetFade(0);
}

void EnemyHeadshot::OnHeadshot() {
  Base* i = info.Get();
  if (!i) return;
  // A second head shot during the notice restarts it: the running sequence is stopped first, or
  // two would drive the same fade.
  i->KillSequences(false);
  i->SetFade(0);
  // 0.3 s in, 1.5 s held and 0.3 s out, 2.1 s in all.
  i->Sequence({i->Fade(1, 0.3f).SetEase(rf::Ease::InSine), i->Delay(1.5f), i->Fade(0, 0.3f).SetEase(rf::Ease::InSine)});
}

void RegisterCombatHud() {
  RegisterPanel<PlayerBulletsCount>()
      .Field("bulletsCountText", &PlayerBulletsCount::bulletsCountText);
  RegisterPanel<PlayerCrosshair>()
      .Field("peacefulCrosshair", &PlayerCrosshair::peacefulCrosshair)
      .Field("enemyCrosshair", &PlayerCrosshair::enemyCrosshair)
      .Field("showCrosshairWhileRunning", &PlayerCrosshair::showCrosshairWhileRunning);
  RegisterPanel<PlayerHP>()
      .Field("healthBar", &PlayerHP::healthBar);
  RegisterPanel<PlayerHitMarker>()
      .Field("hitMarkerTemplate", &PlayerHitMarker::hitMarkerTemplate);
  RegisterPanel<EnemyHeadshot>()
      .Field("info", &EnemyHeadshot::info);
}

}  // namespace rimfire
