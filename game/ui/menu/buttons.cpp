/*
 * Turns pointer events and engine-button clicks into press, release and entrance effects. OnCreate
 * looks up the image and engine button on the same object and hooks OnClick, and OnDestroy takes
 * the hook off; the colour and sprite variants run the base OnCreate before their own setup. The
 * tween starters first kill the button's running sequences, so a press and a release don't drive
 * one property together.
 */
#include "game/ui/menu/buttons.h"

#include "engine/core/object.h"
#include "engine/scene/reflect.h"
#include "engine/tween/ease.h"

namespace rimfire {

void BaseButton::OnCreate() {
  image = GetComponent<rf::Image>();
  if (rf::Image* i = image.Get()) i->raycastTarget = true;
  // When target and image are one and the same, its flag must stay on or the button would take no
  // pointer hits, hence the comparison.
  if (rf::Image* t = Target(); t && t != image.Get()) t->raycastTarget = false;
  // The engine button gives the gamepad something to focus and press; clicks of either kind
  // arrive through its onClick, so the scene's calls run exactly once per click.
  _button = GetComponent<rf::Button>();
  if (rf::Button* b = _button.Get()) b->onClick.AddListener(this, &BaseButton::OnClick);
}

void BaseButton::OnDestroy() {
  if (rf::Button* b = _button.Get()) b->onClick.RemoveListener(this, &BaseButton::OnClick);
  Base::OnDestroy();
}

void BaseButton::OnClick() {
  // A gamepad press comes with no pointer down or up: it still shows a short press.
  if (_pointerDown) return;
  AnimatePress();
  // The release starts after 0.1 s, about when ButtonScale's tween arrives at 0.8; ButtonColor's
  // 0.2 s tween is cut off halfway.
  DelayAction(
      0.1f, [this] { AnimateUnpress(); }, true);
}

bool BaseButton::IsInteractable() const {
  const rf::Image* i = image.Get();
  return i && i->raycastTarget;
}

void BaseButton::SetIsInteractable(bool on) {
  if (rf::Image* i = image.Get()) i->raycastTarget = on;
  if (rf::Button* b = _button.Get()) b->interactable = on;
}

namespace {
// The lambdas hold the handle and look the image up on every call, so a target that goes away
// during the tween is skipped, not dereferenced.
rf::Tween TargetScale(rf::Handle<rf::Image> target, float to, float seconds) {
  return rf::Tween::To(
      [target] { return target.Get() ? target.Get()->gameObject()->transform().localScale() : Vec3(1); },
      [target](Vec3 s) {
        if (rf::Image* t = target.Get()) t->gameObject()->transform().SetLocalScale(s);
      },
      Vec3(to), seconds);
}
rf::Tween TargetColor(rf::Handle<rf::Image> target, Color to, float seconds) {
  return rf::Tween::To([target] { return target.Get() ? target.Get()->color : Color{1}; },
                       [target](Color c) {
                         if (rf::Image* t = target.Get()) t->color = c;
                       },
                       to, seconds);
}
}  // namespace

void BaseButton::AnimateScaleShow(float delay, float showTime) {
  KillSequences(false);
  SetIsInteractable(false);
  // Zeroed before the sequence starts, so nothing shows during the delay either.
  if (rf::Image* t = Target()) t->gameObject()->transform().SetLocalScale(Vec3(0));
  Sequence({Delay(delay), TargetScale(target, 1, showTime).SetEase(rf::Ease::OutBack),
            OnFinish([this] { SetIsInteractable(true); })});
}

void BaseButton::AnimateFadeShow(float delay, float showTime) {
  KillSequences(false);
  SetIsInteractable(false);
  Color shown{1};
  if (rf::Image* t = Target()) {
    // Keeps the target's own tint and forces only alpha: (0.2, 0.4, 0.6, 0.3) starts at alpha 0
    // and ends as (0.2, 0.4, 0.6, 1).
    shown = t->color;
    shown.a = 1;
    t->SetAlpha(0);
  }
  Sequence({Delay(delay), TargetColor(target, shown, showTime).SetEase(rf::Ease::InSine),
            OnFinish([this] { SetIsInteractable(true); })});
}

void ButtonScale::ScaleTarget(float to) {
  KillSequences(false);
  Sequence({TargetScale(target, to, 0.1f)});
}

void ButtonColor::OnCreate() {
  BaseButton::OnCreate();
  // The image's colour at creation replaces a normalColor set in the scene, so a release returns
  // to that colour.
  if (rf::Image* i = image.Get()) normalColor = i->color;
}

// Tints the button's own image, not `target` as the other variants do.
void ButtonColor::TweenColor(Color to) {
  KillSequences(false);
  Sequence({TargetColor(image, to, 0.2f)});
}

void ButtonImage::OnCreate() {
  BaseButton::OnCreate();
  if (rf::Image* t = Target()) t->sprite = normalImage;
}
void ButtonImage::AnimatePress() {
  if (rf::Image* t = Target()) t->sprite = pressedImage;
}
void ButtonImage::AnimateUnpress() {
  if (rf::Image* t = Target()) t->sprite = normalImage;
}

void RegisterButtons() {
  rf::RegisterComponent<ButtonScale>().Field("target", &BaseButton::target);
  rf::RegisterComponent<ButtonColor>()
      .Field("target", &BaseButton::target)
      .Field("pressedColor", &ButtonColor::pressedColor)
      .Field("normalColor", &ButtonColor::normalColor);
  rf::RegisterComponent<ButtonImage>()
      .Field("target", &BaseButton::target)
      .Field("normalImage", &ButtonImage::normalImage)
      .Field("pressedImage", &ButtonImage::pressedImage);
}

}  // namespace rimfire
