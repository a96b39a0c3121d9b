#pragma once
// Error, warning and info records. They go to stderr; tests capture them to assert on
// exact messages.
#include <string>
#include <string_view>
#include <vector>

namespace rf {

enum class LogLevel { Info, Warning, Error };

struct LogRecord {
  LogLevel level;
  std::string message;
};

namespace log {
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
/// Records below this level are not printed (they are still captured). Default Info.
void SetPrintLevel(LogLevel level);
}  // namespace log

/// While alive, every record is also kept here (captures nest; the innermost one sees it).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogRecord>& Records() const { return _records; }
  std::vector<std::string> Messages(LogLevel level) const;
  bool Contains(std::string_view message) const;
  /// When quiet (the default), captured records are not printed to stderr.
  void SetQuiet(bool quiet) { _quiet = quiet; }
  bool Quiet() const { return _quiet; }
  void Clear() { _records.clear(); }

 private:
  friend void Emit(LogLevel, std::string_view);
  std::vector<LogRecord> _records;
  LogCapture* _previous = nullptr;
  bool _quiet = true;
};

}  // namespace rf
