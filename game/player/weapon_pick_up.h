#pragma once
// A weapon lying in the level is the weapon itself: the same object carries the PlayerWeapon,
// a trigger collider and this component. Here: putting a dropped weapon back into the world,
// where it falls and comes to rest as a physics body, and taking it back into the hands.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/ui_event.h"

namespace rf {
class BoxCollider;
class Rigidbody;
}  // namespace rf

namespace rimfire {

class PlayerBehaviour;
class PlayerWeapon;

class WeaponPickUp : public rf::Component {
 public:
  static constexpr const char* kTypeName = "WeaponPickUp";

  /// The bone the weapon rides on once taken; none: the taker's weapon socket.
  rf::Handle<rf::GameObject> parentBone;
  /// The weapon's pose on that bone (the pose the player's own weapons hold in the hand).
  rf::Vec3 localPosition{0};
  rf::Vec3 localEulerAngles{45.97f, 132.29f, 120.7f};
  /// Called after the weapon is taken, and after it is dropped (this object's own lists).
  rf::UiEvent<> OnWeaponPickedUpEvent;
  rf::UiEvent<> OnWeaponDroppedEvent;

  /// Kilograms of the dropped weapon's body.
  float mass = 3;
  /// Seconds after a drop before the weapon can be taken again, so that a weapon bouncing back
  /// off a wall does not jump straight back into the hand that let it go.
  float pickUpDelay = 1;

  void Awake() override;
  void OnTriggerEnter(rf::Collider& other) override;
  void RemapReferences(const rf::RefRemap& remap) override;
  /// Into a free slot of `player` and into its hands; nothing when every slot is full. The same
  /// weapon as the one in hand gives its rounds to that one instead, and is gone.
  void PickUpWeapon(PlayerBehaviour& player);

  /// Lays the weapon 3 m ahead of the player that carries it (short of a wall in the way), at
  /// hand height, as a top-level object with its trigger on again; from there it falls to the
  /// ground. The object must be active.
  void DropWeapon();
  /// The weapon is back in a hand: its physics body goes, so it moves with the hand.
  void Taken();

  static void Register();

 private:
  void Fall();
  rf::Handle<PlayerWeapon> _playerWeapon;
  float _droppedAt = -1e9f;

  rf::Handle<rf::Rigidbody> _body;
  rf::Handle<rf::BoxCollider> _solid;
};

}  // namespace rimfire
