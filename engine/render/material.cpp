/*
 * Holds a surface's look as fixed fields plus floats and colours looked up by name. Each object
 * has its own id, and a version counts changes to the named properties and whole assignments.
 * Writing a public field directly does not raise that version.
 */
#include "engine/render/material.h"

#include <atomic>

namespace rf {
namespace {
// Starts at 1, so no material gets id 0; atomic, so materials made on different threads still get
// distinct ids.
std::atomic<uint64_t> g_nextMaterialId{1};
}

Material::Material() : _id(g_nextMaterialId++) {}

// A copy is a new material with a fresh id.
Material::Material(const Material& o)
    : name(o.name), shader(o.shader), blend(o.blend), color(o.color), mainTexture(o.mainTexture),
      textureScale(o.textureScale), textureOffset(o.textureOffset), worldMapping(o.worldMapping), emission(o.emission),
      alphaCutoff(o.alphaCutoff), splat(o.splat), _id(g_nextMaterialId++), _floats(o._floats), _colors(o._colors) {}

// Takes over the contents but keeps its own id; the raised version tells of the change.
Material& Material::operator=(const Material& o) {
  name = o.name;
  shader = o.shader;
  blend = o.blend;
  color = o.color;
  mainTexture = o.mainTexture;
  textureScale = o.textureScale;
  textureOffset = o.textureOffset;
  worldMapping = o.worldMapping;
  emission = o.emission;
  alphaCutoff = o.alphaCutoff;
  splat = o.splat;
  _floats = o._floats;
  _colors = o._colors;
  ++_propertyVersion;
  return *this;
}

std::shared_ptr<Material> Material::Create(Color color, ShaderKind shader) {
  auto m = std::make_shared<Material>();
  m->color = color;
  m->shader = shader;
  return m;
}

// An Opaque material with alpha 0.5 counts as transparent; other blend modes ignore alpha here.
bool Material::transparent() const {
  return blend == BlendMode::Transparent || blend == BlendMode::Additive ||
         (blend == BlendMode::Opaque && color.a < 0.999f);
}

void Material::SetFloat(std::string_view p, float v) {
  // Raised even when the value stays the same.
  ++_propertyVersion;
  auto it = _floats.find(p);
  if (it != _floats.end())
    it->second = v;
  else
    _floats.emplace(std::string(p), v);
}

float Material::GetFloat(std::string_view p, float fallback) const {
  auto it = _floats.find(p);
  return it == _floats.end() ? fallback : it->second;
}

bool Material::HasFloat(std::string_view p) const { return _floats.find(p) != _floats.end(); }

void Material::SetColor(std::string_view p, Color v) {
  ++_propertyVersion;
  auto it = _colors.find(p);
  if (it != _colors.end())
    it->second = v;
  else
    _colors.emplace(std::string(p), v);
}

Color Material::GetColor(std::string_view p, Color fallback) const {
  auto it = _colors.find(p);
  return it == _colors.end() ? fallback : it->second;
}

}  // namespace rf
