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
      shadow, shadowTexel, unlit, cutoff, fog, fogColor, cameraPos, shadowFade, worldUV, splat, splatMap,
      layerTex[SplatLayers::kMaxLayers], layerTiles;
};

/// Everything a pass needs to know about the light, fog and camera.
struct FrameLighting {
  bool shadows = false;
  Mat4 lightViewProj{1};
  float normalBias = 0, depthBias = 0, strength = 0;
  bool soft = true;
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

  GLuint lit = 0, shadow = 0, sky = 0, sprite = 0;
  render_detail::LitUniforms litU{};
  GLint shadowViewProj = -1;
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
  void GatherItems(World& world);
  void RenderCamera(World& world, Camera& cam, Light* sun, RenderSettings* settings);
  render_detail::FrameLighting Lighting(Camera& cam, Light* sun, RenderSettings* settings);
  void ShadowPass(const render_detail::FrameLighting& l);
  void EnsureShadowMap(int size);
  /// Sorts `order` (indices into items) into batches and uploads their instances.
  std::vector<render_detail::Batch> Batches(std::vector<size_t>& order, bool forShadow);
  void DrawLitBatches(const std::vector<render_detail::Batch>& batches, const Mat4& viewProj,
                      const render_detail::FrameLighting& l, Vec3 cameraPos);
  void BindLitProgram(const Mat4& viewProj, const render_detail::FrameLighting& l, Vec3 cameraPos);
  void SetItemState(const DrawItem& item);
  void DrawSky(World& world, Camera& cam, Light* sun, const render_detail::FrameLighting& l);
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
