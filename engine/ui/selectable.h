#pragma once
// Controls: buttons, toggles and sliders. Each tints a target graphic by its state (normal,
// highlighted under the mouse, pressed, not interactable) and reports changes through callback
// lists configurable in scene files.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_event.h"

namespace rf {

class RectTransform;

/// Whether a control takes the gamepad focus (ui_navigation.h).
enum class Navigation { Automatic, None };

struct ColorBlock {
  Color normal{1, 1, 1, 1};
  Color highlighted{0.96f, 0.96f, 0.96f, 1};
  Color pressed{0.78f, 0.78f, 0.78f, 1};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
  bool operator==(const ColorBlock&) const = default;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  bool interactable = true;
  /// The graphic tinted by the control's state (defaults to the graphic on the same object).
  Handle<Graphic> targetGraphic;
  ColorBlock colors;
  /// None keeps the control out of gamepad navigation.
  Navigation navigation = Navigation::Automatic;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void RemapReferences(const RefRemap& remap) override;

  /// Interactable and active.
  bool IsInteractable() const;
  void SetInteractable(bool value);
  bool isPressed() const { return _pressed; }
  bool isHighlighted() const { return _hovered || _focused; }
  /// The gamepad focus (set by the navigation): tinted as highlighted.
  bool isFocused() const { return _focused; }
  void SetFocused(bool focused);

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerExit(const PointerEvent& e) override;

 protected:
  void ApplyTint();
  bool _pressed = false;
  bool _hovered = false;
  bool _focused = false;
  int _pressPointer = 0;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  static constexpr const char* kTypeName = "Button";
  UiEvent<> onClick;

  void OnPointerClick(const PointerEvent& e) override;
  void RemapReferences(const RefRemap& remap) override;
  /// Clicks the button from code (nothing when it is not interactable).
  void Press();
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  static constexpr const char* kTypeName = "Toggle";
  bool isOn = false;
  /// Shown while on (the check mark).
  Handle<Graphic> graphic;
  UiEvent<bool> onValueChanged;

  void Start() override;
  void OnPointerClick(const PointerEvent& e) override;
  void RemapReferences(const RefRemap& remap) override;
  /// Sets the state; the callbacks run when it changes.
  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value);

 private:
  void UpdateGraphic();
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public IDragHandler {
 public:
  static constexpr const char* kTypeName = "Slider";
  float minValue = 0;
  float maxValue = 1;
  /// Read with value(); set with SetValue (this field is what scene files write).
  float value = 0;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  /// Stretched from the start to the value (its anchors are driven).
  Handle<RectTransform> fillRect;
  /// Placed at the value (its anchors are driven); its parent is the area a drag maps onto.
  Handle<RectTransform> handleRect;
  UiEvent<float> onValueChanged;

  void Start() override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void RemapReferences(const RefRemap& remap) override;

  float GetValue() const { return value; }
  /// Clamps (and rounds for whole numbers); the callbacks run when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  /// 0..1 between min and max.
  float normalizedValue() const;
  void SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * n); }

 private:
  float Clean(float v) const;
  void UpdateVisuals();
  void UpdateFromPointer(const PointerEvent& e);
};

}  // namespace rf
