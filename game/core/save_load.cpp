/*
 * Passes four player settings to and from the engine's preference store, keeping no copy here, so
 * each getter asks the store again and brings its own fallback for an absent key.
 */
#include "game/core/save_load.h"

#include "engine/core/store.h"

namespace rimfire {

std::string SaveLoad::WeaponTag() { return rf::Prefs().GetString(WeaponTagKey, ""); }
void SaveLoad::SetWeaponTag(const std::string& tag) { rf::Prefs().SetString(WeaponTagKey, tag); }
float SaveLoad::TouchpadSensitivity() { return rf::Prefs().GetFloat(TouchpadSensitivityKey, 30); }
void SaveLoad::SetTouchpadSensitivity(float v) { rf::Prefs().SetFloat(TouchpadSensitivityKey, v); }
float SaveLoad::TouchpadAimingSensitivity() { return rf::Prefs().GetFloat(TouchpadAimingSensitivityKey, 14); }
void SaveLoad::SetTouchpadAimingSensitivity(float v) { rf::Prefs().SetFloat(TouchpadAimingSensitivityKey, v); }
// The flag is stored as an integer; an absent key reads as 0, hence off.
bool SaveLoad::IsAutoShoot() { return rf::Prefs().GetInt(IsAutoShootKey, 0) == 1; }
void SaveLoad::SetIsAutoShoot(bool on) { rf::Prefs().SetInt(IsAutoShootKey, on ? 1 : 0); }

}  // namespace rimfire
