#pragma once
// A UI image: a sprite (a region of a texture) tinted by a colour, drawn whole, sliced (corners
// kept, middle stretched: panels and buttons) or filled part way (health bars, loading bars,
// radial cooldowns).
#include <string>

#include "engine/ui/graphic.h"

namespace rf {

/// A region of a texture; an empty texture name draws plain colour.
struct Sprite {
  std::string texture;
  /// Region in texture pixels from the bottom-left (x, y, width, height); width 0 is the whole.
  Vec4 region{0};
  /// Sliced images keep these edges (pixels: left, bottom, right, top) at their size in canvas
  /// units and stretch only the middle.
  Vec4 border{0};
  bool operator==(const Sprite&) const = default;
  explicit operator bool() const { return !texture.empty(); }
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
/// Where a fill starts: horizontal Left/Right, vertical Bottom/Top, radial Bottom/Right/Top/Left.
namespace fill_origin {
inline constexpr int kLeft = 0, kRight = 1;
inline constexpr int kBottom = 0, kTop = 1;
inline constexpr int kRadialBottom = 0, kRadialRight = 1, kRadialTop = 2, kRadialLeft = 3;
}  // namespace fill_origin

class Image : public Graphic {
 public:
  static constexpr const char* kTypeName = "Image";

  Sprite sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  /// 0..1 of the image shown when filled.
  float fillAmount = 1;
  int fillOrigin = 0;
  /// Radial fills sweep clockwise from their origin when set.
  bool fillClockwise = true;
  /// Simple and filled images keep the sprite's aspect, centred in the rectangle.
  bool preserveAspect = false;

  void SetFillAmount(float amount);
  void BuildMesh(UiMesh& out) override;
};

}  // namespace rf
