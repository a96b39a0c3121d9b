#pragma once
// A screen-space canvas: the root of a UI hierarchy, scaled from a reference resolution so a
// layout made for 1920 x 1080 fits any screen. Several canvases draw in sort order (higher on
// top); the root object's Transform is driven so that world space is screen pixels.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rf {

class RectTransform;

class Canvas : public Component {
 public:
  static constexpr const char* kTypeName = "Canvas";

  /// Canvas units across the screen at scale 1.
  Vec2 referenceResolution{1920, 1080};
  /// 0 scales with the screen width, 1 with the height, values between blend the two
  /// (logarithmically, so 0.5 keeps the area ratio fair).
  float matchWidthOrHeight = 0;
  /// False keeps one canvas unit per `constantScale` pixels whatever the screen size.
  bool scaleWithScreenSize = true;
  float constantScale = 1;
  /// Higher sort orders draw over and take pointers before lower ones.
  int sortOrder = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// Pixels per canvas unit for the current screen size.
  float scaleFactor() const;
  /// The canvas's size in canvas units.
  Vec2 size() const;
  /// The screen size the canvas lays out for (the input state's screen size, in pixels).
  Vec2 screenSize() const;
  RectTransform* rectTransform() const { return _rect; }

  /// Drives the root Transform and rectangle from the screen size.
  void Refresh();

  /// Scale for `screen` pixels against `reference` units, blending width and height by `match`.
  static float ScaleFor(Vec2 screen, Vec2 reference, float match);

 private:
  RectTransform* _rect = nullptr;
};

}  // namespace rf
