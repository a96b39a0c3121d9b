// Template files: loaded once through the asset registry, nested templates expanded, cycles
// refused.
#include <algorithm>
#include <filesystem>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/scene_desc.h"
#include "engine/scene/scene_reader.h"

namespace rf {
namespace detail {
GameObject* BuildTemplate(World& world, const Template& t, GameObject* parent, const Vec3* position,
                          const Quat* rotation);
}

namespace {
// The templates being read on this thread, outermost first (a nested template that is already
// on this list is a cycle).
thread_local std::vector<std::string> t_reading;

// Gives the spellings of one path a single key: "a/./b.json" and "a/x/../b.json" both become
// "a/b.json". It works on the text alone and does not follow links on disk.
std::string Normal(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().generic_string();
}

TemplateFile ReadTemplate(const std::string& path) {
  TemplateFile out;
  std::string key = Normal(path);
  if (std::find(t_reading.begin(), t_reading.end(), key) != t_reading.end()) {
    // Spells out the whole chain, for example "a.json -> b.json -> a.json".
    std::string chain;
    for (auto& p : t_reading) chain += p + " -> ";
    out.errors.push_back("template cycle: " + chain + key);
    return out;
  }
  std::string text, error;
  if (!Assets::ReadText(path, text, error)) {
    out.errors.push_back(error);
    return out;
  }
  t_reading.push_back(key);
  // The old value is put back rather than false, because an outer template read or a loading
  // thread may have set the flag already and still needs it.
  bool defer = detail::t_deferHandles;
  detail::t_deferHandles = true;  // prototypes take no handles (and this may be a worker thread)
  out = ReadTemplateText(text, path);
  detail::t_deferHandles = defer;
  t_reading.pop_back();
  return out;
}

void RegisterTemplateLoader() {
  // Loads can come from several threads; call_once registers the loader a single time and makes
  // the others wait until that is done.
  static std::once_flag once;
  std::call_once(once, [] {
    Assets::RegisterLoader<Template>("template", [](const std::string& path, std::string& error) {
      TemplateFile f = ReadTemplate(path);
      AssetWarnings::Report(f.warnings);
      // A null result marks the failure, and the list of errors is folded into the one string the
      // loader can return.
      if (!f.result) error = JoinErrors(f.errors);
      return f.result;
    });
  });
}
}  // namespace

TemplateRef LoadTemplate(const std::string& path, std::string& error) {
  RegisterTemplateLoader();
  // The registry is asked by the normalised path, so different spellings share one template, while
  // the returned reference keeps the path as the caller wrote it.
  AssetRef<Template> t = Assets::Load<Template>(Normal(path), error);
  if (!t) return {};
  return TemplateRef(path, t.shared());
}

// Reads the file directly instead of asking the registry for it, so a repeated check sees the
// file's present text. An empty result means no errors; `warnings` may be null.
std::vector<std::string> CheckTemplateFile(const std::string& path, std::vector<std::string>* warnings) {
  TemplateFile f = ReadTemplate(path);
  if (warnings) warnings->insert(warnings->end(), f.warnings.begin(), f.warnings.end());
  return f.errors;
}

GameObject* TemplateRef::Instantiate(World& world, GameObject* parent) const {
  // An empty reference is logged and gives null, so callers must check the result.
  if (!_template) {
    log::Error("Instantiate: the template reference is empty");
    return nullptr;
  }
  return detail::BuildTemplate(world, *_template, parent, nullptr, nullptr);
}

GameObject* TemplateRef::Instantiate(World& world, Vec3 position, Quat rotation, GameObject* parent) const {
  if (!_template) {
    log::Error("Instantiate: the template reference is empty");
    return nullptr;
  }
  // These point at this call's own parameters and are valid only until it returns.
  return detail::BuildTemplate(world, *_template, parent, &position, &rotation);
}

}  // namespace rf
