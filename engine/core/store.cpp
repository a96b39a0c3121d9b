/*
 * Keeps settings in memory and mirrors them to one JSON file. Getters read the in-memory map; a
 * change updates that map, is noted as unsaved and goes to Save. Save takes the lock, rereads the
 * file, lays the unsaved changes on top and renames the result into place, after which memory
 * holds the merged set. If a save fails, the changes stay noted for the next one. Load and Save
 * each hold the lock during their file access, so neither may call the other while holding it: the
 * second lock would wait for the first.
 */
#include "engine/core/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/file.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace rf {
namespace fs = std::filesystem;
using nlohmann::json;

KeyValueStore::KeyValueStore(fs::path folder) : _path(std::move(folder) / "prefs.json") { Load(); }

// A variable that is set but empty counts as unset. With neither variable usable, the folder lies
// under the current directory.
fs::path KeyValueStore::DefaultFolder() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "rimfire";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local/share/rimfire";
  return fs::current_path() / ".rimfire";
}

namespace {
// Holds the store's lock file while alive (no lock when the folder cannot take one).
class FileLock {
 public:
  // Waits until the present holder lets go. The lock needs a file of its own because Save replaces
  // prefs.json by rename: a lock on prefs.json would stay with the replaced file while another
  // game locked the new one.
  explicit FileLock(const fs::path& path) {
    _fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (_fd >= 0) ::flock(_fd, LOCK_EX);
  }
  ~FileLock() {
    if (_fd >= 0) ::close(_fd);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int _fd = -1;
};

// write may take only part of the text: if a first call takes 6 of 10 bytes, the next asks for the
// other 4. An interrupted call is repeated; another error, or a call that writes nothing, gives
// false.
bool WriteAll(int fd, const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += size_t(n);
  }
  return true;
}

// Writes `text` to the first free name of `base.bad`, `base.bad.2`, ... (never over another).
fs::path KeepAside(const fs::path& base, const std::string& text) {
  for (int n = 1; n < 1000; ++n) {
    fs::path keep = base;
    keep += n == 1 ? ".bad" : ".bad." + std::to_string(n);
    // O_EXCL joins the existence test and the creation in one step, so a name another process has
    // just taken gives EEXIST and the next number is tried.
    int fd = ::open(keep.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    // Flushed before the path is returned, because Load may remove the original once it has this
    // copy.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    return ok ? keep : fs::path();
  }
  return {};
}

// Ok may still come with names in `bad`, so Load checks both. Empty and Corrupt differ only in the
// warning.
enum class Parsed { Ok, Empty, Corrupt };

// The entries of a settings file; malformed ones are named in `bad` and left out.
template <class Values>
Parsed ParseEntries(const std::string& text, Values& out, std::vector<std::string>& bad) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return Parsed::Empty;
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Parsed::Corrupt;
  for (auto& [key, v] : j.items()) {
    const json* type = v.is_object() && v.contains("type") ? &v["type"] : nullptr;
    const json* val = v.is_object() && v.contains("value") ? &v["value"] : nullptr;
    const std::string t = type && type->is_string() ? type->get<std::string>() : "";
    if (!val || (t != "string" && t != "float" && t != "int")) {
      bad.push_back("\"" + key + "\" is not {\"type\": string|float|int, \"value\": ...}");
    } else if (t == "string") {
      if (val->is_string()) out[key] = val->get<std::string>();
      else bad.push_back("\"" + key + "\" is not a string");
    } else if (t == "float") {
      // A double beyond float range would load as infinity.
      double d = val->is_number() ? val->get<double>() : NAN;
      // A whole number such as 2 is accepted and loads as 2.0f; 1e39 is finite as a double but is
      // left out.
      if (std::isfinite(d) && std::abs(d) <= double(std::numeric_limits<float>::max())) out[key] = float(d);
      else bad.push_back("\"" + key + "\" is not a number in float range");
    } else {
      // Unsigned values are compared as uint64_t, since 18446744073709551615 taken as int64_t
      // would become -1 and pass. 3000000000 is refused, and so is 2.0, which parses as a
      // floating-point number.
      bool fits = val->is_number_unsigned() ? val->get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                  : val->is_number_integer()
                      ? val->get<int64_t>() >= std::numeric_limits<int>::min() &&
                            val->get<int64_t>() <= std::numeric_limits<int>::max()
                      : false;
      if (fits) out[key] = int(val->get<int64_t>());
      else bad.push_back("\"" + key + "\" is not a whole number in int range");
    }
  }
  return Parsed::Ok;
}
}  // namespace

void KeyValueStore::Load() {
  _values.clear();
  _pending.clear();
  _cleared = false;
  _writable = true;
  std::error_code ec;
  // The store stays writable here; Save creates the folder on the first change.
  if (!fs::is_directory(_path.parent_path(), ec)) return;  // nothing stored yet
  fs::path lockPath = _path;
  lockPath += ".lock";
  FileLock lock(lockPath);
  std::string text, why;
  switch (ReadRegularFile(_path.string(), text, why)) {
    case ReadStatus::Missing: return;
    case ReadStatus::Refused:
      log::Warning("settings file " + _path.string() + " " + why +
                   "; it is left as it is and settings changed in this run are not saved");
      _writable = false;
      return;
    case ReadStatus::Ok: break;
  }
  std::vector<std::string> bad;
  Parsed parsed = ParseEntries(text, _values, bad);
  if (parsed == Parsed::Ok && bad.empty()) return;
  fs::path keep = KeepAside(_path, text);
  const std::string kept = keep.empty() ? "" : " (a copy is kept as " + keep.filename().string() + ")";
  if (parsed != Parsed::Ok) {
    log::Warning("settings file " + _path.string() + (parsed == Parsed::Empty ? " is empty" : " is corrupt") +
                 "; starting with empty settings" + kept);
    _values.clear();
    // Removed only once a copy exists; the next start then finds no file and does not warn again.
    if (!keep.empty()) fs::remove(_path, ec);
    return;
  }
  for (auto& b : bad) log::Warning("settings file " + _path.string() + ": entry " + b + "; left out" + kept);
}

// An empty `value` means deletion. It is kept in _pending as such, so that Save also drops the key
// from what it rereads from the file.
void KeyValueStore::Change(const std::string& key, std::optional<Value> value) {
  if (value) _values[key] = *value;
  else _values.erase(key);
  _pending[key] = std::move(value);
  Save();
}

void KeyValueStore::Save() {
  if (!_writable) return;
  std::error_code ec;
  fs::create_directories(_path.parent_path(), ec);
  fs::path lockPath = _path;
  lockPath += ".lock";
  FileLock lock(lockPath);
  // What another running game stored since this one read the file stays; this store's own
  // changes go on top.
  Values merged;
  std::string text, why;
  std::vector<std::string> bad;
  // After DeleteAll the file is not read, so nothing in it comes back. If it is missing or
  // unusable, the values in memory are the base. Example: the file holds a=1 and b=2, _pending
  // deletes a and sets b=5; the result is b=5 alone.
  if (_cleared || ReadRegularFile(_path.string(), text, why) != ReadStatus::Ok ||
      ParseEntries(text, merged, bad) != Parsed::Ok)
    merged = _cleared ? Values() : _values;
  for (auto& [k, v] : _pending) {
    if (v) merged[k] = *v;
    else merged.erase(k);
  }
  json j = json::object();
  for (auto& [k, v] : merged) {
    if (auto* s = std::get_if<std::string>(&v)) j[k] = {{"type", "string"}, {"value", *s}};
    if (auto* f = std::get_if<float>(&v)) j[k] = {{"type", "float"}, {"value", *f}};
    if (auto* i = std::get_if<int>(&v)) j[k] = {{"type", "int"}, {"value", *i}};
  }
  // The replace handler keeps dump from throwing on invalid UTF-8 in a key; SetString converts
  // only the value.
  text = j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  // A temporary name of this store's own: two games writing at once never share one.
  std::string tmp = _path.string() + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    log::Error("settings file " + _path.string() + " cannot be written");
    return;
  }
  ::fchmod(fd, 0644);
  // The data must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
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
  // From here on the getters also see what another game stored.
  _values = std::move(merged);
  _pending.clear();
  _cleared = false;
}

void KeyValueStore::DeleteKey(const std::string& key) {
  if (_values.count(key)) Change(key, std::nullopt);
}
void KeyValueStore::DeleteAll() {
  // Earlier unsaved changes must go too, or Save would put them on top of the emptied store.
  // _cleared stays set until a save succeeds.
  _values.clear();
  _pending.clear();
  _cleared = true;
  Save();
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& fallback) const {
  auto it = _values.find(key);
  if (it == _values.end()) return fallback;
  auto* s = std::get_if<std::string>(&it->second);
  return s ? *s : fallback;
}
// Types are not converted: a key stored as int 3 gives the fallback here.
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
  Change(key, ValidUtf8(value));  // the file is JSON, which holds only valid UTF-8
}
void KeyValueStore::SetFloat(const std::string& key, float value) {
  // JSON has no infinity or NaN: written, it would read back as a malformed entry and cost
  // every other setting on the next start.
  if (!std::isfinite(value)) {
    log::Warning("settings value \"" + key + "\" is not a finite number; not saved");
    return;
  }
  Change(key, value);
}
void KeyValueStore::SetInt(const std::string& key, int value) { Change(key, value); }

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

// The new store is loaded before the old one is destroyed. References obtained from Prefs()
// earlier are invalid afterwards.
void SetPrefsFolder(const fs::path& folder) { PrefsSlot() = std::make_unique<KeyValueStore>(folder); }

}  // namespace rf
