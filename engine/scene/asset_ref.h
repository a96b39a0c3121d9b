#pragma once
// Assets by path, loaded once, and templates (object trees in files that the game instantiates
// at run time: bullets, decals, enemies).
//
// Engine layers register a loader per asset type; scene fields of type AssetRef<T> then load
// through it:
//   rf::Assets::RegisterLoader<Texture>("texture", [](const std::string& path, std::string& error)
//       -> std::shared_ptr<Texture> { ... });
// Loaders may run on the background loading thread: they read and decode, and leave GPU or
// device uploads for first use on the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "engine/core/math.h"

namespace rf {

class GameObject;
class World;
class Template;

namespace detail {
template <class A>
struct AssetTypeNameHolder {
  static inline std::string name;
};
}  // namespace detail

/// The name the loader of A registered ("texture"); "asset" before registration.
template <class A>
const char* AssetTypeName() {
  const std::string& n = detail::AssetTypeNameHolder<A>::name;
  return n.empty() ? "asset" : n.c_str();
}

/// A shared, immutable asset with the path it came from.
template <class A>
class AssetRef {
 public:
  AssetRef() = default;
  AssetRef(std::string path, std::shared_ptr<const A> asset) : _path(std::move(path)), _asset(std::move(asset)) {}
  const A* get() const { return _asset.get(); }
  const A* operator->() const { return _asset.get(); }
  const A& operator*() const { return *_asset; }
  explicit operator bool() const { return _asset != nullptr; }
  const std::string& path() const { return _path; }
  const std::shared_ptr<const A>& shared() const { return _asset; }
  void Set(std::string path, std::shared_ptr<const A> asset) {
    _path = std::move(path);
    _asset = std::move(asset);
  }
  bool operator==(const AssetRef& o) const { return _asset == o._asset; }

 private:
  std::string _path;
  std::shared_ptr<const A> _asset;
};

/// The asset registry: one loader per asset type, each path loaded once.
class Assets {
 public:
  template <class A>
  using Loader = std::function<std::shared_ptr<A>(const std::string& path, std::string& error)>;

  /// Registers (or replaces) the loader of asset type A; `typeName` appears in messages.
  template <class A>
  static void RegisterLoader(std::string typeName, Loader<A> loader) {
    detail::AssetTypeNameHolder<A>::name = typeName;
    AddLoader(typeid(A), std::move(typeName),
              [loader = std::move(loader)](const std::string& path, std::string& error) -> std::shared_ptr<const void> {
                return loader(path, error);
              });
  }

  /// The asset at `path` (relative to the asset root), loading it on first use; null with
  /// `error` set when it cannot be loaded (failures are not cached).
  template <class A>
  static AssetRef<A> Load(const std::string& path, std::string& error) {
    auto p = LoadErased(typeid(A), path, error);
    if (!p) return {};
    return AssetRef<A>(path, std::static_pointer_cast<const A>(p));
  }

  /// The folder paths are relative to (default: the working directory).
  static void SetRoot(std::string root);
  static const std::string& Root();
  /// The full file-system path of an asset path.
  static std::string Resolve(const std::string& path);
  /// Reads a whole file (at most 64 MB); false with `error` set otherwise.
  static bool ReadText(const std::string& path, std::string& out, std::string& error);
  /// Drops every cached asset (those still referenced stay alive with their users).
  static void Clear();
  /// True when a loader (or a record table) exists for A.
  static bool HasLoader(std::type_index type);

  /// Reads a record type's JSON file through its field table (for loaders that take several
  /// file kinds); null with `error` set when it cannot.
  static std::shared_ptr<const void> LoadRecordJson(std::type_index type, const std::string& path, std::string& error);

  using ErasedLoader = std::function<std::shared_ptr<const void>(const std::string&, std::string&)>;
  static void AddLoader(std::type_index type, std::string typeName, ErasedLoader loader);
  static std::shared_ptr<const void> LoadErased(std::type_index type, const std::string& path, std::string& error);
};

/// A reference to a template file. Instantiating builds a fresh copy of its object tree in the
/// world, created (and activated, when active) inside the call, references remapped.
class TemplateRef {
 public:
  TemplateRef() = default;
  TemplateRef(std::string path, std::shared_ptr<const Template> t) : _path(std::move(path)), _template(std::move(t)) {}

  /// Null (with an error logged) when the reference is empty.
  GameObject* Instantiate(World& world, GameObject* parent = nullptr) const;
  /// Places the root at a world position and rotation.
  GameObject* Instantiate(World& world, Vec3 position, Quat rotation, GameObject* parent = nullptr) const;

  explicit operator bool() const { return _template != nullptr; }
  const std::string& path() const { return _path; }
  const std::shared_ptr<const Template>& get() const { return _template; }
  bool operator==(const TemplateRef& o) const { return _template == o._template; }

 private:
  std::string _path;
  std::shared_ptr<const Template> _template;
};

/// Loads a template file (and the templates it nests) once; empty with `error` set on failure.
TemplateRef LoadTemplate(const std::string& path, std::string& error);

}  // namespace rf
