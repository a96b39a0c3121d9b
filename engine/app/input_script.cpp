/*
 * Turns the JSON text of an input script into a list of events and feeds them into the input state
 * as their moments come. Parse runs each entry through a checking reader, where the first bad
 * value throws and drops the whole script, while unknown keys just collect as warnings. It then
 * splits the events into two sorted index queues, one by frame number and one by time. Apply,
 * meant to be called once per frame with rising values, moves a cursor along each queue and sends
 * the due events to InputState. Focus and quit requests are kept as state for the caller to pick
 * up afterwards.
 */
#include "engine/app/input_script.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/file.h"

namespace rf {
using nlohmann::json;

namespace {
// A value of the script that is not what it must be: its JSON path and what was expected.
struct BadValue {
  std::string path, expected;
};

// Checked reads of one script: every field is looked at by type before it is used.
struct ScriptReader {
  // Refers to the warning list of the script being built, so that script must outlive the reader.
  std::vector<std::string>& warnings;

  // Leaves the reader from any depth; Parse catches the BadValue and turns it into the error text.
  // Since it never returns, code after a failed check can rely on the value being good.
  [[noreturn]] static void Fail(const std::string& path, const std::string& expected) {
    throw BadValue{path, expected};
  }
  // The pointer refers into the parsed document and is valid only while that document lives
  // unchanged.
  static const json* Find(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }
  static bool Bool(const json& v, const std::string& path) {
    if (!v.is_boolean()) Fail(path, "expected true or false");
    return v.get<bool>();
  }
  static std::string String(const json& v, const std::string& path, const std::string& expected) {
    if (!v.is_string()) Fail(path, expected);
    return v.get<std::string>();
  }
  // A finite number; values beyond float range saturate (the input layer clamps them further).
  static float Float(const json& v, const std::string& path, const std::string& expected) {
    // The type is tested before get, because get on a non-number throws a json exception, which
    // Parse's BadValue handler would not catch.
    if (!v.is_number()) Fail(path, expected);
    double d = v.get<double>();
    if (!std::isfinite(d)) Fail(path, expected);
    // Clamped while still a double, since converting a double outside float's range is undefined:
    // 1e300 becomes the largest float.
    constexpr double kMax = std::numeric_limits<float>::max();
    return float(std::clamp(d, -kMax, kMax));
  }
  static Vec2 Pair(const json& v, const std::string& path, const std::string& expected) {
    if (!v.is_array() || v.size() != 2) Fail(path, expected);
    // Each element reports its own path, such as "/events/2/mouse_move/1" for a bad second value.
    return {Float(v[0], path + "/0", expected), Float(v[1], path + "/1", expected)};
  }
  void WarnUnknown(const json& obj, const std::string& path, std::initializer_list<std::string_view> known) {
    for (auto& [key, _] : obj.items())
      if (std::find(known.begin(), known.end(), key) == known.end())
        warnings.push_back(path + "/" + key + ": unknown key, ignored");
  }

  ScriptEvent Event(const json& e, const std::string& at) {
    if (!e.is_object()) Fail(at, "expected an object");
    ScriptEvent ev;
    // When an entry has both "t" and "frame", "t" wins and no warning is given; frame then stays
    // -1, which is how Parse later tells timed events from framed ones.
    if (const json* t = Find(e, "t")) {
      if (!t->is_number() || !std::isfinite(t->get<double>()) || t->get<double>() < 0)
        Fail(at + "/t", "expected seconds >= 0");
      ev.t = t->get<double>();
    } else if (const json* f = Find(e, "frame")) {
      // Bounds are checked before narrowing to long: where long has 32 bits, frame 3000000000 is
      // refused instead of wrapping.
      if (!f->is_number_integer() || f->get<int64_t>() < 1 ||
          (f->is_number_unsigned() && f->get<uint64_t>() > uint64_t(std::numeric_limits<long>::max())))
        Fail(at + "/frame", "expected a frame number >= 1");
      ev.frame = f->get<long>();
    } else {
      Fail(at, "needs \"t\" or \"frame\"");
    }
    // A missing "down" means a press, so a release has to say "down": false.
    auto down = [&] {
      const json* d = Find(e, "down");
      ev.down = d ? Bool(*d, at + "/down") : true;
    };
    // The first kind found in this chain decides the event. A second kind in the same entry is
    // reported as unknown: {"t": 1, "key": "W", "focus": true} presses W and warns about "focus".
    if (const json* k = Find(e, "key")) {
      auto key = k->is_string() ? KeyFromName(k->get<std::string>()) : std::nullopt;
      if (!key) Fail(at + "/key", "unknown key name");
      ev.kind = ScriptEvent::KeyEv;
      ev.key = *key;
      down();
      WarnUnknown(e, at, {"t", "frame", "key", "down"});
    } else if (const json* b = Find(e, "mouse_button")) {
      const std::string expected = "expected left, right or middle";
      std::string name = String(*b, at + "/mouse_button", expected);
      ev.kind = ScriptEvent::MouseButtonEv;
      if (name == "left") ev.button = 0;
      else if (name == "right") ev.button = 1;
      else if (name == "middle") ev.button = 2;
      else Fail(at + "/mouse_button", expected);
      down();
      WarnUnknown(e, at, {"t", "frame", "mouse_button", "down"});
    } else if (const json* m = Find(e, "mouse_move")) {
      ev.kind = ScriptEvent::MouseMoveEv;
      ev.vec = Pair(*m, at + "/mouse_move", "expected [dx, dy]");
      WarnUnknown(e, at, {"t", "frame", "mouse_move"});
    } else if (const json* m = Find(e, "mouse_at")) {
      ev.kind = ScriptEvent::MouseAtEv;
      ev.vec = Pair(*m, at + "/mouse_at", "expected [x, y] in 0..1");
      WarnUnknown(e, at, {"t", "frame", "mouse_at"});
    } else if (const json* t = Find(e, "touch")) {
      const std::string tp = at + "/touch";
      const std::string expected = "expected {\"id\", \"x\", \"y\", \"phase\"}";
      // Both coordinates must exist here, because the const operator[] used on them below is
      // undefined for a missing key.
      if (!t->is_object() || !Find(*t, "x") || !Find(*t, "y")) Fail(tp, expected);
      ev.kind = ScriptEvent::TouchEv;
      if (const json* id = Find(*t, "id")) {
        // Checked as 64 bits first, so an id too large for int fails instead of being cut down to
        // another touch's number. Without an id, the touch is number 0.
        if (!id->is_number_integer() || id->get<int64_t>() < 0 || id->get<int64_t>() > std::numeric_limits<int>::max())
          Fail(tp + "/id", "expected a touch number >= 0");
        ev.touchId = id->get<int>();
      }
      ev.vec = {Float((*t)["x"], tp + "/x", "expected a number in 0..1"),
                Float((*t)["y"], tp + "/y", "expected a number in 0..1")};
      std::string phase = "down";
      if (const json* ph = Find(*t, "phase")) phase = String(*ph, tp + "/phase", "expected down, move or up");
      if (phase == "down") ev.phase = TouchPhase::Began;
      else if (phase == "move") ev.phase = TouchPhase::Moved;
      else if (phase == "up") ev.phase = TouchPhase::Ended;
      else Fail(tp + "/phase", "expected down, move or up");
      WarnUnknown(*t, tp, {"id", "x", "y", "phase"});
      WarnUnknown(e, at, {"t", "frame", "touch"});
    } else if (const json* b = Find(e, "pad_button")) {
      auto button = b->is_string() ? GamepadButtonFromName(b->get<std::string>()) : std::nullopt;
      if (!button) Fail(at + "/pad_button", "unknown gamepad button");
      ev.kind = ScriptEvent::PadButtonEv;
      ev.padButton = *button;
      down();
      WarnUnknown(e, at, {"t", "frame", "pad_button", "down"});
    } else if (const json* s = Find(e, "pad_stick")) {
      const std::string which = s->is_string() ? s->get<std::string>() : "";
      if (which != "left" && which != "right") Fail(at + "/pad_stick", "expected left or right");
      ev.kind = ScriptEvent::PadStickEv;
      ev.rightStick = which == "right";
      const json* v = Find(e, "value");
      if (!v) Fail(at + "/value", "expected [x, y] in -1..1");
      ev.vec = Pair(*v, at + "/value", "expected [x, y] in -1..1");
      WarnUnknown(e, at, {"t", "frame", "pad_stick", "value"});
    } else if (const json* f = Find(e, "focus")) {
      ev.kind = ScriptEvent::FocusEv;
      // The down field doubles as the focus state: true for gained, false for lost.
      ev.down = Bool(*f, at + "/focus");
      WarnUnknown(e, at, {"t", "frame", "focus"});
    } else if (Find(e, "quit")) {
      ev.kind = ScriptEvent::QuitEv;
      WarnUnknown(e, at, {"t", "frame", "quit"});
    } else {
      Fail(at, "needs one of key, mouse_button, mouse_move, mouse_at, touch, pad_button, pad_stick, focus, quit");
    }
    return ev;
  }
};
}  // namespace

std::optional<InputScript> InputScript::Parse(const std::string& text, std::string& error) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 7: ..." without the tag.
    std::string what = e.what();
    auto pos = what.find("] ");
    error = "invalid JSON: " + (pos == std::string::npos ? what : what.substr(pos + 2));
    return std::nullopt;
  }
  InputScript s;
  ScriptReader r{s._warnings};
  try {
    // A document that is not an object gives the same error as one whose "events" is missing or
    // not an array.
    const json* evs = j.is_object() ? ScriptReader::Find(j, "events") : nullptr;
    if (!evs || !evs->is_array()) ScriptReader::Fail("/events", "expected an array");
    s._events.reserve(evs->size());
    for (size_t i = 0; i < evs->size(); ++i) s._events.push_back(r.Event((*evs)[i], "/events/" + std::to_string(i)));
    r.WarnUnknown(j, "", {"events"});
  } catch (const BadValue& bad) {
    error = bad.path + ": " + bad.expected;
    return std::nullopt;
  }
  // The queues hold indices into the file-ordered list. Events with t 2, frame 5 and t 1 give
  // _byFrame {1} and, once sorted, _byTime {2, 0}.
  for (size_t i = 0; i < s._events.size(); ++i) (s._events[i].frame >= 0 ? s._byFrame : s._byTime).push_back(i);
  // The stable sort keeps file order among events of the same moment.
  std::stable_sort(s._byFrame.begin(), s._byFrame.end(),
                   [&](size_t a, size_t b) { return s._events[a].frame < s._events[b].frame; });
  std::stable_sort(s._byTime.begin(), s._byTime.end(),
                   [&](size_t a, size_t b) { return s._events[a].t < s._events[b].t; });
  return s;
}

std::optional<InputScript> InputScript::Load(const std::string& path, std::string& error) {
  std::string text, why;
  if (ReadRegularFile(path, text, why) != ReadStatus::Ok) {
    error = path + ": " + why;
    return std::nullopt;
  }
  auto s = Parse(text, error);
  if (!s) {
    error = path + ": " + error;
    return std::nullopt;
  }
  // Warnings get the path as errors do, so a logged line names its script.
  for (auto& w : s->_warnings) w = path + ": " + w;
  return s;
}

void InputScript::Apply(long frame, double time, InputState& input) {
  // Both queues are ordered by moment, so only the events that fall due are looked at; the
  // events of one frame then go in file order.
  _due.clear();
  // Using >= catches up on skipped moments: if time jumps from 0.25 to 0.5, an event at 0.3 is
  // applied at 0.5. The cursor never moves back, so an event cannot be applied twice.
  while (_nextByFrame < _byFrame.size() && frame >= _events[_byFrame[_nextByFrame]].frame)
    _due.push_back(_byFrame[_nextByFrame++]);
  // The small tolerance keeps rounding in the summed time from delaying an event by a frame:
  // 0.4999999999 already counts as 0.5.
  while (_nextByTime < _byTime.size() && time + 1e-9 >= _events[_byTime[_nextByTime]].t)
    _due.push_back(_byTime[_nextByTime++]);
  // Sorting the indices merges both queues into file order. Within one call this outranks time: if
  // event 5 has t 0.2 and event 6 has t 0.1, event 5 still goes first.
  std::sort(_due.begin(), _due.end());
  for (size_t i : _due) Apply(_events[i], input);
}

void InputScript::Apply(const ScriptEvent& ev, InputState& input) {
  switch (ev.kind) {
    case ScriptEvent::KeyEv: input.OnKey(ev.key, ev.down); break;
    case ScriptEvent::MouseButtonEv: input.OnMouseButton(ev.button, ev.down); break;
    case ScriptEvent::MouseMoveEv: input.OnMouseMove(ev.vec); break;
    case ScriptEvent::MouseAtEv: {
      // OnMouseMove takes a motion, so the wanted position becomes a difference from the current
      // one. On a 1280x720 screen with the pointer at (600, 300), [0.5, 0.5] sends (40, 60).
      Vec2 p = ev.vec * input.screenSize;
      input.OnMouseMove(p - input.mousePosition());
      break;
    }
    case ScriptEvent::TouchEv: input.OnTouch(ev.touchId, ev.vec * input.screenSize, ev.phase); break;
    case ScriptEvent::PadButtonEv:
      // A scripted pad has no connect event of its own, so each pad event reports the gamepad as
      // connected before its input.
      input.OnGamepadConnected(true);
      input.OnGamepadButton(ev.padButton, ev.down);
      break;
    case ScriptEvent::PadStickEv:
      // Each axis is limited separately, so [2, 0.5] becomes [1, 0.5].
      input.OnGamepadConnected(true);
      (ev.rightStick ? input.gamepadLook : input.gamepadMove) = glm::clamp(ev.vec, Vec2(-1), Vec2(1));
      break;
    // Only stored here, so the last of several focus events in a frame wins. App takes it after
    // Apply, and on a loss releases held input, including keys pressed by this same call.
    case ScriptEvent::FocusEv: _focus = ev.down; break;
    // Later events due in this call still apply, and App completes the current frame before it
    // stops.
    case ScriptEvent::QuitEv: _quit = true; break;
  }
}

}  // namespace rf
