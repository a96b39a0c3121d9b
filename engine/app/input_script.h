#pragma once
// Input scripts: events injected at the device layer, so everything downstream sees them like
// real input. See docs/input_and_trace.md.
//   {"events": [{"t": 0.5, "key": "W", "down": true},
//               {"frame": 10, "mouse_button": "left", "down": true},
//               {"t": 3.0, "mouse_move": [12, -3]},
//               {"t": 3.5, "mouse_at": [0.5, 0.5]},
//               {"t": 4.0, "touch": {"id": 0, "x": 0.1, "y": 0.8, "phase": "down"}},
//               {"t": 4.5, "pad_button": "a", "down": true},
//               {"t": 5.0, "pad_stick": "left", "value": [0.0, 1.0]},
//               {"t": 6.0, "focus": false}]}
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/input.h"

namespace rf {

struct ScriptEvent {
  double t = -1;  // unscaled seconds since start, or
  long frame = -1;  // a frame number (the first frame is 1)
  enum Kind { KeyEv, MouseButtonEv, MouseMoveEv, MouseAtEv, TouchEv, PadButtonEv, PadStickEv, FocusEv, QuitEv } kind = KeyEv;
  Key key = Key::None;
  int button = 0;
  bool down = false;
  Vec2 vec{0};  // motion in pixels, or a normalised position
  int touchId = 0;
  TouchPhase phase = TouchPhase::Began;
  GamepadButton padButton = GamepadButton::A;
  bool rightStick = false;
};

class InputScript {
 public:
  /// Parses a script; on failure returns nothing and sets `error` (the JSON path of the bad
  /// value, or the line and column of a syntax error). Unknown keys only warn (`warnings()`).
  static std::optional<InputScript> Parse(const std::string& text, std::string& error);
  /// Reads a regular file (a FIFO or a folder is refused); errors begin with the path.
  static std::optional<InputScript> Load(const std::string& path, std::string& error);

  /// Applies every event due by `frame` / `time` that has not been applied yet, in file order.
  /// Each event is looked at once over the whole run, however many wait for later.
  void Apply(long frame, double time, InputState& input);
  bool finished() const { return _nextByFrame >= _byFrame.size() && _nextByTime >= _byTime.size(); }
  /// True when a "quit" event has been applied.
  bool quitRequested() const { return _quit; }
  /// The focus state the last applied "focus" event asked for, once (then empty).
  std::optional<bool> TakeFocusChange() { return std::exchange(_focus, std::nullopt); }
  const std::vector<ScriptEvent>& events() const { return _events; }
  /// Unknown keys met while parsing, each with its JSON path.
  const std::vector<std::string>& warnings() const { return _warnings; }

 private:
  void Apply(const ScriptEvent& ev, InputState& input);
  std::vector<ScriptEvent> _events;            // in file order
  std::vector<size_t> _byFrame, _byTime;       // indices, ordered by moment (file order on ties)
  size_t _nextByFrame = 0, _nextByTime = 0;
  std::vector<size_t> _due;                    // scratch: the events due this frame
  std::vector<std::string> _warnings;
  bool _quit = false;
  std::optional<bool> _focus;
};

}  // namespace rf
