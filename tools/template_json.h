#pragma once
// template_json: the pieces the template generators share to write characters as template files:
// rounded vectors and colours, transforms, primitive meshes, the object tree, finding an object by
// name, footsteps, key order and writing the file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/reflect.h"

namespace rf::template_json {

using json = nlohmann::ordered_json;

inline double Round(float v) { return std::round(double(v) * 10000.0) / 10000.0; }
inline json Vec(rf::Vec3 v) { return {Round(v.x), Round(v.y), Round(v.z)}; }
inline json Rgb(rf::Color c) { return {Round(c.r), Round(c.g), Round(c.b)}; }

/// The local position, rotation and scale that differ from the identity.
inline json Transform(const rf::Transform& t) {
  json out = json::object();
  if (t.localPosition() != rf::Vec3(0)) out["position"] = Vec(t.localPosition());
  rf::Vec3 e = t.localEulerAngles();
  if (e != rf::Vec3(0)) out["rotation"] = Vec(e);
  if (t.localScale() != rf::Vec3(1)) out["scale"] = Vec(t.localScale());
  return out;
}

/// The file name of a primitive mesh ("" for any other mesh).
inline std::string MeshName(const rf::MeshRenderer& r) {
  const std::pair<rf::PrimitiveType, const char*> kinds[] = {{rf::PrimitiveType::Cube, "primitive:Cube"},
                                                             {rf::PrimitiveType::Sphere, "primitive:Sphere"},
                                                             {rf::PrimitiveType::Capsule, "primitive:Capsule"},
                                                             {rf::PrimitiveType::Cylinder, "primitive:Cylinder"}};
  for (auto [type, name] : kinds)
    if (r.mesh.get() == rf::Primitive(type).get()) return name;
  return "";
}

/// A component as its type and reflected fields.
inline json Fields(const rf::Component& c, const char* type) {
  json out = {{"type", type}};
  nlohmann::json f = rf::WriteFields(c);
  for (auto it = f.begin(); it != f.end(); ++it) out[it.key()] = json::parse(it.value().dump());
  return out;
}

/// The object tree as scene-file objects: names, transforms and mesh renderers, with `extra`
/// (object, its json, its component list) adding what a character keeps on its bones.
template <class Extra>
json ObjectJson(const rf::GameObject& o, const Extra& extra) {
  json j = {{"name", o.name}};
  json t = Transform(o.transform());
  if (!t.empty()) j["transform"] = t;
  json components = json::array();
  if (auto* r = o.GetComponent<rf::MeshRenderer>())
    components.push_back({{"type", "MeshRenderer"}, {"mesh", MeshName(*r)}, {"color", Rgb(r->color)}});
  extra(o, j, components);
  if (!components.empty()) j["components"] = components;
  if (!o.children().empty()) {
    j["children"] = json::array();
    for (auto* c : o.children()) j["children"].push_back(ObjectJson(*c, extra));
  }
  return j;
}

inline json* FindByName(json& j, const std::string& name) {
  if (j.value("name", "") == name) return &j;
  if (j.contains("children"))
    for (auto& c : j["children"])
      if (json* f = FindByName(c, name)) return f;
  return nullptr;
}

/// Footsteps from the feet: a 3D source of their own, so a step never cuts off another sound.
inline json Feet(double volume) {
  return {{"id", "feet"},
          {"name", "Feet"},
          {"components", json::array({{{"type", "AudioSource"},
                                       {"playOnAwake", false},
                                       {"volume", volume},
                                       {"spatialBlend", 1},
                                       {"minDistance", 2},
                                       {"maxDistance", 40}}})}};
}
inline json Footsteps() {
  return {{"type", "FootstepSounds"},
          {"footstepLayers", {"Default"}},
          {"audioSource", "feet"},
          {"footsetpData", "assets/data/footsteps.json"}};
}

/// Scene objects with their keys in the order a designer reads them (type first in components).
inline json Ordered(const json& j) {
  if (j.is_array()) {
    json out = json::array();
    for (auto& e : j) out.push_back(Ordered(e));
    return out;
  }
  if (!j.is_object()) return j;
  json out = json::object();
  for (const char* key : {"type", "id", "template", "name", "tag", "layer", "active", "transform", "overrides"})
    if (j.contains(key)) out[key] = Ordered(j[key]);
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!out.contains(it.key()) && it.key() != "components" && it.key() != "children")
      out[it.key()] = Ordered(it.value());
  for (const char* key : {"components", "children"})
    if (j.contains(key)) out[key] = Ordered(j[key]);
  return out;
}

/// Writes the text and a closing newline; says what it wrote, or on stderr that it could not.
inline bool WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text << '\n';
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return false;
  }
  std::printf("wrote %s\n", path.string().c_str());
  return true;
}

}  // namespace rf::template_json
