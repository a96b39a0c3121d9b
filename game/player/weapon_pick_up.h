#pragma once
// A weapon lying in the level is the weapon itself: the same object carries the PlayerWeapon,
// a trigger collider and this component. Here: putting a dropped weapon back into the world,
// where it falls and comes to rest as a physics body, and taking it back into the hands.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace rf {
class BoxCollider;
class Rigidbody;
}  // namespace rf

namespace rimfire {

class WeaponPickUp : public rf::Component {
 public:
  static constexpr const char* kTypeName = "WeaponPickUp";

  /// Kilograms of the dropped weapon's body.
  float mass = 3;

  /// Lays the weapon 3 m ahead of the player that carries it (short of a wall in the way), at
  /// hand height, as a top-level object with its trigger on again; from there it falls to the
  /// ground. The object must be active.
  void DropWeapon();
  /// The weapon is back in a hand: its physics body goes, so it moves with the hand.
  void Taken();

  static void Register();

 private:
  void Fall();

  rf::Handle<rf::Rigidbody> _body;
  rf::Handle<rf::BoxCollider> _solid;
};

}  // namespace rimfire
