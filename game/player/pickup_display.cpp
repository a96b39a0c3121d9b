/*
 * Holds two separate components. WeaponPickUpAdditional picks a weapon's look in Awake, then
 * changes it when the WeaponPickUp on the same object reports a pick-up or a drop, until OnDestroy
 * unsubscribes. PlayerAutoshoot checks the object under the player's aim on each update and raises
 * the shared fire request.
 */
#include "game/player/pickup_display.h"

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/core/save_load.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/player/weapon_pick_up.h"

namespace rimfire {

// ---------------------------------------------------------------- the lying weapon

void WeaponPickUpAdditional::Awake() {
  _animator = GetComponent<rf::Animator>();
  if (auto* pickUp = GetComponent<WeaponPickUp>()) {
    pickUp->OnWeaponPickedUpEvent.AddListener(this, &WeaponPickUpAdditional::OnWeaponPickedUp);
    pickUp->OnWeaponDroppedEvent.AddListener(this, &WeaponPickUpAdditional::OnWeaponDropped);
  }
  // Laid out in the level (not in a hand): on show from the start.
  if (!gameObject()->GetComponentInParent<PlayerBehaviour>()) {
    if (auto* a = _animator.Get()) a->SetEnabled(true);
    transform().SetLocalScale({2, 2, 2});
  } else if (auto* a = _animator.Get()) {
    // Only the animation is switched off here; a weapon that starts in a hand keeps the scale it
    // was given.
    a->SetEnabled(false);
  }
}

void WeaponPickUpAdditional::OnDestroy() {
  // The listeners point at this component, so they must not outlive it.
  if (auto* pickUp = GetComponent<WeaponPickUp>()) {
    pickUp->OnWeaponPickedUpEvent.RemoveListener(this, &WeaponPickUpAdditional::OnWeaponPickedUp);
    pickUp->OnWeaponDroppedEvent.RemoveListener(this, &WeaponPickUpAdditional::OnWeaponDropped);
  }
}

void WeaponPickUpAdditional::OnWeaponPickedUp() {
  // The animator goes off first; left running, it could pose the model again over the reset below.
  if (auto* a = _animator.Get()) a->SetEnabled(false);
  transform().SetLocalScale({1, 1, 1});
  // The display animation turned the model; in the hand it sits straight again.
  if (rf::GameObject* model = gameObject()->Find("Model")) {
    model->transform().SetLocalRotation(rf::math::kIdentity);
    model->transform().SetLocalPosition({0, 0, 0});
  }
}

// Scaled up and turning, a falling body would grow into walls and spin into the ground.
void WeaponPickUpAdditional::OnWeaponDropped() {
  // The scale needs no change: picking the weapon up already set it to 1.
  if (auto* a = _animator.Get()) a->SetEnabled(false);
}

// ---------------------------------------------------------------- auto-fire

void PlayerAutoshoot::Awake() {
  player = GetComponent<PlayerBehaviour>();
  // The stored setting replaces the value of isEnabled from the scene; with useSavedData off, that
  // value stands.
  if (useSavedData) isEnabled = SaveLoad::IsAutoShoot();
}

void PlayerAutoshoot::Update() {
  PlayerBehaviour* p = player.Get();
  if (!isEnabled || !p) return;
  rf::GameObject* hit = p->FireHitObject.Get();
  if (!hit) return;
  // The object hit may be a part deep in a body, so the search climbs to the root; the soldier
  // component is looked for only there.
  rf::GameObject* top = hit;
  while (top->parent()) top = top->parent();
  auto* soldier = top->GetComponent<EnemyBehaviour>();
  // Raised again on each update while the soldier lives, and no longer once it is dead.
  if (soldier && soldier->IsAlive()) Events::FireRequested.Call();
}

void WeaponPickUpAdditional::Register() {
  rf::RegisterComponent<WeaponPickUpAdditional>();
}

void PlayerAutoshoot::Register() {
  rf::RegisterComponent<PlayerAutoshoot>()
      .Field("isEnabled", &PlayerAutoshoot::isEnabled)
      .Field("useSavedData", &PlayerAutoshoot::useSavedData);
}

}  // namespace rimfire
