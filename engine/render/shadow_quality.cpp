/*
 * Turns a quality level into shadow limits and into a name that parses back to the same level, and
 * picks the starting level at compile time from the target platform.
 */
#include "engine/render/shadow_quality.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace rf {

ShadowSettings ShadowSettingsOf(ShadowQuality q) {
  switch (q) {
    case ShadowQuality::Off:
      return {.enabled = false, .maxResolution = 256, .softTaps = 1};
    case ShadowQuality::Low:
      return {.enabled = true, .maxResolution = 1024, .softTaps = 1};
    case ShadowQuality::Medium:
      return {.enabled = true, .maxResolution = 2048, .softTaps = 1};
    case ShadowQuality::High:
      // High shares the return below with a value outside the four enumerators.
      break;
  }
  return {.enabled = true, .maxResolution = 2048, .softTaps = 2};
}

ShadowQuality DefaultShadowQuality() {
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__) || (defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE)
  return ShadowQuality::Low;
#else
  return ShadowQuality::High;
#endif
}

namespace {
// Indexed by enumerator value, so the order must follow ShadowQuality; ParseShadowQuality's bound
// of 4 must match the length.
constexpr const char* kNames[] = {"Off", "Low", "Medium", "High"};
}

const char* ShadowQualityName(ShadowQuality q) { return kNames[int(q)]; }

// Case matters: "low" gives nullopt.
std::optional<ShadowQuality> ParseShadowQuality(std::string_view name) {
  for (int i = 0; i < 4; ++i)
    if (name == kNames[i]) return ShadowQuality(i);
  return std::nullopt;
}

}  // namespace rf
