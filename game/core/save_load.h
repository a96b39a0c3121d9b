#pragma once
// The four user choices kept across runs, straight to the engine's key-value store.
#include <string>

namespace rimfire {

struct SaveLoad {
  static constexpr const char* WeaponTagKey = "Weapon";
  static constexpr const char* TouchpadSensitivityKey = "TouchS";
  static constexpr const char* TouchpadAimingSensitivityKey = "TouchAS";
  static constexpr const char* IsAutoShootKey = "AutoShot";

  /// Tag of the weapon chosen in the menu; "" when none was chosen.
  static std::string WeaponTag();
  static void SetWeaponTag(const std::string& tag);
  static float TouchpadSensitivity();  // default 30
  static void SetTouchpadSensitivity(float v);
  static float TouchpadAimingSensitivity();  // default 14
  static void SetTouchpadAimingSensitivity(float v);
  /// True only when the stored integer is exactly 1.
  static bool IsAutoShoot();
  static void SetIsAutoShoot(bool on);
};

}  // namespace rimfire
