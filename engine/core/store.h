#pragma once
// The persistent key-value store: string, float and int values in one JSON file in the per-user
// data folder (or the folder given with `--prefs DIR`). Every write is durable at once: a
// temporary file is written, flushed to disk and renamed over the old one. A missing, empty or
// corrupt file reads as empty; a corrupt one is kept beside it with a `.bad` suffix.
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

  /// The per-user data folder: $XDG_DATA_HOME/rimfire or ~/.local/share/rimfire.
  static std::filesystem::path DefaultFolder();

 private:
  using Value = std::variant<std::string, float, int>;
  void Load();
  void Save() const;
  std::filesystem::path _path;
  std::map<std::string, Value> _values;
};

/// The store the game uses (opened by the app; a store in the default folder otherwise).
KeyValueStore& Prefs();
/// Points the game's store at another folder (the app does this for `--prefs`).
void SetPrefsFolder(const std::filesystem::path& folder);

}  // namespace rf
