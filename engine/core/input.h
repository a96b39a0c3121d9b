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

class InputState {
 public:
  // Reading.
  bool GetKey(Key k) const { return _held[size_t(k)]; }
  bool GetKeyDown(Key k) const { return _down[size_t(k)]; }
  bool GetKeyUp(Key k) const { return _up[size_t(k)]; }
  bool GetMouseButton(int b) const { return b >= 0 && b < 3 && _mouseHeld[b]; }
  bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && _mouseDown[b]; }
  bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && _mouseUp[b]; }
  /// Mouse position in pixels, origin bottom-left.
  Vec2 mousePosition() const { return _mousePosition; }
  /// Mouse motion this frame in pixels (x right, y up).
  Vec2 mouseDelta() const { return _mouseDelta; }
  float scrollDelta() const { return _scroll; }
  const std::vector<Touch>& touches() const { return _touches; }
  /// "Horizontal", "Vertical" (smoothed to -1..1), "Mouse X", "Mouse Y" (mouse motion).
  float GetAxis(std::string_view name) const;
  /// The same without smoothing: -1, 0 or 1 for the movement axes.
  float GetAxisRaw(std::string_view name) const;

  bool cursorLocked() const { return _cursorLocked; }
  bool cursorVisible() const { return _cursorVisible; }
  void SetCursorLocked(bool locked) { _cursorLocked = locked; }
  void SetCursorVisible(bool visible) { _cursorVisible = visible; }

  /// Screen size in pixels (for normalised touch coordinates in scripts).
  Vec2 screenSize{1280, 720};
  /// Mouse presses also act as touch 0 (`--touch`).
  bool mouseAsTouch = false;
  /// Gamepad stick values feed the movement and look axes (set by the app each frame).
  Vec2 gamepadMove{0}, gamepadLook{0};

  // Feeding (the app and input scripts).
  /// Clears the pressed and released edges and the motion of the last frame.
  void BeginFrame();
  void OnKey(Key k, bool down);
  void OnMouseButton(int button, bool down);
  void OnMouseMove(Vec2 delta);
  void OnMousePosition(Vec2 position) { _mousePosition = position; }
  void OnScroll(float d) { _scroll += d; }
  void OnTouch(int id, Vec2 position, TouchPhase phase);
  /// Advances the axis smoothing by a real frame time.
  void UpdateAxes(float dt);
  /// Releases everything (focus loss).
  void ReleaseAll();

 private:
  static constexpr size_t kKeys = size_t(Key::Count);
  std::array<bool, kKeys> _held{}, _down{}, _up{};
  bool _mouseHeld[3]{}, _mouseDown[3]{}, _mouseUp[3]{};
  Vec2 _mousePosition{0}, _mouseDelta{0};
  float _scroll = 0;
  std::vector<Touch> _touches;
  float _horizontal = 0, _vertical = 0;
  bool _cursorLocked = false, _cursorVisible = true;
};

/// The game's input state.
InputState& Input();

}  // namespace rf
