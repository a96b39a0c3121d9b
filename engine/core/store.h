#pragma once
// The persistent key-value store: string, float and int values in one JSON file in the per-user
// data folder (or the folder given with `--prefs DIR`). Every write is durable at once: a
// temporary file of this store's own is written, flushed to disk and renamed over the old one.
// Writes hold a lock on `prefs.json.lock` and re-read the file first, so two running games
// each keep what the other stored (the last change of a key wins).
// What the user stored is never lost to a bad read:
// - a file that exists but cannot be read (no permission, a folder or FIFO of that name) is
//   left alone; the settings live in memory for the run and are not written;
// - an empty or corrupt file reads as empty and is kept as `prefs.json.bad` (`.bad.2`, `.bad.3`
//   ... when that name is taken);
// - a malformed entry (wrong type, a float beyond float range, an int beyond int range) is
//   left out with a warning, the other entries load, and the file is copied aside the same way.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace rf {

class KeyValueStore {
 public:
  /// Opens (or starts) the store file `folder/prefs.json`.
  explicit KeyValueStore(std::filesystem::path folder);

  bool HasKey(const std::string& key) const { return _values.count(key) != 0; }
  void DeleteKey(const std::string& key);
  void DeleteAll();

  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  float GetFloat(const std::string& key, float fallback = 0) const;
  int GetInt(const std::string& key, int fallback = 0) const;
  void SetString(const std::string& key, const std::string& value);
  /// A non-finite value is refused with a warning (the key keeps its old value).
  void SetFloat(const std::string& key, float value);
  void SetInt(const std::string& key, int value);

  const std::filesystem::path& path() const { return _path; }
  /// False when the file exists but could not be read: changes then stay in memory.
  bool writable() const { return _writable; }

  /// The per-user data folder: $XDG_DATA_HOME/rimfire or ~/.local/share/rimfire.
  static std::filesystem::path DefaultFolder();

 private:
  using Value = std::variant<std::string, float, int>;
  using Values = std::map<std::string, Value>;
  void Load();
  void Save();
  void Change(const std::string& key, std::optional<Value> value);
  std::filesystem::path _path;
  Values _values;
  std::map<std::string, std::optional<Value>> _pending;  // changes not yet written (empty: deleted)
  bool _cleared = false;                                 // DeleteAll since the last write
  bool _writable = true;
};

/// The store the game uses (opened by the app; a store in the default folder otherwise).
KeyValueStore& Prefs();
/// Points the game's store at another folder (the app does this for `--prefs`).
void SetPrefsFolder(const std::filesystem::path& folder);

}  // namespace rf
