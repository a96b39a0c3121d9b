/*
 * Turns gamepad input into a focused control and acts on it. Process runs once per frame: it
 * decides whether the pad or the mouse is in charge, gathers candidates from the top-most canvas
 * that has some, repairs or moves the focus, then handles A and B. The focus is a weak handle, so
 * a destroyed control reads as no focus. The last held direction and a countdown are kept between
 * frames to tell a new push from a repeat. BuildFrame later turns the focus into quads for
 * drawing.
 */
#include "engine/ui/ui_navigation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace rf {
namespace {
// Parents come before their children, which gives hierarchy order. An inactive object cuts off its
// whole subtree.
void Collect(GameObject* o, std::vector<Selectable*>& out) {
  if (!o->activeInHierarchy()) return;
  for (auto& c : o->components())
    if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->navigation == Navigation::Automatic && s->IsInteractable())
      out.push_back(s);
  for (GameObject* child : o->children()) Collect(child, out);
}

// The middle of two opposite corners is the centre whatever the pivot, and it holds for a rotated
// rectangle too.
Vec2 ScreenCenter(const Selectable& s) {
  auto* rect = s.GetComponent<RectTransform>();
  if (!rect) return s.gameObject()->transform().position();
  auto corners = rect->GetWorldCorners();
  return Vec2(corners[0] + corners[2]) * 0.5f;
}

bool PadPressed(const InputState& in) {
  for (size_t b = 0; b < size_t(GamepadButton::Count); ++b)
    if (in.GetGamepadButtonDown(GamepadButton(b))) return true;
  return false;
}

// The back action above a control: the nearest object up the hierarchy with a cancel handler.
ICancelHandler* CancelHandlerAbove(GameObject* o) {
  // The search starts at the control's own object and passes over disabled handlers to those
  // further up.
  for (; o; o = o->parent())
    for (auto& c : o->components())
      if (auto* h = dynamic_cast<ICancelHandler*>(c.get()); h && c->isActiveAndEnabled()) return h;
  return nullptr;
}
}  // namespace

std::vector<Selectable*> UiNavigation::Candidates(Canvas& canvas) {
  std::vector<Selectable*> out;
  Collect(canvas.gameObject(), out);
  return out;
}

// `direction` must not be zero, since it is normalised. On equal scores the earlier candidate
// wins.
Selectable* UiNavigation::FindInDirection(const std::vector<Selectable*>& candidates, const Selectable& from,
                                          Vec2 direction) {
  Vec2 origin = ScreenCenter(from);
  Vec2 dir = glm::normalize(direction);
  Selectable* best = nullptr;
  float bestScore = 0;
  for (Selectable* c : candidates) {
    if (c == &from) continue;
    Vec2 offset = ScreenCenter(*c) - origin;
    float along = glm::dot(offset, dir);
    // The 2D cross product with a unit vector gives the distance sideways from the line of the
    // push.
    float across = std::abs(offset.x * dir.y - offset.y * dir.x);
    // Within about 63 degrees of the push; straight ahead beats off to the side.
    if (along <= 0 || across > 2 * along) continue;
    // Pushing right, a control at offset (100, 0) scores 100 and beats one at (60, 30), which
    // scores 120. One at (20, 50) is already ruled out, as 50 exceeds 40.
    float score = along + 2 * across;
    if (!best || score < bestScore) {
      best = c;
      bestScore = score;
    }
  }
  return best;
}

Selectable* UiNavigation::focused() const { return _focused.Get(); }

void UiNavigation::SetFocus(Selectable* s) {
  Selectable* old = _focused.Get();
  if (old == s) return;
  if (old) old->SetFocused(false);
  _focused = s;
  if (s) s->SetFocused(true);
}

void UiNavigation::Reset() {
  SetFocus(nullptr);
  _padInUse = false;
  _held = Vec2(0);
}

// Gives a unit step along one axis, or zero. The d-pad goes before the stick, and a d-pad diagonal
// counts as horizontal. A stick at (0.6, -0.7) gives (0, -1).
Vec2 UiNavigation::HeldDirection(const InputState& in) const {
  using B = GamepadButton;
  Vec2 d{float(in.GetGamepadButton(B::DPadRight)) - float(in.GetGamepadButton(B::DPadLeft)),
         float(in.GetGamepadButton(B::DPadUp)) - float(in.GetGamepadButton(B::DPadDown))};
  if (d != Vec2(0)) return d.x != 0 ? Vec2(d.x, 0) : Vec2(0, d.y);
  Vec2 s = in.gamepadMove;
  if (std::max(std::abs(s.x), std::abs(s.y)) < stickThreshold) return Vec2(0);
  return std::abs(s.x) >= std::abs(s.y) ? Vec2(s.x > 0 ? 1 : -1, 0) : Vec2(0, s.y > 0 ? 1 : -1);
}

void UiNavigation::Move(const std::vector<Selectable*>& candidates, Vec2 direction) {
  Selectable* from = focused();
  if (!from) return;
  // A focused horizontal slider takes left and right as steps of its value.
  if (auto* slider = dynamic_cast<Slider*>(from); slider && direction.y == 0 &&
      (slider->direction == SliderDirection::LeftToRight || slider->direction == SliderDirection::RightToLeft)) {
    // A tenth of the range per step unless the slider holds whole numbers: a range of 0 to 5 moves
    // by 0.5.
    float step = slider->wholeNumbers ? 1.0f : (slider->maxValue - slider->minValue) / 10;
    float sign = (slider->direction == SliderDirection::RightToLeft ? -1.0f : 1.0f) * direction.x;
    slider->SetValue(slider->GetValue() + sign * step);
    return;
  }
  if (Selectable* next = FindInDirection(candidates, *from, direction)) SetFocus(next);
}

void UiNavigation::Process(const std::vector<Canvas*>& canvases, const InputState& input, float dt) {
  // The mouse takes over from the pad: no frame while it is in use.
  bool mouseUsed = input.mouseDelta() != Vec2(0) || input.GetMouseButtonDown(0) || input.GetMouseButtonDown(1);
  if (mouseUsed) _padInUse = false;
  Vec2 held = HeldDirection(input);
  // Checked after the mouse, so when both are used in one frame the pad wins.
  if (PadPressed(input) || held != Vec2(0)) _padInUse = true;
  // During play (cursor locked) the pad's buttons belong to the game, not to the UI.
  if (!_padInUse || input.cursorLocked()) {
    SetFocus(nullptr);
    _held = held;
    return;
  }
  std::vector<Selectable*> candidates;
  // Walks from the back of the list, where the top-most canvas is expected, and stops at the first
  // with candidates; controls on canvases below cannot take the focus.
  for (auto it = canvases.rbegin(); it != canvases.rend() && candidates.empty(); ++it) candidates = Candidates(**it);
  if (candidates.empty()) {
    SetFocus(nullptr);
    _held = held;
    return;
  }
  // The focus may be gone, disabled or on a canvas now covered by another. It then lands on the
  // first control, and this frame's direction does not move it further.
  bool fresh = std::find(candidates.begin(), candidates.end(), focused()) == candidates.end();
  if (fresh) SetFocus(candidates.front());
  if (held != Vec2(0) && !fresh) {
    // With the default timings, a held direction moves at once, then after about 0.4, 0.55 and 0.7
    // seconds.
    if (held != _held) {
      Move(candidates, held);
      _repeatIn = repeatDelay;
    } else if ((_repeatIn -= dt) <= 0) {
      Move(candidates, held);
      _repeatIn = repeatInterval;
    }
  }
  _held = held;
  // Read after the move, so A acts on the control that has just received the focus.
  Selectable* f = focused();
  if (input.GetGamepadButtonDown(GamepadButton::A)) {
    if (auto* button = dynamic_cast<Button*>(f))
      button->Press();
    else if (auto* toggle = dynamic_cast<Toggle*>(f); toggle && toggle->IsInteractable())
      toggle->SetIsOn(!toggle->isOn);
  }
  // The focus is looked up again because the action on A may have destroyed the control.
  if (input.GetGamepadButtonDown(GamepadButton::B))
    if (ICancelHandler* h = CancelHandlerAbove(focused() ? focused()->gameObject() : nullptr)) h->OnCancel();
}

bool UiNavigation::BuildFrame(Canvas& canvas, UiMesh& out, Mat4& toScreen) const {
  Selectable* f = focused();
  if (!f) return false;
  auto* rect = f->GetComponent<RectTransform>();
  if (!rect || rect->canvas() != &canvas) return false;
  Rect r = rect->rect();
  float g = frameGap, t = frameThickness;
  Vec2 lo = r.min() - Vec2(g), hi = r.max() + Vec2(g);
  Vec2 uv{0.5f};
  // Top and bottom cover the corners and the sides fit between them, so a translucent frame has no
  // doubled patches. With gap and thickness 6, a 100 x 40 control gets a frame 124 x 64 on the
  // outside.
  out.AddQuad({lo.x - t, lo.y - t}, {hi.x + t, lo.y}, uv, uv, frameColor);  // bottom
  out.AddQuad({lo.x - t, hi.y}, {hi.x + t, hi.y + t}, uv, uv, frameColor);  // top
  out.AddQuad({lo.x - t, lo.y}, {lo.x, hi.y}, uv, uv, frameColor);          // left
  out.AddQuad({hi.x, lo.y}, {hi.x + t, hi.y}, uv, uv, frameColor);          // right
  toScreen = f->gameObject()->transform().localToWorld();
  return true;
}

}  // namespace rf
