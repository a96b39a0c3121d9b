#pragma once
// The run trace: JSON lines of hub events and state samples.
//   {"frame": 31, "time": 0.5166, "event": "PlayerFire"}
//   {"frame": 60, "time": 1.0, "state": {...}}
#include <fstream>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace rf {

class Trace {
 public:
  /// Opens the trace file; false (with an error) when it cannot be written.
  bool Open(const std::string& path);
  bool isOpen() const { return _out.is_open(); }
  void Close();
  void Event(std::string_view name);
  void Event(std::string_view name, const nlohmann::json& payload);
  void State(const nlohmann::json& state);
  /// Any other record (scene loads, notes); `fields` is merged with frame and time.
  void Record(const nlohmann::json& fields);

 private:
  std::ofstream _out;
};

/// `text` with every byte sequence that is not valid UTF-8 replaced by U+FFFD (JSON holds only
/// valid UTF-8; names of files and objects may not be).
std::string ValidUtf8(std::string_view text);

/// The process trace (closed unless the app opened it with --trace).
Trace& TraceLog();

}  // namespace rf
