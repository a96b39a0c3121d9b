#include "engine/core/trace.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace rf {
using nlohmann::json;

bool Trace::Open(const std::string& path) {
  _out.open(path, std::ios::out | std::ios::trunc);
  if (!_out) {
    log::Error("trace file " + path + " cannot be written");
    return false;
  }
  return true;
}

void Trace::Close() {
  if (_out.is_open()) _out.close();
}

void Trace::Record(const json& fields) {
  if (!_out.is_open()) return;
  json j = json::object();
  j["frame"] = Time().frameCount;
  j["time"] = std::round(Time().unscaledTime * 10000.0) / 10000.0;
  for (auto& [k, v] : fields.items()) j[k] = v;
  // Names come from files and players: text that is not valid UTF-8 is written with U+FFFD in
  // place of the bad bytes rather than stopping the writer.
  _out << j.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  _out.flush();
}

void Trace::Event(std::string_view name) {
  if (!_out.is_open()) return;
  Record({{"event", std::string(name)}});
}

void Trace::Event(std::string_view name, const json& payload) {
  if (!_out.is_open()) return;
  Record({{"event", std::string(name)}, {"payload", payload}});
}

void Trace::State(const json& state) {
  if (!_out.is_open()) return;
  Record({{"state", state}});
}

std::string ValidUtf8(std::string_view text) {
  std::string s(text);
  std::string quoted = json(std::move(s)).dump(-1, ' ', false, json::error_handler_t::replace);
  return json::parse(quoted).get<std::string>();
}

Trace& TraceLog() {
  static Trace t;
  return t;
}

}  // namespace rf
