/*
 * Turns the scene list's JSON into a vector of entries and hands the layer names to
 * layers::SetName. Load gathers errors and carries on past a bad layer or scene, so one run
 * reports them together; an unreadable file or a wrong top-level shape ends it early. The lookups
 * return pointers into the vector, so they go stale at the next Load.
 */
#include "engine/scene/scene_list.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/core/layers.h"
#include "engine/scene/asset_ref.h"

namespace rf {
namespace {
using nlohmann::json;

void ReadLayers(const json& j, const std::string& file, std::vector<std::string>& errors) {
  if (!j.is_object()) {
    errors.push_back(file + ": /layers: expected an object of layer index to name");
    return;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    int index = -1;
    const std::string& k = it.key();
    auto [end, ec] = std::from_chars(k.data(), k.data() + k.size(), index);
    std::string where = file + ": /layers/" + k + ": ";
    // The number must use up the whole key: "8x" parses as 8 but stops before the x, so it is
    // refused, as are "7" and an empty key.
    if (ec != std::errc() || end != k.data() + k.size() || index < 8 || index >= layers::kCount) {
      errors.push_back(where + "the game's layers are numbered 8 to 31");
    } else if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
      errors.push_back(where + "expected a layer name");
    } else {
      layers::SetName(index, it->get<std::string>());
    }
  }
}
}  // namespace

bool SceneList::Load(const std::string& path, std::vector<std::string>& errors) {
  // The caller's vector may already hold errors, so success means that it has not grown since
  // here.
  size_t before = errors.size();
  _path = path;
  _scenes.clear();
  std::string text, error;
  if (!Assets::ReadText(path, text, error)) {
    errors.push_back(error);
    return false;
  }
  // With exceptions switched off, malformed text gives a discarded value instead of a throw.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
    errors.push_back(path + ": expected an object with a \"scenes\" array");
    return false;
  }
  if (j.contains("layers")) ReadLayers(j["layers"], path, errors);
  const json& scenes = j["scenes"];
  for (size_t i = 0; i < scenes.size(); ++i) {
    const json& s = scenes[i];
    std::string where = path + ": /scenes/" + std::to_string(i) + ": ";
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("path") ||
        !s["path"].is_string()) {
      errors.push_back(where + "expected {\"name\": ..., \"path\": ...}");
      continue;
    }
    SceneEntry e{int(i), s["name"].get<std::string>(), s["path"].get<std::string>()};
    // A duplicate is reported but still stored, which keeps later entries in their places; ByName
    // finds the first.
    if (ByName(e.name)) errors.push_back(where + "a second scene named '" + e.name + "'");
    _scenes.push_back(std::move(e));
  }
  if (_scenes.empty() && errors.size() == before) errors.push_back(path + ": the list has no scenes (scene 0 is home)");
  return errors.size() == before;
}

const SceneEntry* SceneList::ByIndex(int buildIndex) const {
  return buildIndex >= 0 && buildIndex < int(_scenes.size()) ? &_scenes[buildIndex] : nullptr;
}

const SceneEntry* SceneList::ByName(std::string_view name) const {
  for (auto& s : _scenes)
    if (s.name == name) return &s;
  return nullptr;
}

const SceneEntry* SceneList::ByNameOrIndex(std::string_view v) const {
  // Names win over numbers: a scene named "2" hides build index 2.
  if (const SceneEntry* e = ByName(v)) return e;
  int index = -1;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), index);
  if (ec == std::errc() && end == v.data() + v.size()) return ByIndex(index);
  return nullptr;
}

}  // namespace rf
