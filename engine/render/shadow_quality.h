#pragma once
// How much the sun's shadows may cost, whatever the lights ask for: the largest shadow map and
// how soft shadows are filtered. A light still chooses hard or soft shadows and its
// resolution; the quality caps both. Phones start low, desktops high; the settings screen
// offers the four levels by name.
#include <optional>
#include <string_view>

namespace rf {

enum class ShadowQuality { Off, Low, Medium, High };

struct ShadowSettings {
  bool enabled = true;
  int maxResolution = 2048;  // texels per side of the shadow map at most (256..4096)
  /// Depth comparisons per pixel for soft shadows: 1 (the sampler's 2 x 2 texel filter), 2 (two
  /// of those half a texel apart on a diagonal, edges about two texels wide) or 4 (a 3 x 3 texel
  /// footprint, as soft across both diagonals). Hard shadows always take 1.
  int softTaps = 2;
};

/// What a level allows: Off none; Low 1024 texels, one tap; Medium 2048, one tap; High 2048,
/// two taps.
ShadowSettings ShadowSettingsOf(ShadowQuality quality);
/// The level a fresh install starts with: Low on phones and in browsers, High on desktops.
ShadowQuality DefaultShadowQuality();
/// "Off", "Low", "Medium", "High" (settings files and menus).
const char* ShadowQualityName(ShadowQuality quality);
/// The level of a name as ShadowQualityName writes it; empty for anything else.
std::optional<ShadowQuality> ParseShadowQuality(std::string_view name);

}  // namespace rf
