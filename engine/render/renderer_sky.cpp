// The sky: drawn into an octahedral panorama when its look changes (colours, clouds, fog, an
// image panorama), then looked up once per pixel, so a frame never pays for the clouds' noise.
// "_Rotation" turns the lookup, not the panorama. The sun's disc and glow go on top, on a
// square around the sun.
#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/renderer_impl.h"
#include "engine/render/sky.h"
#include "engine/render/sky_dome.h"

namespace rf {
using render_detail::FrameLighting;
using render_detail::SkyLook;

namespace {
Vec3 Rgb(Color c) { return {c.r, c.g, c.b}; }

// Texels per side of the procedural sky's panorama. About 5 texels a degree where the clouds
// are: at 1280 x 720 and a 60 degree view, two pixels a texel, finer than the softest cloud edge.
constexpr int kSkySize = 1024;
// Degrees from the sun's centre where its glow is below one step of an 8-bit colour.
constexpr float kGlowDegrees = 16;

// An image panorama keeps about its own detail: its horizon's texels round the diamond.
int PanoramaSizeFor(const Texture* panorama) {
  if (!panorama) return kSkySize;
  int size = 64;
  while (size < panorama->width / 2 && size < 2048) size *= 2;
  return size;
}

// From world directions into the sky's own frame, turned by `degrees` about the vertical axis.
Mat3 SkyTurn(float degrees) {
  float c = std::cos(glm::radians(degrees)), s = std::sin(glm::radians(degrees));
  return Mat3(Vec3(c, 0, s), Vec3(0, 1, 0), Vec3(-s, 0, c));
}
}  // namespace

void Renderer::Impl::PrepareSky(World& world, RenderSettings* settings) {
  Sky* s = Sky::Active(world);
  skyActive = s != nullptr;
  if (!s) return;
  const Material& m = s->material();
  render_detail::SkyProperties& p = skyProps;
  if (p.material != m.id() || p.version != m.propertyVersion()) {
    p.material = m.id();
    p.version = m.propertyVersion();
    p.horizon = m.GetColor("_HorizonColor", {0.72f, 0.82f, 0.92f, 1});
    p.ground = m.GetColor("_GroundColor", {0.36f, 0.35f, 0.33f, 1});
    p.rotation = m.GetFloat("_Rotation");
    p.sunSize = m.GetFloat("_SunSize", 1.5f);
    p.cloudCover = std::clamp(m.GetFloat("_CloudCover", 0.45f), 0.0f, 1.0f);
  }
  SkyLook look;
  look.top = Rgb(m.color);
  look.horizon = Rgb(p.horizon);
  look.ground = Rgb(p.ground);
  // In fog the horizon melts into the fog colour, as the ground far away does.
  if (settings && settings->fog) {
    look.horizon = Rgb(settings->fogColor);
    look.ground = glm::mix(look.ground, look.horizon, 0.6f);
  }
  look.cloudCover = p.cloudCover;
  if (m.mainTexture) {
    look.panorama = m.mainTexture->id();
    look.panoramaVersion = m.mainTexture->version();
  }
  if (skyTex && look == skyBaked) return;
  BakeSky(look, m.mainTexture ? &m.mainTexture.shared() : nullptr);
  skyBaked = look;
  ++stats.skyBakes;
}

void Renderer::Impl::BakeSky(const SkyLook& look, const std::shared_ptr<const Texture>* panorama) {
  int size = PanoramaSizeFor(panorama ? panorama->get() : nullptr);
  if (!skyTex || size != skyTexSize) {
    if (!skyTex) glGenTextures(1, &skyTex);
    skyTexSize = size;
    glBindTexture(GL_TEXTURE_2D, skyTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  if (!skyFbo) glGenFramebuffers(1, &skyFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, skyFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, skyTex, 0);
  const GLenum color = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &color);
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(skyBake);
  glUniform1f(skyBakeU.size, float(size));
  glUniform3fv(skyBakeU.top, 1, glm::value_ptr(look.top));
  glUniform3fv(skyBakeU.horizon, 1, glm::value_ptr(look.horizon));
  glUniform3fv(skyBakeU.ground, 1, glm::value_ptr(look.ground));
  glUniform1f(skyBakeU.cloudCover, look.cloudCover);
  glUniform1f(skyBakeU.panorama, panorama ? 1.0f : 0.0f);
  glUniform1i(skyBakeU.tex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, panorama ? cache.Texture(*panorama) : white);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  domeInUse = !panorama;
  if (domeInUse) BuildDome(look, size);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::BuildDome(const SkyLook& look, int size) {
  std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  render_detail::SkyDome dome = render_detail::BuildSkyDome(look.top, look.horizon, look.ground, rgba, size);
  if (!domeVao) {
    glGenVertexArrays(1, &domeVao);
    glGenBuffers(1, &domeVbo);
    glGenBuffers(1, &domeIbo);
  }
  glBindVertexArray(domeVao);
  glBindBuffer(GL_ARRAY_BUFFER, domeVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(dome.vertices.size() * sizeof(float)), dome.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  std::vector<uint32_t> indices = dome.plain;
  indices.insert(indices.end(), dome.cloudy.begin(), dome.cloudy.end());
  indices.insert(indices.end(), dome.band.begin(), dome.band.end());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, domeIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  domePlain = GLsizei(dome.plain.size());
  domeCloudy = GLsizei(dome.cloudy.size());
  domeBand = GLsizei(dome.band.size());
}

void Renderer::Impl::DrawSky(Camera& cam, Light* light, const FrameLighting& l) {
  if (!skyActive || !skyTex) return;
  Mat3 turn = SkyTurn(skyProps.rotation);
  Mat4 rotationOnly = glm::inverse(glm::mat4_cast(cam.transform().rotation()));
  Mat4 viewProj = cam.projectionMatrix() * rotationOnly;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, skyTex);
  // Drawn before the meshes, over the cleared depth: nothing to test against or to write.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  if (domeInUse) {
    // The patches are in the sky's frame; the turn's inverse (its transpose) puts them in the world.
    Mat4 domeViewProj = viewProj * Mat4(glm::transpose(turn));
    glBindVertexArray(domeVao);
    struct {
      GLuint program;
      GLint viewProj;
      GLsizei count, first;
    } parts[] = {{skyPlain, skyPlainViewProj, domePlain, 0},
                 {skyCloud, skyCloudViewProj, domeCloudy, domePlain},
                 {skyBand, skyBandViewProj, domeBand, domePlain + domeCloudy}};
    for (auto& p : parts) {
      if (!p.count) continue;
      glUseProgram(p.program);
      glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(domeViewProj));
      if (p.program == skyCloud) glUniform1i(skyCloudTex, 0);
      if (p.program == skyBand) {
        glUniform3fv(skyBandHorizon, 1, glm::value_ptr(skyBaked.horizon));
        glUniform3fv(skyBandGround, 1, glm::value_ptr(skyBaked.ground));
      }

      glDrawElements(GL_TRIANGLES, p.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(size_t(p.first) * sizeof(uint32_t)));
      ++stats.drawCalls;
      stats.triangles += p.count / 3;
    }
  } else {
    Mat4 inv = Mat4(turn) * glm::inverse(viewProj);
    glUseProgram(sky);
    glUniformMatrix4fv(skyU.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform1i(skyU.tex, 0);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
  }
  if (light) DrawSun(cam, l);
  glDepthMask(GL_TRUE);
}

void Renderer::Impl::DrawSun(Camera& cam, const FrameLighting& l) {
  if (glm::dot(l.lightColor, l.lightColor) <= 0) return;
  Vec3 toSun = -l.lightDir;
  float radius = std::max(kGlowDegrees, skyProps.sunSize);
  if (radius >= 80) return;  // a sun that big is a sky of its own
  float half = std::tan(glm::radians(radius));
  Vec3 right = math::Normalize(glm::cross(std::abs(toSun.y) > 0.99f ? math::kForward : math::kUp, toSun));
  Vec3 up = glm::cross(toSun, right);
  Mat4 rotationOnly = glm::inverse(glm::mat4_cast(cam.transform().rotation()));
  Mat4 viewProj = cam.projectionMatrix() * rotationOnly;
  // Nothing to draw when the square lies wholly beyond one side of the view.
  int outside[5] = {};
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f}) {
      Vec4 c = viewProj * Vec4(toSun + right * (sx * half) + up * (sy * half), 1);
      outside[0] += c.x < -c.w, outside[1] += c.x > c.w, outside[2] += c.y < -c.w, outside[3] += c.y > c.w;
      outside[4] += c.w <= 0;
    }
  for (int n : outside)
    if (n == 4) return;
  glUseProgram(sunProgram);
  glUniformMatrix4fv(sunU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(sunU.dir, 1, glm::value_ptr(toSun));
  glUniform3fv(sunU.right, 1, glm::value_ptr(right * half));
  glUniform3fv(sunU.up, 1, glm::value_ptr(up * half));
  glUniform3fv(sunU.color, 1, glm::value_ptr(l.lightColor));
  glUniform1f(sunU.edge, std::cos(glm::radians(skyProps.sunSize) * 0.5f));
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisable(GL_BLEND);
  ++stats.drawCalls;
  stats.triangles += 2;
}

}  // namespace rf
