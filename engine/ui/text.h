#pragma once
// A UI text: a string drawn in a TrueType font with a size, colour, alignment and wrapping,
// optionally shrunk to fit its rectangle.
#include <string>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace rf {

class Text : public Graphic {
 public:
  static constexpr const char* kTypeName = "Text";

  Text() { raycastTarget = false; }  // labels let pointers through to what they sit on

  std::string text;
  /// Font file; empty is the game's default (DejaVu Sans). "bold" picks DejaVu Sans Bold.
  std::string font;
  /// Canvas units.
  int fontSize = 32;
  TextAnchor alignment = TextAnchor::UpperLeft;
  /// Breaks lines at spaces to fit the width; otherwise lines run on.
  bool wrap = true;
  float lineSpacing = 1;
  /// Shrinks the size (down to minSize) until the text fits its rectangle; grows to maxSize.
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 60;
  /// A drop shadow under the letters (alpha 0: none), offset in canvas units; HUD texts over a
  /// bright sky stay readable with one.
  Color shadowColor{0, 0, 0, 0};
  Vec2 shadowOffset{2, -2};

  void SetText(std::string value) { text = std::move(value); }
  /// The size used for drawing after best fit, in canvas units.
  int EffectiveSize(float pixelsPerUnit);
  /// The layout in canvas units from the rectangle's lower-left corner.
  TextLayout Layout(float pixelsPerUnit);
  void BuildMesh(UiMesh& out) override;

 private:
  // The last layout, reused while nothing it depends on changes (texts rarely change per frame).
  struct Cache {
    std::string text, font;
    int fontSize = 0, minSize = 0, maxSize = 0, size = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = false, bestFit = false;
    float lineSpacing = 0, ppu = 0;
    Vec2 area{-1};
    TextLayout layout;
    FontAtlas* atlas = nullptr;
  };
  Cache _cache;
  const Cache* Cached(float pixelsPerUnit);
};

}  // namespace rf
