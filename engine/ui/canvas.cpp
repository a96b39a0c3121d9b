/*
 * Fits a UI root to the screen by turning the input state's screen size into a scale factor and
 * writing it, with a matching size and position, to the object's rectangle and Transform. Awake
 * finds or adds the rectangle that Refresh later fills. Only a canvas without a parent registers
 * with the UiSystem.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/input.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace rf {

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match) {
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float m = std::clamp(match, 0.0f, 1.0f);
  float logW = std::log2(screen.x / reference.x);
  float logH = std::log2(screen.y / reference.y);
  // Reference 1920 x 1080 on a 3840 x 1080 screen gives logs 1 and 0, so match 0.5 yields 2^0.5,
  // about 1.41.
  return std::exp2(logW + (logH - logW) * m);
}

void Canvas::Awake() {
  if (gameObject()->layer() == layers::kDefault) gameObject()->SetLayer(layers::kUI);
  _rect = GetComponent<RectTransform>();
  if (!_rect) _rect = gameObject()->AddComponent<RectTransform>();
  if (!gameObject()->parent()) {
    _rect->_drivingCanvas = this;
    return;
  }
  log::Warning("Canvas " + gameObject()->name + ": only root canvases draw; this one is laid out as a plain rectangle");
}

void Canvas::OnEnable() {
  if (!gameObject()->parent()) UiSystem::Of(world()).Register(this);
}
void Canvas::OnDisable() {
  if (auto* ui = world().GetSystem<UiSystem>()) ui->Unregister(this);
}
void Canvas::OnDestroy() {
  if (_rect && _rect->_drivingCanvas == this) _rect->_drivingCanvas = nullptr;
}

Vec2 Canvas::screenSize() const { return Input().screenSize; }

float Canvas::scaleFactor() const {
  // A zero or negative constant falls back to 1, because size() and Refresh divide by the result.
  if (!scaleWithScreenSize) return constantScale > 0 ? constantScale : 1;
  return ScaleFor(screenSize(), referenceResolution, matchWidthOrHeight);
}

Vec2 Canvas::size() const { return screenSize() / scaleFactor(); }

void Canvas::Refresh() {
  if (!_rect) return;
  float s = scaleFactor();
  Vec2 sz = screenSize() / s;
  _rect->anchorMin = _rect->anchorMax = Vec2(0);
  _rect->pivot = Vec2(0.5f);
  _rect->sizeDelta = sz;
  _rect->anchoredPosition = screenSize() * 0.5f;
  Transform& t = transform();
  Vec3 want(screenSize() * 0.5f, 0);
  // Values are compared first, so an unchanged screen leaves the Transform unwritten.
  if (t.localPosition() != want) t.SetLocalPosition(want);
  if (t.localScale() != Vec3(s, s, 1)) t.SetLocalScale(Vec3(s, s, 1));
  if (t.localRotation() != math::kIdentity) t.SetLocalRotation(math::kIdentity);
}

}  // namespace rf
