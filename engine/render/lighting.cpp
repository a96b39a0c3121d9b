/*
 * Keeps the world's lights, settings and skies findable by the renderer. Components enter their
 * list in the world's RenderRegistry when enabled and leave it when disabled, so the lookups here
 * see active ones only. Lights compete by intensity, while for settings and skies the first in the
 * list counts. A sky's values reach drawing through a material built on first use.
 */
#include "engine/render/light.h"
#include "engine/render/render_registry.h"
#include "engine/render/sky.h"

namespace rf {

Vec3 Light::direction() const { return transform().forward(); }

// Colour plays no part, and on equal intensity the light earlier in the list stays.
Light* Light::Sun(World& world) {
  Light* best = nullptr;
  for (Light* l : RenderRegistry::Of(world).lights)
    if (!best || l->intensity > best->intensity) best = l;
  return best;
}

void Light::OnEnable() { RenderRegistry::Add(RenderRegistry::Of(world()).lights, this); }
void Light::OnDisable() { RenderRegistry::Remove(RenderRegistry::Of(world()).lights, this); }

RenderSettings* RenderSettings::Of(World& world) {
  auto& list = RenderRegistry::Of(world).settings;
  return list.empty() ? nullptr : list.front();
}

void RenderSettings::OnEnable() { RenderRegistry::Add(RenderRegistry::Of(world()).settings, this); }
void RenderSettings::OnDisable() { RenderRegistry::Remove(RenderRegistry::Of(world()).settings, this); }

// A copied sky shares the original's material only until it is created: each sky object
// turns its own sky.
Sky::Sky(const Sky& o)
    : Component(o), topColor(o.topColor), horizonColor(o.horizonColor), groundColor(o.groundColor),
      sunSize(o.sunSize), cloudCover(o.cloudCover), rotation(o.rotation), panorama(o.panorama) {
  // Copies the material's contents, so changing one sky's material leaves the other's alone.
  if (o._material) _material = std::make_shared<Material>(*o._material);
}

Material& Sky::material() { return *sharedMaterial(); }

// The fields are read once, when the material is made. Later changes to `topColor` or `rotation`
// do not reach it; set them on the material instead.
std::shared_ptr<Material> Sky::sharedMaterial() {
  if (!_material) {
    _material = std::make_shared<Material>();
    _material->name = "Sky";
    _material->shader = ShaderKind::Sky;
    _material->color = topColor;
    _material->mainTexture = panorama;
    _material->SetColor("_HorizonColor", horizonColor);
    _material->SetColor("_GroundColor", groundColor);
    _material->SetFloat("_SunSize", sunSize);
    _material->SetFloat("_CloudCover", cloudCover);
    _material->SetFloat("_Rotation", rotation);
  }
  return _material;
}

Sky* Sky::Active(World& world) {
  auto& list = RenderRegistry::Of(world).skies;
  return list.empty() ? nullptr : list.front();
}

Material* Sky::ActiveMaterial(World& world) {
  Sky* s = Active(world);
  return s ? &s->material() : nullptr;
}

void Sky::Awake() { sharedMaterial(); }
void Sky::OnEnable() { RenderRegistry::Add(RenderRegistry::Of(world()).skies, this); }
void Sky::OnDisable() { RenderRegistry::Remove(RenderRegistry::Of(world()).skies, this); }

}  // namespace rf
