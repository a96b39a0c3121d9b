// The weapon slots of the player: the starting weapon, changes staged by the change animation,
// putting the weapon away, dropping and picking up.
#include <utility>

#include "game/core/events.h"
#include "game/player/player_behaviour.h"
#include "game/player/weapon_pick_up.h"

namespace rimfire {

namespace {
rf::GameObject* ObjectOf(PlayerWeapon* w) { return w ? w->gameObject() : nullptr; }
}  // namespace

void PlayerBehaviour::InitializeWeapon() {
  auto& slots = weaponSettings.AllWeapons;
  for (auto& w : slots)
    if (auto* o = ObjectOf(w.Get())) o->SetActive(false);

  if (auto* start = ObjectOf(CurrentWeaponBehaviour())) {
    for (size_t i = 0; i < slots.size(); ++i) {
      auto* o = ObjectOf(slots[i].Get());
      if (o && o->tag == start->tag) {
        SetCurrentWeapon(int(i));
        return;
      }
    }
  }
  ChangeWeaponUtility(true);
}

void PlayerBehaviour::OnSwapWeaponRequested(int slot) {
  if (!IsAlive || IsReloading || IsThrowingGrenade || IsDrivingVehicle) return;
  auto& slots = weaponSettings.AllWeapons;
  if (slot < 0 || slot >= int(slots.size()) || !slots[size_t(slot)]) return;
  // A key pressed while the hands are busy is not lost: the last one is taken when they are free.
  if (IsChangingWeapon()) {
    _queuedSlot = slot;
    return;
  }
  SetCurrentWeapon(slot);
}

void PlayerBehaviour::SetCurrentWeapon(int slot) {
  auto& slots = weaponSettings.AllWeapons;
  if (slot < 0 || slot >= int(slots.size()) || !slots[size_t(slot)]) return;
  // The slot in hand again puts the weapon away; once more takes it out (the index is -1 then).
  if (slot == CurrentWeaponIndex) {
    ChangeWeaponUtility(true);
    return;
  }
  ChangeWeaponUtility(false);
  CurrentWeaponIndex = slot;
}

void PlayerBehaviour::SetCurrentWeaponUtiliy(int slot) {
  ChangeWeaponUtility(false);
  CurrentWeaponIndex = slot;
}

void PlayerBehaviour::ChangeWeaponUtility(bool hide) {
  if (IsAiming) DeactivateAiming();
  // A reload under way is abandoned: its rounds stay where they are and its end mark is ignored.
  if (IsReloading) {
    IsReloading = false;
    if (auto* weapon = CurrentWeaponBehaviour()) weapon->CancelReload();
  }
  sounds.PlaySound(sounds.ChangeWeaponSound);
  SetTrigger(animationsParameters.changeWeaponTrigger);
  _unequipPending = true;
  IsUnarmedMode = hide;
  SetInteger(animationsParameters.weaponInt, hide ? -1 : 0);
}

void PlayerBehaviour::UnequipEvent() {
  _unequipPending = false;
  // Whatever started aiming meanwhile, the old weapon leaves its scope pose before it goes.
  if (IsAiming) DeactivateAiming();
  if (auto* o = ObjectOf(CurrentWeaponBehaviour())) o->SetActive(false);
  if (IsUnarmedMode) {
    CurrentWeaponIndex = -1;
    SetCurrentWeaponBehaviour(nullptr);
    Events::PlayerHideWeapon.Call();
    return;
  }
  auto& slots = weaponSettings.AllWeapons;
  PlayerWeapon* next = CurrentWeaponIndex >= 0 && CurrentWeaponIndex < int(slots.size())
                           ? slots[size_t(CurrentWeaponIndex)].Get()
                           : nullptr;
  SetCurrentWeaponBehaviour(next);
  if (auto* o = ObjectOf(next)) o->SetActive(true);
  Events::PlayerShowWeapon.Call();
}

void PlayerBehaviour::FinishChangingWeapon() {
  IsSwapingWeapon = false;
  int queued = std::exchange(_queuedSlot, -1);
  if (queued >= 0) OnSwapWeaponRequested(queued);
}

bool PlayerBehaviour::CanPickUpWeapon() const {
  for (auto& w : weaponSettings.AllWeapons)
    if (!w) return true;
  return false;
}

void PlayerBehaviour::PickUpWeapon(PlayerWeapon* weapon) {
  auto& slots = weaponSettings.AllWeapons;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i]) continue;
    if (auto* pickUp = ObjectOf(weapon) ? ObjectOf(weapon)->GetComponent<WeaponPickUp>() : nullptr) pickUp->Taken();
    slots[i] = weapon;
    SetCurrentWeapon(int(i));
    Events::PlayerPickedUpWeapon.Call(weapon);
    return;
  }
}

void PlayerBehaviour::OnDropWeaponRequested(int slot) {
  // Not during a change either: the slot index already names the weapon to come.
  if (!IsAlive || IsUnarmedMode || IsDrivingVehicle || !WeaponInHand()) return;
  DropWeapon(slot);
}

void PlayerBehaviour::DropWeapon(int slot) {
  auto& slots = weaponSettings.AllWeapons;
  if (slot < 0 || slot >= int(slots.size())) return;
  PlayerWeapon* weapon = slots[size_t(slot)].Get();
  auto* object = ObjectOf(weapon);
  auto* pickUp = object ? object->GetComponent<WeaponPickUp>() : nullptr;
  if (!pickUp) return;

  if (IsAiming) DeactivateAiming();
  sounds.PlaySound(sounds.ChangeWeaponSound);
  // Dropping the weapon in hand goes straight to unarmed, without the change animation.
  if (slot == CurrentWeaponIndex || weapon == CurrentWeaponBehaviour()) {
    IsUnarmedMode = true;
    SetInteger(animationsParameters.weaponInt, -1);
    SetCurrentWeaponBehaviour(nullptr);
    CurrentWeaponIndex = -1;
  }
  // The reload animation finishes without this weapon; it must not lie locked in the world.
  weapon->CancelReload();
  object->SetActive(true);
  pickUp->DropWeapon();
  slots[size_t(slot)] = nullptr;
  Events::PlayerDropWeapon.Call(weapon);
}

}  // namespace rimfire
