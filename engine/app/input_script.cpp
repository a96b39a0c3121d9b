#include "engine/app/input_script.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace rf {
using nlohmann::json;

std::optional<InputScript> InputScript::Parse(const std::string& text, std::string& error) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = "not valid JSON";
    return std::nullopt;
  }
  if (!j.is_object() || !j.contains("events") || !j["events"].is_array()) {
    error = "/events: expected an array";
    return std::nullopt;
  }
  InputScript s;
  const auto& evs = j["events"];
  for (size_t i = 0; i < evs.size(); ++i) {
    const json& e = evs[i];
    std::string at = "/events/" + std::to_string(i);
    if (!e.is_object()) {
      error = at + ": expected an object";
      return std::nullopt;
    }
    ScriptEvent ev;
    if (e.contains("t")) {
      if (!e["t"].is_number() || e["t"].get<double>() < 0) {
        error = at + "/t: expected seconds >= 0";
        return std::nullopt;
      }
      ev.t = e["t"].get<double>();
    } else if (e.contains("frame")) {
      if (!e["frame"].is_number_integer() || e["frame"].get<long>() < 1) {
        error = at + "/frame: expected a frame number >= 1";
        return std::nullopt;
      }
      ev.frame = e["frame"].get<long>();
    } else {
      error = at + ": needs \"t\" or \"frame\"";
      return std::nullopt;
    }
    bool down = e.value("down", true);
    ev.down = down;
    auto vec2 = [&](const char* name, Vec2& out) {
      const json& v = e[name];
      if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
      out = {v[0].get<float>(), v[1].get<float>()};
      return true;
    };
    if (e.contains("key")) {
      auto k = e["key"].is_string() ? KeyFromName(e["key"].get<std::string>()) : std::nullopt;
      if (!k) {
        error = at + "/key: unknown key name";
        return std::nullopt;
      }
      ev.kind = ScriptEvent::KeyEv;
      ev.key = *k;
    } else if (e.contains("mouse_button")) {
      std::string b = e["mouse_button"].is_string() ? e["mouse_button"].get<std::string>() : "";
      ev.kind = ScriptEvent::MouseButtonEv;
      if (b == "left") ev.button = 0;
      else if (b == "right") ev.button = 1;
      else if (b == "middle") ev.button = 2;
      else {
        error = at + "/mouse_button: expected left, right or middle";
        return std::nullopt;
      }
    } else if (e.contains("mouse_move")) {
      ev.kind = ScriptEvent::MouseMoveEv;
      if (!vec2("mouse_move", ev.vec)) {
        error = at + "/mouse_move: expected [dx, dy]";
        return std::nullopt;
      }
    } else if (e.contains("mouse_at")) {
      ev.kind = ScriptEvent::MouseAtEv;
      if (!vec2("mouse_at", ev.vec)) {
        error = at + "/mouse_at: expected [x, y] in 0..1";
        return std::nullopt;
      }
    } else if (e.contains("touch")) {
      const json& t = e["touch"];
      ev.kind = ScriptEvent::TouchEv;
      if (!t.is_object() || !t.contains("x") || !t.contains("y") || !t["x"].is_number() || !t["y"].is_number()) {
        error = at + "/touch: expected {\"id\", \"x\", \"y\", \"phase\"}";
        return std::nullopt;
      }
      ev.touchId = t.value("id", 0);
      ev.vec = {t["x"].get<float>(), t["y"].get<float>()};
      std::string ph = t.value("phase", std::string("down"));
      if (ph == "down") ev.phase = TouchPhase::Began;
      else if (ph == "move") ev.phase = TouchPhase::Moved;
      else if (ph == "up") ev.phase = TouchPhase::Ended;
      else {
        error = at + "/touch/phase: expected down, move or up";
        return std::nullopt;
      }
    } else if (e.contains("pad_button")) {
      auto b = e["pad_button"].is_string() ? GamepadButtonFromName(e["pad_button"].get<std::string>()) : std::nullopt;
      if (!b) {
        error = at + "/pad_button: unknown gamepad button";
        return std::nullopt;
      }
      ev.kind = ScriptEvent::PadButtonEv;
      ev.padButton = *b;
    } else if (e.contains("pad_stick")) {
      std::string which = e["pad_stick"].is_string() ? e["pad_stick"].get<std::string>() : "";
      if (which != "left" && which != "right") {
        error = at + "/pad_stick: expected left or right";
        return std::nullopt;
      }
      ev.kind = ScriptEvent::PadStickEv;
      ev.rightStick = which == "right";
      if (!e.contains("value") || !vec2("value", ev.vec)) {
        error = at + "/value: expected [x, y] in -1..1";
        return std::nullopt;
      }
    } else if (e.contains("focus")) {
      if (!e["focus"].is_boolean()) {
        error = at + "/focus: expected true or false";
        return std::nullopt;
      }
      ev.kind = ScriptEvent::FocusEv;
      ev.down = e["focus"].get<bool>();
    } else if (e.contains("quit")) {
      ev.kind = ScriptEvent::QuitEv;
    } else {
      error = at + ": needs one of key, mouse_button, mouse_move, mouse_at, touch, pad_button, pad_stick, focus, quit";
      return std::nullopt;
    }
    s._events.push_back(ev);
  }
  return s;
}

std::optional<InputScript> InputScript::Load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot be read";
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), error);
}

void InputScript::Apply(long frame, double time, InputState& input) {
  // Events are checked in file order; each is applied once, when its moment has come.
  for (size_t i = _next; i < _events.size(); ++i) {
    ScriptEvent& ev = _events[i];
    if (ev.applied) continue;
    bool due = ev.frame >= 0 ? frame >= ev.frame : time + 1e-9 >= ev.t;
    if (!due) continue;
    switch (ev.kind) {
      case ScriptEvent::KeyEv: input.OnKey(ev.key, ev.down); break;
      case ScriptEvent::MouseButtonEv: input.OnMouseButton(ev.button, ev.down); break;
      case ScriptEvent::MouseMoveEv: input.OnMouseMove(ev.vec); break;
      case ScriptEvent::MouseAtEv: {
        Vec2 p = ev.vec * input.screenSize;
        input.OnMouseMove(p - input.mousePosition());
        break;
      }
      case ScriptEvent::TouchEv: input.OnTouch(ev.touchId, ev.vec * input.screenSize, ev.phase); break;
      case ScriptEvent::PadButtonEv:
        input.OnGamepadConnected(true);
        input.OnGamepadButton(ev.padButton, ev.down);
        break;
      case ScriptEvent::PadStickEv:
        input.OnGamepadConnected(true);
        (ev.rightStick ? input.gamepadLook : input.gamepadMove) = glm::clamp(ev.vec, Vec2(-1), Vec2(1));
        break;
      case ScriptEvent::FocusEv: _focus = ev.down; break;
      case ScriptEvent::QuitEv: _quit = true; break;
    }
    ev.applied = true;
  }
  while (_next < _events.size() && _events[_next].applied) ++_next;
}

}  // namespace rf
