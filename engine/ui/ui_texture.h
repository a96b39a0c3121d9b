#pragma once
// Textures the UI draws: images loaded from files (PNG and the other stb_image formats),
// textures made in code, and font atlases. Pixels stay on the CPU until the UI pass uploads them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rf {

class UiTexture {
 public:
  int width = 0, height = 0;
  /// 4 (RGBA) or 1 (coverage only: drawn as white with this alpha, as font atlases are).
  int channels = 4;
  /// Rows from the bottom up, so v = 0 is the bottom row.
  std::vector<uint8_t> pixels;
  /// Bumped when the pixels change; the UI pass re-uploads.
  uint32_t version = 1;

  // Owned by the UI pass.
  unsigned glId = 0;
  uint32_t uploadedVersion = 0;
};

namespace ui {
/// The texture for a path (loaded once and kept), or null with an error logged once.
/// Relative paths are tried as given and under assets/. Names beginning with "builtin:" are
/// made in code: "builtin:white", "builtin:circle" (a soft-edged disc), "builtin:ring", "builtin:rounded" (a
/// rounded square of 64 pixels with corners of 16, to slice with a border of 16).
UiTexture* GetTexture(std::string_view path);
/// Registers a texture made in code under a name (replacing any earlier one).
UiTexture* RegisterTexture(std::string name, int width, int height, std::vector<uint8_t> rgba);
/// Every texture loaded or made so far (the UI pass frees their GL copies at shutdown).
std::vector<UiTexture*> AllTextures();
/// Finds an asset file: as given, under assets/, under the source tree's assets/.
std::string ResolveAssetPath(std::string_view path);
}  // namespace ui

}  // namespace rf
