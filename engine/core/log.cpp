/*
 * Sends log messages to stderr and to the innermost live LogCapture. Captures form a stack through
 * _previous: each one takes over on construction and hands back on destruction, so they must end
 * in reverse order of creation.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace rf {
namespace {
LogCapture* g_capture = nullptr;
LogLevel g_printLevel = LogLevel::Info;
const char* Prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "";
}
}  // namespace

void Emit(LogLevel level, std::string_view message) {
  bool print = level >= g_printLevel;
  if (g_capture) {
    // Recorded whatever the print level, so a capture also sees messages too minor to print. An
    // outer capture gets nothing while an inner one is live.
    g_capture->_records.push_back({level, std::string(message)});
    if (g_capture->_quiet) print = false;
  }
  // The length is passed explicitly because a string_view need not end in a zero byte.
  if (print) std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), int(message.size()), message.data());
}

namespace log {
void Info(std::string_view m) { Emit(LogLevel::Info, m); }
void Warning(std::string_view m) { Emit(LogLevel::Warning, m); }
void Error(std::string_view m) { Emit(LogLevel::Error, m); }
void SetPrintLevel(LogLevel level) { g_printLevel = level; }
}  // namespace log

LogCapture::LogCapture() : _previous(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = _previous; }

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
  std::vector<std::string> out;
  for (auto& r : _records)
    if (r.level == level) out.push_back(r.message);
  return out;
}

bool LogCapture::Contains(std::string_view message) const {
  // Matches the whole text, not a part of it, at any level.
  for (auto& r : _records)
    if (r.message == message) return true;
  return false;
}

}  // namespace rf
