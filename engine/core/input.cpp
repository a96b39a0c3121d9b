/*
 * Turns raw device events into per-frame input state that game code can poll. BeginFrame clears
 * the last frame's edges and motion, so it has to run before the new frame's events are fed in;
 * UpdateAxes then derives the smoothed axes from the keys and sticks those events left behind. Pad
 * buttons are routed through bindings into the same held state as real keys and mouse buttons, and
 * the mouse can in turn feed touch 0. Key and button names are translated both ways by the lookups
 * at the top.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace rf {
namespace {
struct KeyNameEntry {
  Key key;
  const char* name;
};
// Return is listed twice: both names are accepted, but KeyName stops at the first match and gives
// "Return". Letters and digits are absent because they are computed from the enum order.
const KeyNameEntry kNames[] = {
    {Key::Space, "Space"}, {Key::Escape, "Escape"}, {Key::Return, "Return"}, {Key::Return, "Enter"},
    {Key::Tab, "Tab"}, {Key::Backspace, "Backspace"}, {Key::LeftShift, "Left Shift"},
    {Key::RightShift, "Right Shift"}, {Key::LeftCtrl, "Left Ctrl"}, {Key::RightCtrl, "Right Ctrl"},
    {Key::LeftAlt, "Left Alt"}, {Key::RightAlt, "Right Alt"}, {Key::Up, "Up"}, {Key::Down, "Down"},
    {Key::Left, "Left"}, {Key::Right, "Right"}, {Key::F1, "F1"}, {Key::F2, "F2"}, {Key::F3, "F3"},
    {Key::F4, "F4"}, {Key::F5, "F5"}, {Key::F6, "F6"}, {Key::F7, "F7"}, {Key::F8, "F8"},
    {Key::F9, "F9"}, {Key::F10, "F10"}, {Key::F11, "F11"}, {Key::F12, "F12"},
};
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters because tolower is undefined for negative char values.
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}
float Clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }
}  // namespace

std::optional<Key> KeyFromName(std::string_view name) {
  // Relies on A to Z and Num0 to Num9 being consecutive in Key: "c" becomes 'C', which gives
  // Key::A + 2.
  if (name.size() == 1) {
    char c = char(std::toupper((unsigned char)name[0]));
    if (c >= 'A' && c <= 'Z') return Key(uint16_t(Key::A) + (c - 'A'));
    if (c >= '0' && c <= '9') return Key(uint16_t(Key::Num0) + (c - '0'));
  }
  for (auto& e : kNames)
    if (EqualNoCase(name, e.name)) return e.key;
  return std::nullopt;
}

std::string_view KeyName(Key key) {
  // The returned view needs storage that outlives the call. Letters use slots 0 to 25 and digits
  // 26 to 35, so Num3 lands in slot 29.
  static std::string single[36];
  auto k = uint16_t(key);
  if (key >= Key::A && key <= Key::Z) {
    auto& s = single[k - uint16_t(Key::A)];
    s = std::string(1, char('A' + (k - uint16_t(Key::A))));
    return s;
  }
  if (key >= Key::Num0 && key <= Key::Num9) {
    auto& s = single[26 + k - uint16_t(Key::Num0)];
    s = std::string(1, char('0' + (k - uint16_t(Key::Num0))));
    return s;
  }
  for (auto& e : kNames)
    if (e.key == key) return e.name;
  return "";
}

namespace {
const char* const kPadNames[] = {"a", "b", "x", "y", "back", "start", "left_stick", "right_stick",
                                 "left_shoulder", "right_shoulder", "dpad_up", "dpad_down", "dpad_left",
                                 "dpad_right", "left_trigger", "right_trigger"};
// The position of a name is its button's enum value. The assert catches a missing name but not a
// changed order.
static_assert(std::size(kPadNames) == size_t(GamepadButton::Count));
}  // namespace

std::string_view GamepadButtonName(GamepadButton b) {
  return size_t(b) < std::size(kPadNames) ? kPadNames[size_t(b)] : "";
}

std::optional<GamepadButton> GamepadButtonFromName(std::string_view name) {
  for (size_t i = 0; i < std::size(kPadNames); ++i)
    if (EqualNoCase(name, kPadNames[i])) return GamepadButton(i);
  return std::nullopt;
}

std::vector<GamepadBinding> DefaultGamepadBindings() {
  using B = GamepadButton;
  // The third value is the mouse button; entries without it keep -1 and hold only a key. Back and
  // RightStick are left unbound.
  return {
      {B::RightTrigger, Key::None, 0}, {B::LeftTrigger, Key::None, 1},  {B::A, Key::Space},
      {B::B, Key::C},                  {B::X, Key::R},                  {B::Y, Key::F},
      {B::LeftShoulder, Key::G},       {B::RightShoulder, Key::P},      {B::Start, Key::Escape},
      {B::LeftStick, Key::LeftShift},  {B::DPadUp, Key::Num1},          {B::DPadRight, Key::Num2},
      {B::DPadDown, Key::Num3},        {B::DPadLeft, Key::Num4},
  };
}

bool InputState::AnyKeyDown() const {
  auto any = [](const auto& edges) {
    for (bool e : edges)
      if (e) return true;
    return false;
  };
  // Pad edges are checked on their own because an unbound button sets no key edge.
  if (any(_down) || any(_padDown)) return true;
  return !mouseAsTouch && (_mouseDown[0] || _mouseDown[1] || _mouseDown[2]);
}

void InputState::BeginFrame() {
  _down.fill(false);
  _up.fill(false);
  _padDown.fill(false);
  _padUp.fill(false);
  for (int i = 0; i < 3; ++i) _mouseDown[i] = _mouseUp[i] = false;
  _mouseDelta = Vec2(0);
  _scroll = 0;
  // Ended touches are gone; the others are stationary until they move.
  std::erase_if(_touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : _touches) {
    t.phase = TouchPhase::Stationary;
    t.delta = Vec2(0);
  }
  // Runs after the reset to Stationary, which would otherwise overwrite Ended. The touch reads
  // Ended for this frame and is erased by the next BeginFrame.
  for (int id : _endNextFrame)
    for (auto& t : _touches)
      if (t.id == id) t.phase = TouchPhase::Ended;
  _endNextFrame.clear();
}

// Each holder owns one bit of held. Keyboard down gives 0 to 1 and a down edge, pad down 1 to 3,
// keyboard up 3 to 2, and pad up 2 to 0 with the up edge. A key repeat changes nothing. Edges are
// only set here, so a press and release within one frame show both.
void InputState::Hold(uint8_t& held, bool& downEdge, bool& upEdge, Holder by, bool down) {
  uint8_t before = held;
  held = down ? uint8_t(held | by) : uint8_t(held & ~by);
  if (!before && held) downEdge = true;
  if (before && !held) upEdge = true;
}

void InputState::OnKey(Key k, bool down) {
  size_t i = size_t(k);
  // Index 0 is Key::None, which is never held.
  if (i == 0 || i >= kKeys) return;
  Hold(_held[i], _down[i], _up[i], kDevice, down);
}

void InputState::MouseHold(int b, Holder by, bool down) {
  bool wasHeld = _mouseHeld[b] != 0;
  Hold(_mouseHeld[b], _mouseDown[b], _mouseUp[b], by, down);
  bool isHeld = _mouseHeld[b] != 0;
  // Follows the combined hold, so a pad button joining a held mouse button does not restart the
  // touch.
  if (mouseAsTouch && b == 0 && wasHeld != isHeld)
    OnTouch(0, _mousePosition, isHeld ? TouchPhase::Began : TouchPhase::Ended);
}

void InputState::OnMouseButton(int b, bool down) {
  if (b < 0 || b >= 3) return;
  MouseHold(b, kDevice, down);
}

void InputState::OnGamepadButton(GamepadButton b, bool down) {
  size_t i = size_t(b);
  // A repeated report of the same state stops here, so it cannot raise a second pad edge.
  if (i >= kPadButtons || _padHeld[i] == down) return;
  _padHeld[i] = down;
  (down ? _padDown : _padUp)[i] = true;
  for (auto& bind : gamepadBindings) {
    if (bind.button != b) continue;
    if (bind.key != Key::None && size_t(bind.key) < kKeys)
      Hold(_held[size_t(bind.key)], _down[size_t(bind.key)], _up[size_t(bind.key)], kPad, down);
    if (bind.mouseButton >= 0 && bind.mouseButton < 3) MouseHold(bind.mouseButton, kPad, down);
  }
}

void InputState::OnGamepadConnected(bool connected) {
  if (connected == _gamepadConnected) return;
  _gamepadConnected = connected;
  if (connected) return;
  // Going through OnGamepadButton also releases the bound keys and mouse buttons, which would
  // otherwise stay held with no pad left to let go.
  for (size_t i = 0; i < kPadButtons; ++i)
    if (_padHeld[i]) OnGamepadButton(GamepadButton(i), false);
  gamepadMove = gamepadLook = Vec2(0);
}

namespace {
// Device values are checked before they reach the game: a broken driver or script could send
// NaN or a motion of 1e300 pixels, which would poison every position computed from it.
constexpr float kMaxMouseMotion = 10000;  // pixels in one frame, far beyond a fast flick
constexpr float kMaxPosition = 1e6f;      // pixels, for pointer and touch positions
// NaN reads as 0; anything else, infinities included, is cut to +-limit.
Vec2 Bound(Vec2 v, float limit) {
  // NaN is replaced before the clamp because comparisons with it are false, so clamping alone
  // cannot be relied on to remove it.
  return glm::clamp(Vec2(std::isnan(v.x) ? 0.0f : v.x, std::isnan(v.y) ? 0.0f : v.y), Vec2(-limit), Vec2(limit));
}
}  // namespace

void InputState::OnMouseMove(Vec2 delta) {
  delta = Bound(delta, kMaxMouseMotion);
  Vec2 before = _mouseDelta;
  _mouseDelta = Bound(_mouseDelta + delta, kMaxMouseMotion);
  // Moves by the motion actually accepted: with 9990 already gathered, a delta of 20 stops at
  // 10000 and the pointer moves 10.
  _mousePosition = Bound(_mousePosition + (_mouseDelta - before), kMaxPosition);
  if (mouseAsTouch && _mouseHeld[0]) OnTouch(0, _mousePosition, TouchPhase::Moved);
}

// Sets the place only: no mouse motion is added and no touch is moved.
void InputState::OnMousePosition(Vec2 position) { _mousePosition = Bound(position, kMaxPosition); }

void InputState::OnScroll(float d) {
  // Unlike motion, an infinite scroll is dropped rather than cut to the limit.
  if (std::isfinite(d)) _scroll = std::clamp(_scroll + d, -kMaxMouseMotion, kMaxMouseMotion);
}

void InputState::OnTouch(int id, Vec2 position, TouchPhase phase) {
  if (std::isnan(position.x) || std::isnan(position.y)) return;
  position = Bound(position, kMaxPosition);
  auto it = std::find_if(_touches.begin(), _touches.end(), [id](const Touch& t) { return t.id == id; });
  if (phase == TouchPhase::Began) {
    // A new press under a known id replaces the old touch and joins the end of the list. Its
    // pending lift is forgotten too, or BeginFrame would end the new touch.
    if (it != _touches.end()) _touches.erase(it);
    std::erase(_endNextFrame, id);
    _touches.push_back({id, position, Vec2(0), TouchPhase::Began});
    return;
  }
  // Moves and lifts of a finger that never began are ignored.
  if (it == _touches.end()) return;
  // Adds up over the frame: events at x 10, 13 and 17 leave a delta of 7.
  it->delta += position - it->position;
  it->position = position;
  if (it->phase == TouchPhase::Began) {
    // A touch that began this frame reads "began" for the whole frame, even if it also moved
    // or lifted; a lift shows as "ended" in the next frame.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) _endNextFrame.push_back(id);
    return;
  }
  it->phase = phase;
}

const Touch* InputState::GetTouch(int id) const {
  for (auto& t : _touches)
    if (t.id == id) return &t;
  return nullptr;
}

void InputState::UpdateAxes(float dt) {
  if (!std::isfinite(dt)) dt = 0;
  // Desktop feel for keys: toward the pressed direction at 3 units a second, back to rest at 3,
  // and straight through zero when the direction flips.
  auto step = [dt](float current, float target) {
    const float sensitivity = 3, gravity = 3;
    if (target != 0) {
      // With dt 0.1, going from 0.5 toward -1 restarts at 0 and gives -0.3, not 0.2.
      if (current * target < 0) current = 0;
      return Clamp1(current + target * sensitivity * dt);
    }
    float d = gravity * dt;
    // Snaps to exact zero once the rest is within one step, so the value cannot swing around it.
    // With dt 0.1, 0.5 falls to 0.2 and then to 0.
    return std::abs(current) <= d ? 0.0f : current - d * (current > 0 ? 1 : -1);
  };
  // Opposite directions cancel to 0, while D and Right together still count as 1.
  float keysX = float((GetKey(Key::D) || GetKey(Key::Right)) - (GetKey(Key::A) || GetKey(Key::Left)));
  float keysY = float((GetKey(Key::W) || GetKey(Key::Up)) - (GetKey(Key::S) || GetKey(Key::Down)));
  // Sticks are -1..1; anything else from a device is cut to that, and NaN reads as rest.
  gamepadMove = Bound(gamepadMove, 1);
  // Bounded before _padLook is computed from it. At the default speed of 45, a full push over 0.02
  // seconds adds 0.9.
  gamepadLook = Bound(gamepadLook, 1);
  _horizontal = step(_horizontal, keysX);
  _vertical = step(_vertical, keysY);
  // The right stick turns at a steady rate whatever the frame rate.
  _padLook = gamepadLook * gamepadLookSpeed * std::max(0.0f, dt);
}

float InputState::GetAxisRaw(std::string_view name) const {
  if (name == "Horizontal") {
    float v = float((GetKey(Key::D) || GetKey(Key::Right)) - (GetKey(Key::A) || GetKey(Key::Left)));
    return v != 0 ? v : Clamp1(gamepadMove.x);
  }
  if (name == "Vertical") {
    float v = float((GetKey(Key::W) || GetKey(Key::Up)) - (GetKey(Key::S) || GetKey(Key::Down)));
    return v != 0 ? v : Clamp1(gamepadMove.y);
  }
  // Mouse motion is already a per-frame amount, so it is not scaled by time: 30 pixels give 3,
  // plus the stick's share.
  if (name == "Mouse X") return _mouseDelta.x * 0.1f + _padLook.x;
  if (name == "Mouse Y") return _mouseDelta.y * 0.1f + _padLook.y;
  return 0;
}

float InputState::GetAxis(std::string_view name) const {
  // The stick is analogue already: it shows as it is unless the keys are in use.
  if (name == "Horizontal") return _horizontal != 0 ? _horizontal : Clamp1(gamepadMove.x);
  // Keys keep precedence while they glide back to rest; the stick takes over once the smoothed
  // value is exactly 0.
  if (name == "Vertical") return _vertical != 0 ? _vertical : Clamp1(gamepadMove.y);
  return GetAxisRaw(name);
}

void InputState::ReleaseAll() {
  // The pad goes first because the key and mouse loops below clear only the device's bit.
  for (size_t i = 0; i < kPadButtons; ++i)
    if (_padHeld[i]) OnGamepadButton(GamepadButton(i), false);
  for (size_t i = 1; i < kKeys; ++i)
    if (_held[i]) OnKey(Key(i), false);
  for (int b = 0; b < 3; ++b)
    if (_mouseHeld[b]) OnMouseButton(b, false);
  // Canceled touches stay readable until the next BeginFrame erases them, so their pending lifts
  // are dropped as well. This also overrides the Ended that releasing the mouse may just have
  // given touch 0.
  for (auto& t : _touches) t.phase = TouchPhase::Canceled;
  _endNextFrame.clear();
}

InputState& Input() {
  static InputState input;
  return input;
}

}  // namespace rf
