#pragma once
// Takes up the weapon chosen in the menu when the level starts.
#include "engine/core/component.h"

namespace rimfire {

class PlayerBehaviour;

class SelectMenuWeaponUtil {
 public:
  explicit SelectMenuWeaponUtil(PlayerBehaviour* player) : _player(player) {}
  /// Changes to the first slot holding the stored menu weapon, unless it is in hand already.
  void SelectMenuWeapon();

 private:
  PlayerBehaviour* _player;
};

/// On the player's object: selects the menu weapon once, on the first frame.
class PlayerMenuWeapon : public rf::Component {
 public:
  static constexpr const char* kTypeName = "PlayerMenuWeapon";
  void Start() override;
  static void Register();
};

}  // namespace rimfire
