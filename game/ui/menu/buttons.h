#pragma once
// The menu's animated buttons. A button object carries a UI image (its hit area), an engine
// Button (so the gamepad can focus and press it; its onClick is the list the scene configures)
// and one of the variants below, which animates a separate visible image, `target`, on press,
// release and entrance.
#include "engine/ui/image.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/selectable.h"
#include "game/core/base.h"

namespace rimfire {

class BaseButton : public Base, public rf::IPointerDownHandler, public rf::IPointerUpHandler {
 public:
  /// The visible part the animations act on; never a pointer target.
  rf::Handle<rf::Image> target;
  /// The button's own image (its pointer-target flag is the button's interactable state).
  rf::Handle<rf::Image> image;

  void Awake() override { OnCreate(); }
  void OnDestroy() override;
  virtual void OnCreate();
  virtual void OnClick();
  void OnPointerDown(const rf::PointerEvent&) override {
    _pointerDown = true;
    AnimatePress();
  }
  void OnPointerUp(const rf::PointerEvent&) override {
    _pointerDown = false;
    AnimateUnpress();
  }

  bool IsInteractable() const;
  void SetIsInteractable(bool on);

  /// Entrance: after `delay` seconds the target fades in over `showTime` seconds.
  virtual void AnimateFadeShow(float delay, float showTime);
  /// Entrance: after `delay` seconds the target grows from nothing with an overshoot.
  virtual void AnimateScaleShow(float delay, float showTime);
  virtual void AnimatePress() = 0;
  virtual void AnimateUnpress() = 0;

 protected:
  rf::Image* Target() const { return target.Get(); }
  rf::Handle<rf::Button> _button;
  bool _pointerDown = false;
};

class ButtonScale : public BaseButton {
 public:
  static constexpr const char* kTypeName = "ButtonScale";
  void AnimatePress() override { ScaleTarget(0.8f); }
  void AnimateUnpress() override { ScaleTarget(1.0f); }

 private:
  void ScaleTarget(float to);
};

class ButtonColor : public BaseButton {
 public:
  static constexpr const char* kTypeName = "ButtonColor";
  Color pressedColor{0.7f, 0.7f, 0.7f, 1};
  Color normalColor{1, 1, 1, 1};
  void OnCreate() override;
  void AnimatePress() override { TweenColor(pressedColor); }
  void AnimateUnpress() override { TweenColor(normalColor); }

 private:
  void TweenColor(Color to);
};

class ButtonImage : public BaseButton {
 public:
  static constexpr const char* kTypeName = "ButtonImage";
  rf::Sprite normalImage;
  rf::Sprite pressedImage;
  void OnCreate() override;
  void AnimatePress() override;
  void AnimateUnpress() override;
};

void RegisterButtons();

}  // namespace rimfire
