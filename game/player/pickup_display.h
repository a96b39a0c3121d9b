#pragma once
// How a weapon lying in the level shows itself, and auto-fire at soldiers under the crosshair.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace rf {
class Animator;
}  // namespace rf

namespace rimfire {

class PlayerBehaviour;

/// A weapon laid out in the level shows at double size, turning and floating (the display
/// animation); in a hand it is its own size and still. A dropped weapon is a real object that
/// falls and lies on the ground at its own size, so it stays still too.
class WeaponPickUpAdditional : public rf::Component {
 public:
  static constexpr const char* kTypeName = "WeaponPickUpAdditional";

  void Awake() override;
  void OnDestroy() override;
  void OnWeaponPickedUp();
  void OnWeaponDropped();

  static void Register();

 private:
  rf::Handle<rf::Animator> _animator;
};

/// Fires while the crosshair rests on a living soldier, when the player has switched it on.
class PlayerAutoshoot : public rf::Component {
 public:
  static constexpr const char* kTypeName = "PlayerAutoshoot";
  bool isEnabled = true;
  /// Take `isEnabled` from the stored auto-fire setting when created.
  bool useSavedData = true;

  void Awake() override;
  void Update() override;

  static void Register();

 private:
  rf::Handle<PlayerBehaviour> player;
};

}  // namespace rimfire
