/*
 * Runs the state and input of buttons, toggles and sliders. Pointer and focus calls set flags in
 * Selectable, and ApplyTint turns them into one tint on the target graphic. Derived controls add
 * their own value on top: input passes an interactable check, the value is stored, visuals are
 * updated and then callbacks run. The WithoutNotify setters take the same path without the
 * callbacks.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace rf {

// Selectable: the state tint shared by every control.

void Selectable::Awake() {
  // A target that is already set is kept.
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

void Selectable::OnEnable() { ApplyTint(); }

void Selectable::OnDisable() {
  // Cleared so a control disabled in mid-press does not come back pressed or highlighted.
  _pressed = _hovered = _focused = false;
  ApplyTint();
}

void Selectable::RemapReferences(const RefRemap& remap) { remap(targetGraphic); }

bool Selectable::IsInteractable() const { return interactable && isActiveAndEnabled(); }

void Selectable::SetInteractable(bool value) {
  interactable = value;
  // Drops the press but keeps hover and focus, so re-enabling under the pointer highlights at
  // once.
  if (!value) _pressed = false;
  ApplyTint();
}

void Selectable::ApplyTint() {
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  // First match wins. A press dragged off the control falls through to highlighted, and returns to
  // pressed when the pointer comes back.
  if (!interactable) g->tint = colors.disabled;
  else if (_pressed && _hovered) g->tint = colors.pressed;
  else if (_hovered || _pressed || _focused) g->tint = colors.highlighted;
  else g->tint = colors.normal;
}

void Selectable::SetFocused(bool focused) {
  _focused = focused;
  ApplyTint();
}

void Selectable::OnPointerDown(const PointerEvent& e) {
  if (!IsInteractable()) return;
  _pressed = true;
  // Remembered so that the release, and a slider's drags, are taken from this pointer.
  _pressPointer = e.pointerId;
  ApplyTint();
}

void Selectable::OnPointerUp(const PointerEvent& e) {
  if (e.pointerId != _pressPointer) return;  // another finger let go
  _pressed = false;
  ApplyTint();
}

void Selectable::OnPointerEnter(const PointerEvent&) {
  // Recorded even when not interactable; ApplyTint still shows the disabled colour then.
  _hovered = true;
  ApplyTint();
}

void Selectable::OnPointerExit(const PointerEvent&) {
  _hovered = false;
  ApplyTint();
}

// Button.

void Button::OnPointerClick(const PointerEvent&) { Press(); }

void Button::Press() {
  // Clicks also come through here, so pointer and code share one check.
  if (!IsInteractable()) return;
  onClick.Invoke();
}

void Button::RemapReferences(const RefRemap& remap) {
  // The base call covers targetGraphic, which an override would otherwise miss.
  Selectable::RemapReferences(remap);
  onClick.Remap(remap);
}

// Toggle.

void Toggle::Start() { UpdateGraphic(); }

void Toggle::OnPointerClick(const PointerEvent&) {
  if (!IsInteractable()) return;
  SetIsOn(!isOn);
}

void Toggle::SetIsOn(bool value) {
  // Setting the same state runs no callbacks, which also stops a listener that sets it back to the
  // same value from looping.
  if (value == isOn) return;
  isOn = value;
  UpdateGraphic();
  onValueChanged.Invoke(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
  isOn = value;
  UpdateGraphic();
}

void Toggle::UpdateGraphic() {
  // Switches the graphic component itself, leaving its object active.
  if (Graphic* g = graphic.Get()) g->SetEnabled(isOn);
}

void Toggle::RemapReferences(const RefRemap& remap) {
  Selectable::RemapReferences(remap);
  remap(graphic);
  onValueChanged.Remap(remap);
}

// Slider.

void Slider::Start() { SetValueWithoutNotify(value); }

float Slider::Clean(float v) const {
  // Sorted because clamp needs lo <= hi, so a slider with min 10 and max 0 works too.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  // Avoids dividing by zero when the range is empty.
  if (maxValue == minValue) return 0;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValue(float v) {
  float clean = Clean(v);
  // Compared after cleaning: with whole numbers, dragging from 3 to 3.2 cleans to 3 and notifies
  // nobody.
  if (clean == value) return;
  value = clean;
  UpdateVisuals();
  onValueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float v) {
  value = Clean(v);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  float n = normalizedValue();
  if (RectTransform* f = fillRect.Get()) {
    // At n = 0.3 a reversed fill spans 0.7 to 1, a normal one 0 to 0.3. The other axis keeps its
    // anchors.
    f->anchorMin[axis] = reversed ? 1 - n : 0;
    f->anchorMax[axis] = reversed ? 1 : n;
  }
  if (RectTransform* h = handleRect.Get()) h->anchorMin[axis] = h->anchorMax[axis] = reversed ? 1 - n : n;
}

void Slider::OnPointerDown(const PointerEvent& e) {
  // The base call comes first, as it records the pointer that OnDrag checks.
  Selectable::OnPointerDown(e);
  if (IsInteractable()) UpdateFromPointer(e);
}

void Slider::OnDrag(const PointerEvent& e) {
  if (IsInteractable() && e.pointerId == _pressPointer) UpdateFromPointer(e);
}

void Slider::UpdateFromPointer(const PointerEvent& e) {
  RectTransform* area = nullptr;
  // The handle's parent is used because the handle itself moves with the value; the fill's parent
  // and then the slider's own rectangle are fallbacks.
  if (RectTransform* h = handleRect.Get()) area = h->parentRect();
  if (!area)
    if (RectTransform* f = fillRect.Get()) area = f->parentRect();
  if (!area) area = GetComponent<RectTransform>();
  if (!area) return;
  auto local = area->ScreenPointToLocalPoint(e.position);
  if (!local) return;
  Rect r = area->rect();
  int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  float extent = r.size()[axis];
  // A rectangle without length has no position to map, so the value stays.
  if (extent <= 0) return;
  float n = std::clamp(((*local)[axis] - r.min()[axis]) / extent, 0.0f, 1.0f);
  // Undoes the reversal in UpdateVisuals: pressing 30% from the left on a right-to-left slider
  // sets 0.7, which puts the handle back at 0.3.
  SetNormalizedValue(reversed ? 1 - n : n);
}

void Slider::RemapReferences(const RefRemap& remap) {
  Selectable::RemapReferences(remap);
  remap(fillRect);
  remap(handleRect);
  onValueChanged.Remap(remap);
}

}  // namespace rf
