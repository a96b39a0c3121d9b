#pragma once
// A weapon lying in the level is the weapon itself: the same object carries the PlayerWeapon,
// a trigger collider and this component. Here: putting a dropped weapon back into the world.
#include "engine/core/component.h"

namespace rimfire {

class WeaponPickUp : public rf::Component {
 public:
  static constexpr const char* kTypeName = "WeaponPickUp";

  /// Lays the weapon 3 m ahead of the player that carries it, at hand height, as a top-level
  /// object with its trigger on again. The object must be active.
  void DropWeapon();

  static void Register();
};

}  // namespace rimfire
