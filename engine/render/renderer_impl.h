#pragma once
// The renderer's GL state and per-frame lists (private to engine/render).
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gl_cache.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/shadow_quality.h"

namespace rf {

class Camera;
class Light;
class RenderSettings;
class ParticleSystem;
class LineRenderer;

namespace render_detail {

/// One mesh instance of the frame (a mesh renderer or a decal).
struct DrawItem {
  const std::shared_ptr<const Mesh>* mesh = nullptr;
  const std::shared_ptr<const Texture>* texture = nullptr;  // null: white
  uint64_t meshId = 0, textureId = 0;
  ShaderKind shader = ShaderKind::Lit;
  BlendMode blend = BlendMode::Opaque;
  float cutoff = 0;
  Vec4 texST{1, 1, 0, 0};
  gl::Instance instance{};
  Vec3 center{0};
  float radius = 0;
  float viewDepth = 0;  // along the current camera's forward axis (front-to-back order)
  bool shadowed = true;  // takes shadows in the current camera's view: receives them and reaches into their range
  uint32_t layerBit = 1;
  bool castShadows = true;
  bool transparent = false;
  bool decal = false;
  bool worldUV = false;
  const SplatLayers* splat = nullptr;  // painted terrain layers
};

/// Draw state shared by the batches of one pass.
struct Batch {
  size_t item = 0;   // the first item (for its mesh, texture and shader)
  size_t first = 0;  // first instance in the uploaded buffer
  size_t count = 0;
};

/// A vertex of particles and lines.
struct SpriteVertex {
  float pos[3];
  float color[4];
  float uv[2];
};

/// One thing of the transparent pass, drawn back to front.
struct TransparentEntry {
  float depth;           // along the camera's forward axis
  int kind;              // 0 mesh, 1 particles, 2 line
  size_t index;          // the item, or the first sprite vertex
  size_t count;          // sprite vertices
  const Material* material;
  bool additive;
};

struct LitUniforms {
  GLint viewProj, lightViewProj, texST, normalBias, tex, shadowMap, lightDir, lightColor, ambient,
      shadow, shadowTexel, cutoff, fog, fogColor, cameraPos, shadowFade, splatMap,
      layerTex[SplatLayers::kMaxLayers], layerTiles;
};

/// One compiled combination of the lit program's features (LitKey).
struct LitProgram {
  GLuint id = 0;
  LitUniforms u{};
  long pass = -1;  // the lit pass whose camera and light uniforms it holds
};

struct SpriteProgram {
  GLuint id = 0;
  GLint viewProj = -1, tex = -1, fog = -1, fogColor = -1, cameraPos = -1;
};

struct SkyUniforms {
  GLint invViewProj = -1, tex = -1;
};

struct SkyBakeUniforms {
  GLint size = -1, top = -1, horizon = -1, ground = -1, cloudCover = -1, panorama = -1, tex = -1;
};

struct SunUniforms {
  GLint viewProj = -1, dir = -1, right = -1, up = -1, color = -1, edge = -1;
};

/// What the sky's panorama was drawn from; a new bake only when this changes.
struct SkyLook {
  Vec3 top{0}, horizon{0}, ground{0};
  float cloudCover = 0;
  uint64_t panorama = 0;  // texture id, 0 for none
  uint32_t panoramaVersion = 0;
  bool operator==(const SkyLook&) const = default;
};

/// The sky material's named properties as last read (again only when the material changes).
struct SkyProperties {
  uint64_t material = 0;
  uint32_t version = 0;
  Color horizon, ground;
  float rotation = 0, sunSize = 1.5f, cloudCover = 0.45f;
};

/// Everything a pass needs to know about the light, fog and camera.
struct FrameLighting {
  bool shadows = false;
  int shadowTaps = 0;  // depth comparisons per pixel: 0 (no shadows), 1, 2 or 4
  int fogMode = 0;     // 0 off, 1 linear, 2 exponential, 3 exponential squared
  Mat4 lightViewProj{1};
  Mat4 receiverViewProj{1};  // the view that takes shadows: the camera's, ending where they fade out
  float normalBias = 0, depthBias = 0, strength = 0;
  Vec2 texel{0};
  Vec2 fade{1e9f, 1e9f};  // metres from the camera
  Vec3 lightDir{0, -1, 0};
  Vec3 lightColor{0};
  Vec3 ambient{0.4f};
  Vec4 fog{0};
  Vec3 fogColor{0};
};

}  // namespace render_detail

struct Renderer::Impl {
  using DrawItem = render_detail::DrawItem;

  bool triedInit = false;
  bool ok = false;
  RenderStats stats;
  std::map<int, std::pair<int, Overlay>> overlays;  // id -> (order, draw)
  int nextOverlay = 1;
  long frame = 0;
  bool passTiming = false, passThreadCpu = false;
  double passMark = 0;  // seconds on a steady clock where the running pass began

  ShadowQuality shadowQuality = DefaultShadowQuality();
  std::map<uint32_t, render_detail::LitProgram> litPrograms;  // by LitKey
  render_detail::SpriteProgram spritePrograms[4];              // by fog mode
  GLuint shadow = 0, sky = 0, skyBake = 0, skyPlain = 0, skyCloud = 0, sunProgram = 0;
  GLint skyPlainViewProj = -1, skyCloudViewProj = -1, skyCloudTex = -1;
  render_detail::SkyUniforms skyU{};
  render_detail::SkyBakeUniforms skyBakeU{};
  render_detail::SunUniforms sunU{};
  GLint shadowViewProj = -1;
  // The lit pass being drawn: its camera and light, set on each program on first use.
  long litPass = 0;
  Mat4 passViewProj{1};
  const render_detail::FrameLighting* passLight = nullptr;
  Vec3 passCamera{0};
  const render_detail::LitProgram* litInUse = nullptr;
  // The sky: its panorama, what it was drawn from, and the turn applied when looking it up.
  GLuint skyTex = 0, skyFbo = 0;
  int skyTexSize = 0;
  // The procedural sky's dome of patches (an image panorama covers the view in one triangle).
  GLuint domeVao = 0, domeVbo = 0, domeIbo = 0;
  GLsizei domePlain = 0, domeCloudy = 0;  // indices of each kind, plain first
  bool domeInUse = false;
  bool skyActive = false;
  render_detail::SkyLook skyBaked;
  render_detail::SkyProperties skyProps;
  GLuint instanceVbo = 0, spriteVao = 0, spriteVbo = 0, emptyVao = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  GLuint white = 0, dot = 0, spot = 0;
  gl::Cache cache;

  std::vector<DrawItem> items;
  std::vector<gl::Instance> instances;
  std::vector<render_detail::SpriteVertex> spriteVerts;

  bool Init();
  void Release();
  /// With pass timing on: waits for the GPU and adds the time since the last mark to `slot`.
  void MarkPass(double& slot);
  void GatherItems(World& world);
  void RenderCamera(World& world, Camera& cam, Light* sun, RenderSettings* settings);
  render_detail::FrameLighting Lighting(Camera& cam, Light* sun, RenderSettings* settings);
  void ShadowPass(const render_detail::FrameLighting& l);
  void EnsureShadowMap(int size);
  /// Sorts `order` (indices into items) into batches and uploads their instances.
  std::vector<render_detail::Batch> Batches(std::vector<size_t>& order, bool forShadow);
  void DrawLitBatches(const std::vector<render_detail::Batch>& batches, const Mat4& viewProj,
                      const render_detail::FrameLighting& l, Vec3 cameraPos);
  /// Starts a run of lit draws for one camera; programs pick up its uniforms on first use.
  void BeginLitPass(const Mat4& viewProj, const render_detail::FrameLighting& l, Vec3 cameraPos);
  /// The lit program for `item` in use with the pass's uniforms; false when it will not build.
  bool UseLitProgram(const DrawItem& item);
  render_detail::LitProgram* LitVariant(uint32_t key);
  const render_detail::SpriteProgram* SpriteVariant(int fogMode);
  void SetItemState(const DrawItem& item);
  /// Reads the active sky and draws its cube map again if its look changed (before any camera).
  void PrepareSky(World& world, RenderSettings* settings);
  void BakeSky(const render_detail::SkyLook& look, const std::shared_ptr<const Texture>* panorama);
  void DrawSky(Camera& cam, Light* light, const render_detail::FrameLighting& l);
  void DrawSun(Camera& cam, const render_detail::FrameLighting& l);
  /// Reads the baked panorama back and builds the sphere of patches from its cloud mask.
  void BuildDome(const render_detail::SkyLook& look, int size);
  /// Transparent meshes, particles and lines in drawing order (their sprites built).
  std::vector<render_detail::TransparentEntry> CollectTransparent(World& world, Camera& cam,
                                                                  const std::vector<size_t>& transparent);
  void TransparentPass(World& world, Camera& cam, const std::vector<size_t>& transparent,
                       const render_detail::FrameLighting& l);
  /// Appends camera-facing quads of a particle system; returns the vertex count added.
  size_t BuildParticles(const ParticleSystem& ps, Vec3 camRight, Vec3 camUp);
  size_t BuildLine(const LineRenderer& line, Vec3 cameraPos);
  void DrawMeshInstances(const DrawItem& item, size_t first, size_t count);
};

}  // namespace rf
