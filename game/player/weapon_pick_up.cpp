#include "game/player/weapon_pick_up.h"

#include <algorithm>

#include "engine/core/layers.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/anim/humanoid.h"
#include "engine/core/world.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"

namespace rimfire {

namespace {
constexpr float kDropDistance = 3;  // metres ahead of the player
constexpr float kWallGap = 0.3f;    // metres kept from a wall in the way
}  // namespace

void WeaponPickUp::Awake() {
  // In a hand the trigger is off; laid out in the level it waits for the player.
  if (auto* trigger = GetComponent<rf::Collider>()) {
    trigger->isTrigger = true;
    if (!gameObject()->GetComponentInParent<PlayerBehaviour>()) trigger->SetEnabled(true);
  }
  _playerWeapon = GetComponent<PlayerWeapon>();
}

void WeaponPickUp::RemapReferences(const rf::RefRemap& remap) {
  OnWeaponPickedUpEvent.Remap(remap);
  OnWeaponDroppedEvent.Remap(remap);
}

void WeaponPickUp::OnTriggerEnter(rf::Collider& other) {
  // A weapon in a hand keeps its trigger off; one in the world only answers a player.
  if (gameObject()->GetComponentInParent<PlayerBehaviour>() || rf::Time().time - _droppedAt < pickUpDelay) return;
  if (auto* player = other.gameObject()->GetComponent<PlayerBehaviour>()) PickUpWeapon(*player);
}

void WeaponPickUp::PickUpWeapon(PlayerBehaviour& player) {
  PlayerWeapon* weapon = _playerWeapon.Get();
  if (!weapon || !player.IsAlive) return;
  // Walking over the weapon already in hand tops up its spare rounds.
  if (PlayerWeapon* inHand = player.CurrentWeaponBehaviour();
      inHand && inHand != weapon && inHand->gameObject()->tag == gameObject()->tag) {
    inHand->BulletsAmount += weapon->BulletsAmount + weapon->BulletsInMag;
    Events::PlayerReloaded.Call();  // the ammunition text reads the new total
    world().Destroy(gameObject());
    return;
  }
  if (!player.CanPickUpWeapon()) return;
  player.PickUpWeapon(weapon);
  if (auto* trigger = GetComponent<rf::Collider>()) trigger->SetEnabled(false);
  rf::GameObject* bone = parentBone.Get();
  if (!bone) bone = player.gameObject()->Find(rf::humanoid::kWeaponSocket);
  gameObject()->SetParent(bone ? bone : player.gameObject(), false);
  transform().SetLocalPosition(localPosition);
  transform().SetLocalEulerAngles(localEulerAngles);
  weapon->UpdateParent();
  OnWeaponPickedUpEvent.Invoke();
}

void WeaponPickUp::DropWeapon() {
  auto* object = gameObject();
  auto& t = transform();
  if (auto* player = object->GetComponentInParent<PlayerBehaviour>()) {
    Vec3 from = t.position();
    // At the height of the bone it hangs on: it starts its fall from the hand.
    if (auto* bone = object->parent()) from.y = bone->transform().position().y;
    Vec3 forward = player->transform().forward();
    float ahead = kDropDistance;
    rf::LayerMask walls = rf::layers::kDefaultCastMask & ~rf::layers::Bit(player->gameObject()->layer());
    if (auto hit = rf::Physics::Raycast(from, forward, kDropDistance, walls, rf::QueryTriggerInteraction::Ignore))
      ahead = std::max(0.0f, hit->distance - kWallGap);
    t.SetPosition(from + forward * ahead);
  }
  object->Detach();
  // The first collider is the pick-up's trigger (the solid one is added behind it).
  if (auto* trigger = object->GetComponent<rf::Collider>()) trigger->SetEnabled(true);
  Fall();
  _droppedAt = rf::Time().time;
  OnWeaponDroppedEvent.Invoke();
}

void WeaponPickUp::Fall() {
  auto* object = gameObject();
  if (!_solid) {
    // A solid box a little inside the pick-up's trigger.
    auto* solid = object->AddComponent<rf::BoxCollider>();
    if (auto* trigger = object->GetComponent<rf::BoxCollider>(); trigger && trigger != solid) {
      solid->center = trigger->center;
      solid->size = {trigger->size.x * 0.6f, trigger->size.y * 0.6f, std::max(trigger->size.z - 0.1f, 0.05f)};
    }
    _solid = solid;
  }
  _solid->SetEnabled(true);
  if (!_body) {
    auto* body = object->AddComponent<rf::Rigidbody>();
    body->mass = mass;
    body->angularDrag = 0.5f;
    _body = body;
  }
  _body->SetEnabled(true);
  _body->SetKinematic(false);
}

void WeaponPickUp::Taken() {
  if (auto* body = _body.Get()) body->SetEnabled(false);
  if (auto* solid = _solid.Get()) solid->SetEnabled(false);
}

}  // namespace rimfire
