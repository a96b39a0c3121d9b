/*
 * Keeps one process-wide registry of asset loaders and loaded assets. A request goes to
 * LoadErased, which looks in the cache, then tries the type's registered loader, then falls back
 * to reading a JSON record through its field table, and caches what succeeds. Paths are taken
 * relative to the root when a file is read, so the root must be set before the first load.
 */
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include "engine/core/file.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/read_context.h"
#include "engine/scene/reflect.h"

namespace rf {
namespace {
constexpr size_t kMaxFileBytes = 64u << 20;

// The type is part of the key, so one path can be cached separately as two asset types.
struct Key {
  std::type_index type;
  std::string path;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const { return k.type.hash_code() ^ std::hash<std::string>()(k.path); }
};

struct LoaderEntry {
  std::string typeName;
  Assets::ErasedLoader load;
};

struct Registry {
  std::mutex mutex;  // guards the cache; loaders run outside it
  std::string root;
  std::unordered_map<std::type_index, LoaderEntry> loaders;
  std::unordered_map<Key, std::shared_ptr<const void>, KeyHash> cache;
};
// Built on first call, so loaders can be registered from other files' static initialisers whatever
// order those run in.
Registry& Reg() {
  static Registry r;
  return r;
}

// A record type with a field table loads from a JSON file of its fields (data tables,
// materials and other settings files).
std::shared_ptr<const void> LoadRecordFile(const detail::RecordInfo& info, const std::string& path,
                                           std::string& error) {
  std::string text;
  if (!Assets::ReadText(path, text, error)) return nullptr;
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    std::string what = e.what();
    // The library's messages start with a bracketed tag such as "[json.exception.parse_error.101]
    // "; only the text after it is kept.
    auto pos = what.find("] ");
    error = path + ": invalid JSON: " + (pos == std::string::npos ? what : what.substr(pos + 2));
    return nullptr;
  }
  std::shared_ptr<void> value = info.make();
  ReadContext ctx;
  ctx.file = path;
  {
    // The inner scope destroys `nested` before ctx.warnings is reported.
    AssetWarnings nested(ctx.warnings);
    detail::ReadRecord(j, info, value.get(), ctx);
  }
  AssetWarnings::Report(ctx.warnings);
  if (!ctx.ok()) {
    // All errors are reported together, one per line, so a file can be corrected in one pass.
    error = ctx.errors.front();
    for (size_t i = 1; i < ctx.errors.size(); ++i) error += "\n" + ctx.errors[i];
    return nullptr;
  }
  return value;
}
}  // namespace

void Assets::SetRoot(std::string root) {
  std::lock_guard lock(Reg().mutex);
  Reg().root = std::move(root);
}

const std::string& Assets::Root() { return Reg().root; }

std::string Assets::Resolve(const std::string& path) {
  const std::string& root = Reg().root;
  // With root "data", "a.png" becomes "data/a.png", while "/tmp/a.png" stays as it is.
  if (root.empty() || (!path.empty() && path[0] == '/')) return path;
  return root + "/" + path;
}

bool Assets::ReadText(const std::string& path, std::string& out, std::string& error) {
  std::string why;
  switch (ReadRegularFile(Resolve(path), out, why, kMaxFileBytes)) {
    case ReadStatus::Ok: return true;
    case ReadStatus::Missing: error = path + ": cannot open the file"; return false;
    case ReadStatus::Refused: error = path + ": " + why; return false;
  }
  return false;
}

void Assets::Clear() {
  std::lock_guard lock(Reg().mutex);
  Reg().cache.clear();
}

bool Assets::HasLoader(std::type_index type) {
  {
    std::lock_guard lock(Reg().mutex);
    if (Reg().loaders.count(type)) return true;
  }
  // Types without a loader still count when their record can be constructed, matching the fallback
  // in LoadErased.
  const detail::RecordInfo* r = detail::FindRecord(type);
  return r && r->make;
}

// Bypasses the cache, so each call parses the file anew; a loader that calls this gets its result
// cached by LoadErased.
std::shared_ptr<const void> Assets::LoadRecordJson(std::type_index type, const std::string& path, std::string& error) {
  const detail::RecordInfo* r = detail::FindRecord(type);
  if (!r || !r->make) {
    error = "no field table is registered for " + detail::Demangle(type.name());
    return nullptr;
  }
  return LoadRecordFile(*r, path, error);
}

void Assets::AddLoader(std::type_index type, std::string typeName, ErasedLoader loader) {
  std::lock_guard lock(Reg().mutex);
  Reg().loaders[type] = {std::move(typeName), std::move(loader)};
}

std::shared_ptr<const void> Assets::LoadErased(std::type_index type, const std::string& path, std::string& error) {
  Registry& reg = Reg();
  ErasedLoader loader;
  std::string typeName = "asset";
  // "assets/a.png" and "assets/./a.png" are one asset.
  std::string key = std::filesystem::path(path).lexically_normal().generic_string();
  {
    std::lock_guard lock(reg.mutex);
    auto it = reg.cache.find({type, key});
    if (it != reg.cache.end()) return it->second;
    auto l = reg.loaders.find(type);
    if (l != reg.loaders.end()) {
      // Copied so it can run after the lock is released: a loader may load further assets, and
      // locking this non-recursive mutex twice on one thread would deadlock.
      loader = l->second.load;
      typeName = l->second.typeName;
    }
  }
  // Checked only now so that the message can carry the registered type name.
  if (path.empty()) {
    error = "empty " + typeName + " path";
    return nullptr;
  }
  std::shared_ptr<const void> asset;
  std::string why;
  if (loader) {
    asset = loader(path, why);
  } else if (const detail::RecordInfo* r = detail::FindRecord(type); r && r->make) {
    typeName = r->name;
    asset = LoadRecordFile(*r, path, why);
  } else {
    why = "no loader is registered for " + detail::Demangle(type.name()) + " assets";
  }
  if (!asset) {
    error = "cannot load " + typeName + " '" + path + "'" + (why.empty() ? "" : ": " + why);
    return nullptr;
  }
  std::lock_guard lock(reg.mutex);
  // Another thread may have loaded it meanwhile: the first one stays.
  auto [it, inserted] = reg.cache.emplace(Key{type, key}, asset);
  return it->second;
}

}  // namespace rf
