#include "engine/core/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"

namespace rf {
namespace fs = std::filesystem;
using nlohmann::json;

KeyValueStore::KeyValueStore(fs::path folder) : _path(std::move(folder) / "prefs.json") { Load(); }

fs::path KeyValueStore::DefaultFolder() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "rimfire";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local/share/rimfire";
  return fs::current_path() / ".rimfire";
}

void KeyValueStore::Load() {
  _values.clear();
  std::error_code ec;
  if (!fs::exists(_path, ec)) return;
  std::ifstream in(_path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  auto bad = [&](const std::string& why) {
    log::Warning("settings file " + _path.string() + " " + why + "; starting with empty settings");
    fs::path keep = _path;
    keep += ".bad";
    fs::rename(_path, keep, ec);
    _values.clear();
  };
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    bad("is empty");
    return;
  }
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    bad("is corrupt");
    return;
  }
  for (auto& [key, v] : j.items()) {
    if (!v.is_object() || !v.contains("type") || !v.contains("value")) {
      bad("has a malformed entry \"" + key + "\"");
      return;
    }
    const std::string type = v["type"].is_string() ? v["type"].get<std::string>() : "";
    const json& val = v["value"];
    if (type == "string" && val.is_string())
      _values[key] = val.get<std::string>();
    else if (type == "float" && val.is_number())
      _values[key] = val.get<float>();
    else if (type == "int" && val.is_number_integer())
      _values[key] = val.get<int>();
    else {
      bad("has a malformed entry \"" + key + "\"");
      return;
    }
  }
}

void KeyValueStore::Save() const {
  json j = json::object();
  for (auto& [k, v] : _values) {
    if (auto* s = std::get_if<std::string>(&v)) j[k] = {{"type", "string"}, {"value", *s}};
    if (auto* f = std::get_if<float>(&v)) j[k] = {{"type", "float"}, {"value", *f}};
    if (auto* i = std::get_if<int>(&v)) j[k] = {{"type", "int"}, {"value", *i}};
  }
  std::string text = j.dump(2) + "\n";
  std::error_code ec;
  fs::create_directories(_path.parent_path(), ec);
  fs::path tmp = _path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    log::Error("settings file " + _path.string() + " cannot be written");
    return;
  }
  size_t off = 0;
  bool ok = true;
  while (off < text.size()) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n <= 0) {
      ok = false;
      break;
    }
    off += size_t(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || std::rename(tmp.c_str(), _path.c_str()) != 0) {
    log::Error("settings file " + _path.string() + " cannot be written");
    ::unlink(tmp.c_str());
    return;
  }
  // Make the rename itself durable.
  int dfd = ::open(_path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void KeyValueStore::DeleteKey(const std::string& key) {
  if (_values.erase(key)) Save();
}
void KeyValueStore::DeleteAll() {
  _values.clear();
  Save();
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& fallback) const {
  auto it = _values.find(key);
  if (it == _values.end()) return fallback;
  auto* s = std::get_if<std::string>(&it->second);
  return s ? *s : fallback;
}
float KeyValueStore::GetFloat(const std::string& key, float fallback) const {
  auto it = _values.find(key);
  if (it == _values.end()) return fallback;
  auto* f = std::get_if<float>(&it->second);
  return f ? *f : fallback;
}
int KeyValueStore::GetInt(const std::string& key, int fallback) const {
  auto it = _values.find(key);
  if (it == _values.end()) return fallback;
  auto* i = std::get_if<int>(&it->second);
  return i ? *i : fallback;
}
void KeyValueStore::SetString(const std::string& key, const std::string& value) {
  _values[key] = value;
  Save();
}
void KeyValueStore::SetFloat(const std::string& key, float value) {
  // JSON has no infinity or NaN: written, it would read back as a malformed entry and cost
  // every other setting on the next start.
  if (!std::isfinite(value)) {
    log::Warning("settings value \"" + key + "\" is not a finite number; not saved");
    return;
  }
  _values[key] = value;
  Save();
}
void KeyValueStore::SetInt(const std::string& key, int value) {
  _values[key] = value;
  Save();
}

namespace {
std::unique_ptr<KeyValueStore>& PrefsSlot() {
  static std::unique_ptr<KeyValueStore> store;
  return store;
}
}  // namespace

KeyValueStore& Prefs() {
  auto& s = PrefsSlot();
  if (!s) s = std::make_unique<KeyValueStore>(KeyValueStore::DefaultFolder());
  return *s;
}

void SetPrefsFolder(const fs::path& folder) { PrefsSlot() = std::make_unique<KeyValueStore>(folder); }

}  // namespace rf
