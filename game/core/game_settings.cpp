/*
 * Carries the player's settings between the preference store, this struct and the running systems.
 * Load starts from the struct's defaults and replaces what the store can supply; Save writes the
 * values back under the same names. Apply pushes them to audio, renderer, window and each desktop
 * input, which also calls ApplyTo itself when it wakes.
 */
#include "game/core/game_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/audio/audio_system.h"
#include "engine/core/store.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/core/desktop_input.h"

namespace rimfire {
namespace {
// These names are the stored format: renaming one makes Load miss values already saved.
constexpr const char* kMasterVolume = "MasterVolume";
constexpr const char* kEffectsVolume = "EffectsVolume";
constexpr const char* kMouseSensitivity = "MouseSensitivity";
constexpr const char* kInvertY = "InvertY";
constexpr const char* kFullscreen = "Fullscreen";
constexpr const char* kQuality = "GraphicsQuality";
std::string KeyEntry(const std::string& action) { return "Key." + action; }

// Out-of-range values go to the nearest limit, while NaN and infinity take the fallback, since
// clamp would let NaN through. For mouse sensitivity a stored 20 becomes 12 and NaN becomes 4.
float Clamped(float v, float lo, float hi, float fallback) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
}  // namespace

GameSettings GameSettings::Load() {
  GameSettings s;
  auto& p = rf::Prefs();
  s.masterVolume = Clamped(p.GetFloat(kMasterVolume, s.masterVolume), 0, 1, s.masterVolume);
  s.effectsVolume = Clamped(p.GetFloat(kEffectsVolume, s.effectsVolume), 0, 1, s.effectsVolume);
  s.mouseSensitivity = Clamped(p.GetFloat(kMouseSensitivity, s.mouseSensitivity), 0.5f, 12, s.mouseSensitivity);
  // Only a stored 1 means true; any other number reads as false.
  s.invertY = p.GetInt(kInvertY, 0) == 1;
  s.fullscreen = p.GetInt(kFullscreen, 0) == 1;
  if (auto q = rf::ParseShadowQuality(p.GetString(kQuality, ""))) s.quality = *q;
  // A name that gives no key leaves the action out of the map, so KeyFor later returns the
  // caller's fallback.
  for (const char* action : kRebindableActions)
    if (auto k = rf::KeyFromName(p.GetString(KeyEntry(action), ""))) s.keys[action] = *k;
  return s;
}

void GameSettings::Save() const {
  auto& p = rf::Prefs();
  p.SetFloat(kMasterVolume, masterVolume);
  p.SetFloat(kEffectsVolume, effectsVolume);
  p.SetFloat(kMouseSensitivity, mouseSensitivity);
  p.SetInt(kInvertY, invertY ? 1 : 0);
  p.SetInt(kFullscreen, fullscreen ? 1 : 0);
  p.SetString(kQuality, rf::ShadowQualityName(quality));
  // Writes just the actions in the map; an entry stored earlier for an absent action stays in the
  // store.
  for (auto& [action, key] : keys) p.SetString(KeyEntry(action), std::string(rf::KeyName(key)));
}

rf::Key GameSettings::KeyFor(const std::string& action, rf::Key fallback) const {
  auto it = keys.find(action);
  return it == keys.end() ? fallback : it->second;
}

// Targets that do not exist at the moment are skipped. Passing false for window leaves the
// fullscreen state alone.
void GameSettings::Apply(rf::World& world, bool window) const {
  // The two volumes multiply: 0.8 master and 0.5 effects give 0.4.
  if (auto* audio = world.GetSystem<rf::AudioSystem>()) audio->SetVolume(masterVolume * effectsVolume);
  if (rf::Renderer* r = rf::Renderer::Current()) r->SetShadowQuality(quality);
  if (rf::App* app = rf::App::Current(); app && window) app->SetFullscreen(fullscreen);
  for (DesktopInput* d : world.FindComponents<DesktopInput>()) ApplyTo(*d);
}

// The fallback is the input's current key, so an action missing from the map keeps whatever was
// set last, not necessarily the scene's default. The action names must match kRebindableActions,
// or a stored rebinding is never found.
void GameSettings::ApplyTo(DesktopInput& d) const {
  d.mouseSensitivity = mouseSensitivity;
  d.invertY = invertY;
  d.runKeyCode = KeyFor("Run", d.runKeyCode);
  d.jumpKeyCode = KeyFor("Jump", d.jumpKeyCode);
  d.crouchKeyCode = KeyFor("Crouch", d.crouchKeyCode);
  d.reloadKeyCode = KeyFor("Reload", d.reloadKeyCode);
  d.grenadeKeyCode = KeyFor("Grenade", d.grenadeKeyCode);
  d.chooseWeaponKeyCode = KeyFor("Wheel", d.chooseWeaponKeyCode);
  d.dropWeaponKeyCode = KeyFor("Drop", d.dropWeaponKeyCode);
  d.useVehicleKeyCode = KeyFor("Vehicle", d.useVehicleKeyCode);
}

}  // namespace rimfire
