#pragma once
// The player's desktop settings next to the four touch-era ones of SaveLoad: volumes, mouse,
// graphics, fullscreen and the rebound keys. All kept in the settings store under their own keys,
// written at once when changed and applied to the running game by Apply.
#include <map>
#include <string>

#include "engine/core/input.h"
#include "engine/render/shadow_quality.h"

namespace rf {
class World;
}

namespace rimfire {

class DesktopInput;

/// The actions a player can put on other keys ("Jump", ...), in the order the settings list them.
inline constexpr const char* kRebindableActions[] = {"Run",     "Jump",  "Crouch", "Reload",
                                                     "Grenade", "Wheel", "Drop",   "Vehicle"};

struct GameSettings {
  float masterVolume = 0.8f;   // 0..1, everything
  float effectsVolume = 1.0f;  // 0..1, the world's sounds (not the menu's clicks)
  float mouseSensitivity = 4;  // 0.5..12, the desktop look speed
  bool invertY = false;
  bool fullscreen = false;
  rf::ShadowQuality quality = rf::DefaultShadowQuality();
  /// Action name -> key; an action not in the map keeps its default key.
  std::map<std::string, rf::Key> keys;

  /// What is stored, with the defaults above for anything missing or out of range.
  static GameSettings Load();
  void Save() const;
  /// Volume, graphics and fullscreen take effect at once; the mouse and the keys through
  /// ApplyTo on the level's desktop input (done when it is created, and here when it exists).
  void Apply(rf::World& world, bool window = true) const;
  void ApplyTo(DesktopInput& input) const;
  /// The key of an action after rebinding.
  rf::Key KeyFor(const std::string& action, rf::Key fallback) const;
};

}  // namespace rimfire
