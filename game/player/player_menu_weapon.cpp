/*
 * Compares the saved weapon tag with the tags of the player's slots and hands the first match to
 * SetCurrentWeapon.
 */
#include "game/player/player_menu_weapon.h"

#include "game/core/save_load.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

void SelectMenuWeaponUtil::SelectMenuWeapon() {
  if (!_player) return;
  std::string tag = SaveLoad::WeaponTag();
  if (tag.empty()) return;
  auto& slots = _player->weaponSettings.AllWeapons;
  for (size_t i = 0; i < slots.size(); ++i) {
    PlayerWeapon* w = slots[i].Get();
    if (!w || !w->gameObject() || w->gameObject()->tag != tag) continue;
    // SetCurrentWeapon treats the slot already in hand as a request to put the weapon away, hence
    // the check.
    if (w != _player->CurrentWeaponBehaviour()) _player->SetCurrentWeapon(int(i));
    return;
  }
}

void PlayerMenuWeapon::Start() {
  auto* player = GetComponent<PlayerBehaviour>();
  SelectMenuWeaponUtil(player ? player : PlayerBehaviour::GetInstance()).SelectMenuWeapon();
}

}  // namespace rimfire
