#pragma once
// The rectangle of a UI object: anchors in the parent's rectangle, a pivot, a size and an
// anchored position. Its placement on screen also uses the object's Transform (local scale and
// rotation), so a canvas's world space is screen pixels with the origin at the bottom-left.
#include <array>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rf {

class Canvas;

/// An axis-aligned rectangle: x, y is its lower-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  /// Edges included.
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  static constexpr const char* kTypeName = "RectTransform";

  // Tuning, in canvas units (the canvas's reference resolution) and fractions of the parent.
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 sizeDelta{100, 100};
  /// Offset of the pivot from the anchor reference point. Prefer the accessors: a direct move of
  /// the Transform's local position is folded back into this field on the next refresh.
  Vec2 anchoredPosition{0};

  void Awake() override;

  /// The anchored position, brought up to date with direct moves of the transform.
  Vec2 GetAnchoredPosition();
  void SetAnchoredPosition(Vec2 p);
  void SetAnchoredPositionX(float x) { SetAnchoredPosition({x, GetAnchoredPosition().y}); }
  void SetAnchoredPositionY(float y) { SetAnchoredPosition({GetAnchoredPosition().x, y}); }
  /// Sets the size delta so that the rectangle has this size in canvas units.
  void SetSize(Vec2 size);
  /// Stretches the rectangle over the whole parent (anchors 0..1, no size delta, no offset).
  void Stretch();

  /// The rectangle in its own local space (canvas units; the origin is the pivot).
  Rect rect() const;
  /// Width and height in canvas units.
  Vec2 size() const;
  float width() const { return size().x; }
  float height() const { return size().y; }

  /// Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec3, 4> GetWorldCorners();
  /// A screen point (pixels, origin bottom-left) in this rectangle's local space (canvas units
  /// relative to the pivot); none when the rectangle is seen edge-on. `refresh` false skips
  /// bringing the layout up to date (the event system has just laid everything out).
  std::optional<Vec2> ScreenPointToLocalPoint(Vec2 screenPoint, bool refresh = true);
  /// True when the screen point falls inside the rectangle (edges included).
  bool ContainsScreenPoint(Vec2 screenPoint, bool refresh = true);

  /// The nearest ancestor's rectangle, or null under a non-UI parent.
  RectTransform* parentRect() const;
  /// The root canvas this rectangle belongs to, or null.
  Canvas* canvas() const;

  /// Writes the Transform's local position from the anchored position (or folds a direct move
  /// of the Transform back into it). The layout pass runs this top-down every frame; queries
  /// run it along the ancestor chain first.
  void Refresh();
  /// Refresh of every ancestor from the top, then of this rectangle.
  void RefreshChain();

 private:
  friend class Canvas;
  Vec2 AnchorReference() const;

  Canvas* _drivingCanvas = nullptr;  // set on a canvas's own rectangle
  Vec2 _writtenLocal{0};
  bool _synced = false;
};

}  // namespace rf
