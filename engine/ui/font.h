#pragma once
// TrueType fonts baked into coverage atlases with stb_truetype, one atlas per pixel size, and
// the text layout (lines, wrapping, alignment) that texts draw with.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_texture.h"

namespace rf {

struct Glyph {
  Vec2 atlasMin{0}, atlasMax{0};  // atlas pixels, v up
  Vec2 offsetMin{0}, offsetMax{0};  // quad corners from the pen on the baseline, y up
  float advance = 0;
};

/// The glyphs of one font at one pixel size.
struct FontAtlas {
  int pixelSize = 0;
  float ascent = 0, descent = 0, lineGap = 0;  // pixels; descent is negative
  UiTexture texture;
  std::vector<Glyph> glyphs;
  std::unordered_map<uint32_t, uint32_t> index;  // code point -> glyph
  /// The glyph for a code point (a question mark for code points the atlas lacks).
  const Glyph& Get(uint32_t codePoint) const;
  float lineHeight() const { return ascent - descent + lineGap; }
};

class Font {
 public:
  ~Font();
  /// The font at a path (cached; relative paths are found under assets/), or null with an
  /// error logged. An empty path gives the game's default font.
  static Font* Get(std::string_view path);
  /// The atlas at a pixel size (baked on first use; sizes are clamped to 4..200).
  FontAtlas& Atlas(int pixelSize);

 private:
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> _impl;
  std::vector<std::unique_ptr<FontAtlas>> _atlases;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct TextLayoutSettings {
  Vec2 area{0};  // width and height of the box in layout pixels
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;         // break lines at spaces to fit the width
  float lineSpacing = 1;    // multiple of the font's line height
};

struct PlacedGlyph {
  Vec2 min, max;        // layout pixels from the box's lower-left corner
  Vec2 uvMin, uvMax;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  std::vector<std::string> lines;
  float width = 0, height = 0;  // extent of the laid-out text
};

/// Lays out UTF-8 text in a box (pixels of the atlas's size).
TextLayout LayoutText(const FontAtlas& atlas, std::string_view text, const TextLayoutSettings& settings);
/// Decodes UTF-8 into code points (bad bytes read as U+FFFD).
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace rf
