/*
 * Registers the render module's asset loaders, enum names, records and components, so that they
 * can be found by name. RegisterRenderTypes is the one entry point and calls the other steps in
 * turn. The two loaders report failure with a null result and a message in `error`. Validators
 * treat bad values in one of two ways: they report an error against a named field, or they quietly
 * clamp the value in place.
 */
#include "engine/render/render_types.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/render/camera.h"
#include "engine/render/decal.h"
#include "engine/render/gltf_mesh.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sky.h"
#include "engine/scene/reflect.h"

namespace rf {
namespace {

// The file is opened in binary mode, because text mode on Windows would alter bytes that look like
// line ends.
std::shared_ptr<Texture> LoadTextureAsset(const std::string& path, std::string& error) {
  std::ifstream in(Assets::Resolve(path), std::ios::binary);
  if (!in) {
    error = "cannot open the image";
    return nullptr;
  }
  // The extra parentheses around the first iterator are needed: without them this line would
  // declare a function instead of a vector.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto tex = DecodeTexture(bytes.data(), bytes.size(), &error);
  // Named after the path as it was asked for, not the resolved one. A failed decode skips this and
  // returns null.
  if (tex) tex->name = path;
  return tex;
}

// Primitive names are tried first and then the file extension. Both comparisons are exact and
// case-sensitive, so "primitive:cube" ends at the error below.
std::shared_ptr<Mesh> LoadMeshAsset(const std::string& path, std::string& error) {
  // Each name here should also appear in the error text at the end, which lists the valid choices.
  static const std::pair<const char*, PrimitiveType> names[] = {
      {"primitive:Cube", PrimitiveType::Cube},         {"primitive:Sphere", PrimitiveType::Sphere},
      {"primitive:Capsule", PrimitiveType::Capsule},   {"primitive:Cylinder", PrimitiveType::Cylinder},
      {"primitive:Cone", PrimitiveType::Cone},         {"primitive:Plane", PrimitiveType::Plane},
      {"primitive:Quad", PrimitiveType::Quad}};
  for (auto& [name, type] : names)
    // The shared primitive itself, so file and code cubes draw in one batch; the asset is
    // handed out read-only.
    if (path == name) return std::const_pointer_cast<Mesh>(Primitive(type));
  auto ends = [&](const char* ext) {
    size_t n = std::strlen(ext);
    // The length check comes first so the subtraction cannot wrap below zero. It also turns away a
    // path that is nothing but the extension.
    return path.size() > n && path.compare(path.size() - n, n, ext) == 0;
  };
  if (ends(".gltf") || ends(".glb")) {
    auto mesh = LoadGltfMesh(Assets::Resolve(path), error);
    // Mesh declares its own copy constructor and so has no move: the arrays are copied here and
    // the asset gets a new id.
    return mesh ? std::make_shared<Mesh>(std::move(*mesh)) : nullptr;
  }
  // Reached by a misspelled primitive as well as by an unsupported extension, so the message names
  // both kinds.
  error = "unknown mesh (meshes are glTF files or primitive:Cube, Sphere, Capsule, Cylinder, Cone, Plane, Quad)";
  return nullptr;
}

// Ties each enumerator to its text name. A new enumerator needs an entry here as well, or it has
// no registered name.
void RegisterEnums() {
  RegisterEnum<ShaderKind>("ShaderKind", {{"Lit", ShaderKind::Lit}, {"Unlit", ShaderKind::Unlit}, {"Sky", ShaderKind::Sky}});
  RegisterEnum<BlendMode>("BlendMode", {{"Opaque", BlendMode::Opaque},
                                        {"Cutout", BlendMode::Cutout},
                                        {"Transparent", BlendMode::Transparent},
                                        {"Additive", BlendMode::Additive}});
  RegisterEnum<CameraClear>("CameraClear", {{"Sky", CameraClear::Sky},
                                            {"SolidColor", CameraClear::SolidColor},
                                            {"DepthOnly", CameraClear::DepthOnly},
                                            {"Nothing", CameraClear::Nothing}});
  RegisterEnum<LightShadows>("LightShadows",
                             {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}});
  RegisterEnum<FogMode>("FogMode", {{"Linear", FogMode::Linear},
                                    {"Exponential", FogMode::Exponential},
                                    {"ExponentialSquared", FogMode::ExponentialSquared}});
}

void RegisterRecords() {
  RegisterRecord<ViewRect>("ViewRect")
      .Field("x", &ViewRect::x)
      .Field("y", &ViewRect::y)
      .Field("width", &ViewRect::width)
      .Field("height", &ViewRect::height);
  // The splat layers and the named float and colour properties are not among these fields, so they
  // are not reached through this record.
  RegisterRecord<Material>("Material")
      .Field("name", &Material::name)
      .Field("shader", &Material::shader)
      .Field("blend", &Material::blend)
      .Field("color", &Material::color)
      .Field("mainTexture", &Material::mainTexture)
      .Field("textureScale", &Material::textureScale)
      .Field("textureOffset", &Material::textureOffset)
      .Field("worldMapping", &Material::worldMapping)
      .Field("emission", &Material::emission)
      .Field("alphaCutoff", &Material::alphaCutoff)
      .Validate([](Material& m, Validation& v) {
        // "Sky" is a registered ShaderKind name, so it has to be turned away here for ordinary
        // materials.
        if (m.shader == ShaderKind::Sky) v.Error("shader", "the sky shader belongs to the Sky component");
        // Corrected without an error: 1.3 becomes 1. Alpha itself runs from 0 to 1, so a cutoff
        // outside that range would mean nothing more.
        m.alphaCutoff = std::clamp(m.alphaCutoff, 0.0f, 1.0f);
      });
}

void RegisterComponents() {
  // Only the public settings are registered. The private copy made by UniqueMaterial is not a
  // field of its own.
  RegisterComponent<MeshRenderer>()
      .Field("mesh", &MeshRenderer::mesh)
      .Field("material", &MeshRenderer::material)
      .Field("color", &MeshRenderer::color)
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("receiveShadows", &MeshRenderer::receiveShadows);
  RegisterComponent<Camera>()
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("depth", &Camera::depth)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("rect", &Camera::rect)
      .Field("cullingMask", &Camera::cullingMask)
      .Validate([](Camera& c, Validation& v) {
        // Both ends are allowed. A perspective projection depends on the tangent of half this
        // angle, which is 0 at 0 degrees and grows without limit toward 180.
        if (c.fieldOfView < 1 || c.fieldOfView > 179) v.Error("fieldOfView", "must be 1 to 179 degrees");
        // A perspective projection cannot place its near plane at the eye, where the divide by
        // distance breaks down.
        if (c.nearClipPlane <= 0) v.Error("nearClipPlane", "must be above 0");
        // Equal planes are refused too, since they leave no depth range. The checks are
        // independent, so a near plane of -1 with a far plane of -2 reports both errors.
        if (c.farClipPlane <= c.nearClipPlane) v.Error("farClipPlane", "must be beyond the near plane");
      });
  RegisterComponent<Light>()
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows)
      .Field("shadowStrength", &Light::shadowStrength)
      .Field("shadowDistance", &Light::shadowDistance)
      .Field("shadowBias", &Light::shadowBias)
      .Field("shadowNormalBias", &Light::shadowNormalBias)
      .Field("shadowResolution", &Light::shadowResolution)
      .Validate([](Light& l, Validation& v) {
        // Reported rather than clamped; 256 and 4096 themselves pass.
        if (l.shadowResolution < 256 || l.shadowResolution > 4096) v.Error("shadowResolution", "must be 256 to 4096");
        // Strength is a fraction, so it is clamped silently: -0.5 becomes 0 and 2 becomes 1.
        l.shadowStrength = std::clamp(l.shadowStrength, 0.0f, 1.0f);
        // Negative values become 0, so a light cannot darken the scene; there is no upper limit.
        l.intensity = std::max(0.0f, l.intensity);
      });
  RegisterComponent<RenderSettings>()
      .Field("ambientLight", &RenderSettings::ambientLight)
      .Field("fog", &RenderSettings::fog)
      .Field("fogMode", &RenderSettings::fogMode)
      .Field("fogColor", &RenderSettings::fogColor)
      .Field("fogStart", &RenderSettings::fogStart)
      .Field("fogEnd", &RenderSettings::fogEnd)
      .Field("fogDensity", &RenderSettings::fogDensity)
      .Validate([](RenderSettings& s, Validation& v) {
        // Linear fog is scaled by the distance from start to end, which must therefore be
        // positive. The check applies only while linear fog is switched on: a start of 50 with an
        // end of 10 passes if fog is off or one of the exponential modes is chosen.
        if (s.fog && s.fogMode == FogMode::Linear && s.fogEnd <= s.fogStart)
          v.Error("fogEnd", "must be beyond fogStart");
      });
  RegisterComponent<Sky>()
      .Field("topColor", &Sky::topColor)
      .Field("horizonColor", &Sky::horizonColor)
      .Field("groundColor", &Sky::groundColor)
      .Field("sunSize", &Sky::sunSize)
      .Field("cloudCover", &Sky::cloudCover)
      .Field("rotation", &Sky::rotation)
      .Field("panorama", &Sky::panorama);
  // These are the effect's settings only. Its running state (clock, emission remainder, live
  // particles) is not registered, so an effect starts through Awake with playOnAwake set, or
  // through a call to Play.
  RegisterComponent<ParticleSystem>()
      .Field("duration", &ParticleSystem::duration)
      .Field("looping", &ParticleSystem::looping)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("endSize", &ParticleSystem::endSize)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("drag", &ParticleSystem::drag)
      .Field("rateOverTime", &ParticleSystem::rateOverTime)
      .Field("burstCount", &ParticleSystem::burstCount)
      .Field("coneAngle", &ParticleSystem::coneAngle)
      .Field("shapeRadius", &ParticleSystem::shapeRadius)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("worldSpace", &ParticleSystem::worldSpace)
      .Field("material", &ParticleSystem::material)
      .Validate([](ParticleSystem& p, Validation& v) {
        // Simulate still applies a floor of 0.001 s of its own, because code can set the duration
        // without passing through this check.
        if (p.duration <= 0) v.Error("duration", "must be above 0 seconds");
        // Emit stops adding at this count, so 0 is valid and yields no particles. The upper bound
        // limits the work of Simulate, which visits each live particle on every step.
        if (p.maxParticles < 0 || p.maxParticles > 100000) v.Error("maxParticles", "must be 0 to 100000");
        // Equal values are fine and give all particles the same lifetime.
        if (p.startLifetime.x > p.startLifetime.y) v.Error("startLifetime", "min is above max");
      });
  RegisterComponent<LineRenderer>()
      .Field("positions", &LineRenderer::positions)
      .Field("startWidth", &LineRenderer::startWidth)
      .Field("endWidth", &LineRenderer::endWidth)
      .Field("startColor", &LineRenderer::startColor)
      .Field("endColor", &LineRenderer::endColor)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace)
      .Field("material", &LineRenderer::material);
  RegisterComponent<Decal>()
      .Field("texture", &Decal::texture)
      .Field("color", &Decal::color)
      .Field("size", &Decal::size)
      .Field("offset", &Decal::offset)
      .Field("lit", &Decal::lit);
}

}  // namespace

// Has to run before a texture or mesh asset is loaded or one of these types is looked up by name.
// Enums are registered ahead of the records and components that have fields of those types, such
// as the shader and blend of Material.
void RegisterRenderTypes() {
  // Material gets no loader here; it is registered as a record instead.
  Assets::RegisterLoader<Texture>("texture", LoadTextureAsset);
  Assets::RegisterLoader<Mesh>("mesh", LoadMeshAsset);
  RegisterEnums();
  RegisterRecords();
  RegisterComponents();
}

}  // namespace rf
