#pragma once
// Device-level input state: keyboard, mouse, touches and the named axes. The app feeds it from
// SDL events or from an input script; game code reads it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace rf {

enum class Key : uint16_t {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Escape, Return, Tab, Backspace, LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt,
  RightAlt, Up, Down, Left, Right, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

/// Key from an SDL key name ("W", "Space", "Left Shift", "Escape", "1" ...); case-insensitive.
std::optional<Key> KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int id = 0;
  Vec2 position{0};  // pixels, origin bottom-left
  Vec2 delta{0};     // pixels moved since the last frame
  TouchPhase phase = TouchPhase::Began;
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

/// Gamepad buttons in SDL's game-controller layout (A at the bottom of the face buttons).
/// The triggers count as buttons once pulled past half way.
enum class GamepadButton : uint8_t {
  A, B, X, Y, Back, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DPadUp, DPadDown, DPadLeft, DPadRight, LeftTrigger, RightTrigger, Count
};
std::string_view GamepadButtonName(GamepadButton b);
/// Button from its name ("a", "start", "left_trigger", "dpad_up" ...); case-insensitive.
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name);

/// A gamepad button acting as a key or a mouse button, so keyboard-and-mouse game code
/// needs nothing extra for a pad.
struct GamepadBinding {
  GamepadButton button;
  Key key = Key::None;   // the key it holds, or
  int mouseButton = -1;  // the mouse button it holds (0 left, 1 right, 2 middle)
};
/// Triggers fire and aim, A jumps, B crouches, X reloads, Y enters cars, the left shoulder
/// throws a grenade, the right shoulder opens the weapon wheel, Start pauses, the left stick
/// click runs, the d-pad picks weapon slots 1 to 4.
std::vector<GamepadBinding> DefaultGamepadBindings();

class InputState {
 public:
  // Reading.
  bool GetKey(Key k) const { return _held[size_t(k)] != 0; }
  bool GetKeyDown(Key k) const { return _down[size_t(k)]; }
  bool GetKeyUp(Key k) const { return _up[size_t(k)]; }
  bool GetMouseButton(int b) const { return b >= 0 && b < 3 && _mouseHeld[b] != 0; }
  bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && _mouseDown[b]; }
  bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && _mouseUp[b]; }
  /// A key or pad button went down this frame (and a mouse button, unless it acts as a finger).
  bool AnyKeyDown() const;
  /// Mouse position in pixels, origin bottom-left.
  Vec2 mousePosition() const { return _mousePosition; }
  /// Mouse motion this frame in pixels (x right, y up).
  Vec2 mouseDelta() const { return _mouseDelta; }
  float scrollDelta() const { return _scroll; }
  /// Fingers down this frame, in the order they touched. Ids are small (the first finger is 0)
  /// and stay with a finger until it lifts. A tap within one frame reads Began, then Ended.
  const std::vector<Touch>& touches() const { return _touches; }
  const Touch* GetTouch(int id) const;

  bool gamepadConnected() const { return _gamepadConnected; }
  bool GetGamepadButton(GamepadButton b) const { return _padHeld[size_t(b)]; }
  bool GetGamepadButtonDown(GamepadButton b) const { return _padDown[size_t(b)]; }
  bool GetGamepadButtonUp(GamepadButton b) const { return _padUp[size_t(b)]; }
  /// Which keys and mouse buttons the gamepad buttons hold (the game may change it).
  std::vector<GamepadBinding> gamepadBindings = DefaultGamepadBindings();
  /// "Horizontal", "Vertical" (-1..1: keys smoothed, the left stick as it is), "Mouse X",
  /// "Mouse Y" (mouse motion of the frame, 0.1 a pixel, plus the right stick).
  float GetAxis(std::string_view name) const;
  /// The same without smoothing: -1, 0 or 1 from keys, else the stick.
  float GetAxisRaw(std::string_view name) const;

  bool cursorLocked() const { return _cursorLocked; }
  bool cursorVisible() const { return _cursorVisible; }
  void SetCursorLocked(bool locked) { _cursorLocked = locked; }
  void SetCursorVisible(bool visible) { _cursorVisible = visible; }

  /// Screen size in pixels (for normalised touch coordinates in scripts).
  Vec2 screenSize{1280, 720};
  /// Mouse presses also act as touch 0 (`--touch`).
  bool mouseAsTouch = false;
  /// Gamepad sticks, -1..1 after the dead zone (x right, y up); they feed the movement and look
  /// axes. Set by the window each frame a pad is connected, or by input scripts.
  Vec2 gamepadMove{0}, gamepadLook{0};
  /// "Mouse X"/"Mouse Y" units a second from a fully pushed right stick.
  float gamepadLookSpeed = 45;

  // Feeding (the app and input scripts).
  /// Clears the pressed and released edges and the motion of the last frame.
  void BeginFrame();
  void OnKey(Key k, bool down);
  void OnMouseButton(int button, bool down);
  /// A pad button; its binding holds its key or mouse button alongside the real ones.
  void OnGamepadButton(GamepadButton b, bool down);
  void OnGamepadConnected(bool connected);
  void OnMouseMove(Vec2 delta);
  /// Device values are made finite and bounded (motion to 10000 px a frame).
  void OnMousePosition(Vec2 position);
  void OnScroll(float d);
  void OnTouch(int id, Vec2 position, TouchPhase phase);
  /// Advances the axis smoothing (and the stick look) by a real frame time in seconds.
  void UpdateAxes(float dt);
  /// Releases everything (focus loss).
  void ReleaseAll();

 private:
  // Keys and mouse buttons can be held by the keyboard and mouse, by the pad, or both; the
  // edges come when the first holder presses and the last one lets go.
  enum Holder : uint8_t { kDevice = 1, kPad = 2 };
  void Hold(uint8_t& held, bool& downEdge, bool& upEdge, Holder by, bool down);
  void MouseHold(int b, Holder by, bool down);
  static constexpr size_t kKeys = size_t(Key::Count);
  static constexpr size_t kPadButtons = size_t(GamepadButton::Count);
  std::array<uint8_t, kKeys> _held{};
  std::array<bool, kKeys> _down{}, _up{};
  uint8_t _mouseHeld[3]{};
  bool _mouseDown[3]{}, _mouseUp[3]{};
  std::array<bool, kPadButtons> _padHeld{}, _padDown{}, _padUp{};
  bool _gamepadConnected = false;
  Vec2 _padLook{0};
  std::vector<int> _endNextFrame;  // touches that began and ended within one frame
  Vec2 _mousePosition{0}, _mouseDelta{0};
  float _scroll = 0;
  std::vector<Touch> _touches;
  float _horizontal = 0, _vertical = 0;
  bool _cursorLocked = false, _cursorVisible = true;
};

/// The game's input state.
InputState& Input();

}  // namespace rf
