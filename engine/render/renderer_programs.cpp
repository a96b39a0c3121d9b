// The lit and sprite programs: one per combination of features in use, built on first need,
// their uniform locations looked up once.
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/renderer_impl.h"

namespace rf {
using render_detail::FrameLighting;
using render_detail::LitProgram;
using render_detail::SpriteProgram;

namespace {
// Bits of a lit program's key: the features a draw uses.
constexpr uint32_t kUnlit = 1, kWorldUV = 2, kCutout = 4, kSplat = 8;
// Key layout: bits 0 to 3 are the feature flags, bits 4 and 5 the shadow code, bits 6 and 7 the
// fog mode. LitDefines unpacks the same layout, so the two must change together.
constexpr int kShadowShift = 4;  // 2 bits: 0 none, 1 one tap, 2 two taps, 3 four taps
constexpr int kFogShift = 6;     // 2 bits: the fog mode

// Two draws share a program exactly when their keys match. A lit cutout item with four taps and
// fog mode 2 gives 4 + (3 << 4) + (2 << 6) = 180.
uint32_t LitKey(const render_detail::DrawItem& item, const FrameLighting& l) {
  uint32_t key = 0;
  if (item.shader == ShaderKind::Unlit) key |= kUnlit;
  if (item.worldUV) key |= kWorldUV;
  if (item.blend == BlendMode::Cutout) key |= kCutout;
  if (item.splat) key |= kSplat;
  // Unlit surfaces take no light, so they need no shadow lookups either; nor do those out of the
  // shadows' reach.
  if (item.shader != ShaderKind::Unlit && l.shadows && item.shadowed) key |= uint32_t(l.shadowTaps == 1 ? 1 : l.shadowTaps == 2 ? 2 : 3) << kShadowShift;
  key |= uint32_t(l.fogMode & 3) << kFogShift;
  return key;
}

std::string LitDefines(uint32_t key) {
  std::string d;
  if (key & kUnlit) d += "#define UNLIT 1\n";
  if (key & kWorldUV) d += "#define WORLD_UV 1\n";
  if (key & kCutout) d += "#define CUTOUT 1\n";
  if (key & kSplat) d += "#define SPLAT 1\n";
  uint32_t shadows = (key >> kShadowShift) & 3;
  // Code 3 stands for four taps, as two bits cannot hold a 4; the other codes equal their tap
  // count. Key 180 gives (180 >> 4) & 3 = 3, hence SHADOW_TAPS 4.
  d += "#define SHADOW_TAPS " + std::to_string(shadows == 3 ? 4 : shadows) + "\n";
  d += "#define FOG_MODE " + std::to_string((key >> kFogShift) & 3) + "\n";
  return d;
}
}  // namespace

// Returned pointers stay valid while more variants are added, because std::map does not move its
// elements; litInUse depends on this.
LitProgram* Renderer::Impl::LitVariant(uint32_t key) {
  auto it = litPrograms.find(key);
  if (it != litPrograms.end()) return it->second.id ? &it->second : nullptr;
  LitProgram& p = litPrograms[key];
  std::string error;
  p.id = gl::BuildProgram(gl::ProgramKind::Lit, LitDefines(key), error);
  if (!p.id) {
    // Remembered as failed, so the log says it once.
    log::Error("the lit shader does not build (" + LitDefines(key) + "): " + error);
    return nullptr;
  }
  auto u = [&p](const char* n) { return glGetUniformLocation(p.id, n); };
  // Filled by position, so the names must follow the field order of LitUniforms. A uniform that a
  // variant does not use gets location -1, which glUniform calls ignore, so callers can set them
  // all without checking the key.
  p.u = {u("uViewProj"), u("uLightViewProj"), u("uTexST"), u("uNormalBias"), u("uTex"), u("uShadowMap"),
         u("uLightDir"), u("uLightColor"), u("uAmbient"), u("uShadow"), u("uShadowTexel"), u("uCutoff"),
         u("uFog"), u("uFogColor"), u("uCameraPos"), u("uShadowFade"), u("uSplatMap"),
         {u("uLayer0"), u("uLayer1"), u("uLayer2"), u("uLayer3")}, u("uLayerTiles")};
  return &p;
}

const SpriteProgram* Renderer::Impl::SpriteVariant(int fogMode) {
  // The mask keeps the index within the four slots and matches the FOG_MODE compiled in below.
  SpriteProgram& p = spritePrograms[fogMode & 3];
  if (p.id) return &p;
  std::string error;
  p.id = gl::BuildProgram(gl::ProgramKind::Sprite, "#define FOG_MODE " + std::to_string(fogMode & 3) + "\n", error);
  if (!p.id) {
    log::Error("the sprite shader does not build: " + error);
    return nullptr;
  }
  auto u = [&p](const char* n) { return glGetUniformLocation(p.id, n); };
  p.viewProj = u("uViewProj"), p.tex = u("uTex"), p.fog = u("uFog"), p.fogColor = u("uFogColor");
  p.cameraPos = u("uCameraPos");
  return &p;
}

void Renderer::Impl::BeginLitPass(const Mat4& viewProj, const FrameLighting& l, Vec3 cameraPos) {
  // A new number makes every program's stored pass stale at once, so each reloads its camera and
  // light values when next used.
  ++litPass;
  passViewProj = viewProj;
  // Only the address is kept, so the lighting must outlive the draws of this pass.
  passLight = &l;
  passCamera = cameraPos;
  litInUse = nullptr;
  glActiveTexture(GL_TEXTURE1);
  // A shadow sampler must always see a depth texture with comparison on.
  if (!shadowTex) EnsureShadowMap(256);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glActiveTexture(GL_TEXTURE0);
}

// A program's uniforms stay with it in GL, so they are uploaded once per pass. For items using
// programs A, B, A, the second A costs only a glUseProgram. On false nothing has changed, and the
// caller must skip the item.
bool Renderer::Impl::UseLitProgram(const DrawItem& item) {
  const FrameLighting& l = *passLight;
  LitProgram* p = LitVariant(LitKey(item, l));
  if (!p) return false;
  if (p == litInUse) return true;
  glUseProgram(p->id);
  litInUse = p;
  if (p->pass == litPass) return true;
  p->pass = litPass;
  const render_detail::LitUniforms& u = p->u;
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(passViewProj));
  glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, glm::value_ptr(l.lightViewProj));
  glUniform1f(u.normalBias, l.shadows ? l.normalBias : 0.0f);
  glUniform1i(u.tex, 0);
  glUniform1i(u.shadowMap, 1);
  glUniform3fv(u.lightDir, 1, glm::value_ptr(l.lightDir));
  glUniform3fv(u.lightColor, 1, glm::value_ptr(l.lightColor));
  glUniform3fv(u.ambient, 1, glm::value_ptr(l.ambient));
  // Packed as on/off, strength, tap count and depth bias.
  glUniform4f(u.shadow, l.shadows ? 1.0f : 0.0f, l.strength, float(l.shadowTaps), l.depthBias);
  glUniform2fv(u.shadowTexel, 1, glm::value_ptr(l.texel));
  glUniform2fv(u.shadowFade, 1, glm::value_ptr(l.fade));
  glUniform4fv(u.fog, 1, glm::value_ptr(l.fog));
  glUniform3fv(u.fogColor, 1, glm::value_ptr(l.fogColor));
  glUniform3fv(u.cameraPos, 1, glm::value_ptr(passCamera));
  return true;
}

// Call only after UseLitProgram has returned true for the same item: litInUse is dereferenced
// here, and the locations belong to that program. Texture unit 0 must be active on entry.
void Renderer::Impl::SetItemState(const DrawItem& item) {
  GLuint plain = item.decal ? spot : white;
  glBindTexture(GL_TEXTURE_2D, item.texture && *item.texture ? cache.Texture(*item.texture) : plain);
  const render_detail::LitUniforms& u = litInUse->u;
  glUniform4fv(u.texST, 1, glm::value_ptr(item.texST));
  glUniform1f(u.cutoff, item.cutoff);
  if (!item.splat) return;
  // Units 2 to 6: the splat map and the layers (unit 1 is the shadow map).
  const SplatLayers& s = *item.splat;
  glUniform1i(u.splatMap, 2);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, cache.Texture(s.map.shared()));
  for (int i = 0; i < SplatLayers::kMaxLayers; ++i) {
    glUniform1i(u.layerTex[i], 3 + i);
    glActiveTexture(GLenum(GL_TEXTURE3 + i));
    // Unused layers get white, so no sampler reads a texture left over from an earlier item.
    glBindTexture(GL_TEXTURE_2D, i < s.count && s.layers[size_t(i)] ? cache.Texture(s.layers[size_t(i)].shared()) : white);
  }
  glUniform4fv(u.layerTiles, 1, glm::value_ptr(s.tilesPerMetre));
  // The next item binds its base texture without choosing a unit, so unit 0 has to be active
  // again.
  glActiveTexture(GL_TEXTURE0);
}

// The first item's program, texture and uniforms serve the whole batch, so its items must agree on
// all of them. The offsets refer to the instance buffer as last uploaded; TransparentPass refills
// that buffer, after which they no longer hold.
void Renderer::Impl::DrawLitBatches(const std::vector<render_detail::Batch>& batches, const Mat4& viewProj,
                                    const FrameLighting& l, Vec3 cameraPos) {
  BeginLitPass(viewProj, l, cameraPos);
  for (const render_detail::Batch& b : batches) {
    if (!UseLitProgram(items[b.item])) continue;
    SetItemState(items[b.item]);
    DrawMeshInstances(items[b.item], b.first, b.count);
    stats.instances += int(b.count);
  }
}

}  // namespace rf
