/*
 * Draws one frame of a world: a list of draw items is gathered once, then each camera lights,
 * culls and draws that list into its own rectangle of the window, and overlays finish on top.
 * Items that share a mesh and a look are sorted together and drawn as one instanced call. The
 * cameras share the item list, the instance buffer and the shadow map, so each one fits the light,
 * fills the map and draws its passes before the next begins. GL objects are made on the first
 * frame, which needs a current context, and live until they are released.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <tuple>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/decal.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_registry.h"
#include "engine/render/renderer_impl.h"

namespace rf {
using render_detail::Batch;
using render_detail::FrameLighting;

namespace {
Renderer* g_current = nullptr;

// Returns a texture name the caller must delete, and leaves it bound. `rgba` must hold w * h * 4
// bytes. There are no mipmaps, so the minifying filter has to be set: GL's default one expects
// them and would leave the texture incomplete.
GLuint MakeTexture(int w, int h, const std::vector<uint8_t>& rgba) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// A round dot: soft for particles without a texture, crisp-edged for decals without one.
std::vector<uint8_t> DotPixels(int size, bool crisp) {
  std::vector<uint8_t> px(size_t(size) * size * 4, 255);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Pixel centres map to -1..1, symmetric about the middle: at size 32 the first column gives
      // 0.5 / 32 * 2 - 1 = -0.96875 and the last +0.96875.
      float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
      float r = std::sqrt(dx * dx + dy * dy);
      // The crisp dot fades only over the outer eighth of its radius: r = 0.9375 gives 0.5. The
      // soft one is squared below, so r = 0.5 gives 0.25, stored as 63.
      float a = crisp ? std::clamp((1.0f - r) * 8.0f, 0.0f, 1.0f) : std::clamp(1.0f - r, 0.0f, 1.0f);
      px[(size_t(y) * size + x) * 4 + 3] = uint8_t((crisp ? a : a * a) * 255);
    }
  return px;
}

void Store(float out[4], Color c) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

// Six planes taken from the rows of a view-projection matrix, facing inward, in the order left,
// right, bottom, top, near, far. ShadowPass relies on the first four being the sides. It works for
// perspective and orthographic matrices alike.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    // glm indexes by column first, so a row has to be collected across the four columns. Clip
    // space keeps -w <= x <= w, which becomes r3 + r0 and r3 - r0 being at least zero.
    Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    // With unit normals the plane equation gives a distance in world units, which can be compared
    // with a sphere's radius. The floor avoids dividing by zero for a degenerate matrix.
    for (int i = 0; i < 6; ++i) planes[i] = p[i] / std::max(1e-8f, glm::length(Vec3(p[i])));
  }
  // Rejects a sphere only when it lies wholly behind one plane, so some spheres near a corner pass
  // although they are outside. That costs a draw but never drops something visible.
  bool Sees(Vec3 c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// Handed out by reference because draw items keep the address of a mesh pointer; a temporary would
// be gone before the draw.
std::shared_ptr<const Mesh>& DecalQuad() {
  static std::shared_ptr<const Mesh> quad = std::make_shared<Mesh>(mesh::Quad(Vec2(1), 1));
  return quad;
}
}  // namespace

// ---------------------------------------------------------------- public face

Renderer::Renderer() : _impl(std::make_unique<Impl>()) { g_current = this; }

Renderer::~Renderer() {
  // A newer renderer may have taken over the global, and destroying an older one must not clear
  // it.
  if (g_current == this) g_current = nullptr;
}

Renderer* Renderer::Current() { return g_current; }
const RenderStats& Renderer::stats() const { return _impl->stats; }
bool Renderer::ok() const { return !_impl->triedInit || _impl->ok; }

int Renderer::AddOverlay(Overlay draw, int order) {
  int id = _impl->nextOverlay++;
  _impl->overlays[id] = {order, std::move(draw)};
  return id;
}

void Renderer::RemoveOverlay(int id) { _impl->overlays.erase(id); }

std::vector<uint8_t> Renderer::ReadPixels(int x, int y, int w, int h) const {
  std::vector<uint8_t> px(size_t(std::max(0, w)) * std::max(0, h) * 4);
  // A negative or zero size ends here, before any GL call.
  if (px.empty()) return px;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Reads the back buffer, so call it after Render and before the buffers are swapped; their
  // contents are undefined after that.
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

void Renderer::Finish() const {
  // Without a successful set-up there may be no context to wait on.
  if (_impl->ok) glFinish();
}

void Renderer::Release() { _impl->Release(); }

void Renderer::SetPassTiming(bool on, bool threadCpuTime) {
  _impl->passTiming = on;
  _impl->passThreadCpu = threadCpuTime;
}
void Renderer::SetShadowQuality(ShadowQuality quality) { _impl->shadowQuality = quality; }
ShadowQuality Renderer::shadowQuality() const { return _impl->shadowQuality; }

// Adds the time since the previous mark to `slot` and moves the mark, so every call closes one
// interval and opens the next. Marks at 10.000 s and 10.004 s add 4 ms.
void Renderer::Impl::MarkPass(double& slot) {
  if (!passTiming) return;
  // GL queues its work; without the wait a pass's cost would be charged to whichever later pass
  // happened to block.
  glFinish();
  double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#ifdef CLOCK_THREAD_CPUTIME_ID
  timespec t{};
  if (passThreadCpu && clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0) now = double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
#endif
  slot += (now - passMark) * 1000.0;
  passMark = now;
}

void Renderer::Render(World& world, int width, int height) {
  Impl& m = *_impl;
  m.stats = {};
  // The screen cameras measure is the one being drawn.
  Input().screenSize = Vec2(float(width), float(height));
  if (!m.triedInit) {
    m.triedInit = true;
    m.ok = m.Init();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  auto cameras = Camera::AllInOrder(world);
  if (!m.ok || cameras.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (m.ok) {
    // Only sets the starting mark; the time since the last frame is thrown away.
    double unused = 0;
    m.MarkPass(unused);
    m.GatherItems(world);
    Light* sun = Light::Sun(world);
    RenderSettings* settings = RenderSettings::Of(world);
    // Must come before the cameras, whose clearing depends on whether a sky is active and how it
    // is drawn.
    m.PrepareSky(world, settings);
    for (Camera* cam : cameras) m.RenderCamera(world, *cam, sun, settings);
    if (++m.frame % 120 == 0) m.cache.Sweep();
  }
  // The state overlays start from.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(0);
  glUseProgram(0);
  // The list points into the stored overlays, so none may be removed until the loop below has
  // ended. The stable sort keeps overlays of equal order in the sequence they are stored.
  std::vector<std::pair<int, Overlay*>> order;
  for (auto& [id, entry] : m.overlays) order.push_back({entry.first, &entry.second});
  std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // Swallows the time spent since the last camera's mark, so that the overlays are charged for
  // their own work alone.
  double before = 0;
  if (m.ok) m.MarkPass(before);
  for (auto& [o, draw] : order) (*draw)(world, width, height);
  if (m.ok) m.MarkPass(m.stats.ms.overlays);
}

// ---------------------------------------------------------------- set-up

bool Renderer::Impl::Init() {
  // Epoxy reports major * 10 + minor, so 3.3 is 33, and 32 is logged as "3.2".
  int version = epoxy_gl_version();
  bool es = !epoxy_is_desktop_gl();
  if ((!es && version < 33) || (es && version < 30)) {
    log::Error("the renderer needs OpenGL 3.3 or OpenGL ES 3.0; this driver has " +
               std::to_string(version / 10) + "." + std::to_string(version % 10));
    return false;
  }
  struct {
    GLuint* out;
    gl::ProgramKind kind;
    const char* name;
  } programs[] = {{&shadow, gl::ProgramKind::Shadow, "shadow"},
                  {&sky, gl::ProgramKind::Sky, "sky"},
                  {&skyBake, gl::ProgramKind::SkyBake, "sky bake"},
                  {&skyPlain, gl::ProgramKind::SkyPlain, "plain sky"},
                  {&skyCloud, gl::ProgramKind::SkyCloud, "cloudy sky"},
                  {&sunProgram, gl::ProgramKind::Sun, "sun"}};
  for (auto& p : programs) {
    std::string error;
    *p.out = gl::BuildProgram(p.kind, "", error);
    if (!*p.out) {
      log::Error(std::string("the ") + p.name + " shader does not build: " + error);
      Release();
      return false;
    }
  }
  // The plainest lit program proves the driver takes the lit source; other feature
  // combinations build when a draw first needs them.
  if (!LitVariant(0)) {
    Release();
    return false;
  }
  shadowViewProj = glGetUniformLocation(shadow, "uLightViewProj");
  auto su = [this](const char* n) { return glGetUniformLocation(sky, n); };
  skyU = {su("uInvViewProj"), su("uSkyTex")};
  auto bu = [this](const char* n) { return glGetUniformLocation(skyBake, n); };
  skyBakeU = {bu("uSize"), bu("uTop"), bu("uHorizon"), bu("uGround"), bu("uCloudCover"), bu("uPanorama"), bu("uTex")};
  skyPlainViewProj = glGetUniformLocation(skyPlain, "uViewProj");
  skyCloudViewProj = glGetUniformLocation(skyCloud, "uViewProj");
  skyCloudTex = glGetUniformLocation(skyCloud, "uSkyTex");
  auto nu = [this](const char* n) { return glGetUniformLocation(sunProgram, n); };
  sunU = {nu("uViewProj"), nu("uSunDir"), nu("uSunRight"), nu("uSunUp"), nu("uSunColor"), nu("uSunEdge")};
  glGenBuffers(1, &instanceVbo);
  glGenBuffers(1, &spriteVbo);
  glGenVertexArrays(1, &spriteVao);
  glGenVertexArrays(1, &emptyVao);
  // The vertex array records the buffer bound at each attribute call, so `spriteVbo` must be bound
  // first. SpriteVertex must keep this layout: three floats at byte 0, four at 12 and two at 28.
  glBindVertexArray(spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
  const GLsizei stride = sizeof(render_detail::SpriteVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(28));
  glBindVertexArray(0);
  white = MakeTexture(1, 1, {255, 255, 255, 255});
  dot = MakeTexture(32, 32, DotPixels(32, false));
  spot = MakeTexture(64, 64, DotPixels(64, true));
  cache.Init(instanceVbo);
  return true;
}

// Handles are zeroed once deleted and zero handles are skipped, so this can run on a half-built
// renderer or twice in a row. The GL context must be current if anything was created.
void Renderer::Impl::Release() {
  GLuint programs[] = {shadow, sky, skyBake, skyPlain, skyCloud, sunProgram};
  for (GLuint p : programs)
    if (p) glDeleteProgram(p);
  shadow = sky = skyBake = skyPlain = skyCloud = sunProgram = 0;
  for (auto& [key, p] : litPrograms)
    if (p.id) glDeleteProgram(p.id);
  litPrograms.clear();
  // Reset along with the map, since the programs it could refer to are gone.
  litInUse = nullptr;
  for (auto& p : spritePrograms) {
    if (p.id) glDeleteProgram(p.id);
    p = {};
  }
  GLuint buffers[] = {instanceVbo, spriteVbo, domeVbo, domeIbo};
  for (GLuint b : buffers)
    if (b) glDeleteBuffers(1, &b);
  instanceVbo = spriteVbo = domeVbo = domeIbo = 0;
  GLuint arrays[] = {spriteVao, emptyVao, domeVao};
  for (GLuint a : arrays)
    if (a) glDeleteVertexArrays(1, &a);
  spriteVao = emptyVao = domeVao = 0;
  domePlain = domeCloudy = 0;
  domeInUse = false;
  GLuint textures[] = {white, dot, spot, shadowTex, skyTex};
  for (GLuint t : textures)
    if (t) glDeleteTextures(1, &t);
  white = dot = spot = shadowTex = skyTex = 0;
  GLuint framebuffers[] = {shadowFbo, skyFbo};
  for (GLuint f : framebuffers)
    if (f) glDeleteFramebuffers(1, &f);
  shadowFbo = skyFbo = 0;
  shadowSize = skyTexSize = 0;
  skyBaked = {};
  skyProps = {};
  cache.Release();
  // Makes the next Render run Init again and rebuild everything.
  triedInit = ok = false;
}

// Keeps the map while its size is unchanged; otherwise gives the same texture new storage. Its
// contents last only until the next camera's shadow pass. When it does rebuild, it leaves
// framebuffer 0 bound.
void Renderer::Impl::EnsureShadowMap(int size) {
  if (shadowTex && shadowSize == size) return;
  if (!shadowTex) glGenTextures(1, &shadowTex);
  if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
  shadowSize = size;
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  // 16 bits: millimetres over the light box's few hundred metres, far finer than the biases, and
  // half the memory for a software rasteriser to clear, write and filter every frame.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Lookups return the result of a depth comparison rather than the depth, which lets linear
  // filtering blend neighbouring results instead of averaging depths.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  // There is no colour attachment, so drawing and reading colour are both turned off; older
  // desktop GL treats the framebuffer as incomplete otherwise.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---------------------------------------------------------------- the frame

void Renderer::Impl::GatherItems(World& world) {
  // Collects everything that does not depend on a camera. RenderCamera fills in `viewDepth` and
  // `shadowed` for each view. The items hold raw pointers into components and materials, so they
  // are good for this frame only.
  RenderRegistry& reg = RenderRegistry::Of(world);
  items.clear();
  items.reserve(reg.meshRenderers.size() + reg.decals.size());
  for (MeshRenderer* r : reg.meshRenderers) {
    static const Material plain;
    const Material& mat = r->material ? *r->material : plain;
    if (!r->mesh || mat.shader == ShaderKind::Sky) continue;
    DrawItem it;
    it.mesh = &r->mesh.shared();
    it.meshId = r->mesh->id();
    it.texture = mat.mainTexture ? &mat.mainTexture.shared() : nullptr;
    it.textureId = mat.mainTexture ? mat.mainTexture->id() : 0;
    it.shader = mat.shader;
    it.blend = mat.blend;
    // Zero outside cutout mode, so a leftover cutoff value on another material does not split a
    // batch.
    it.cutoff = mat.blend == BlendMode::Cutout ? mat.alphaCutoff : 0.0f;
    it.texST = {mat.textureScale, mat.textureOffset};
    it.worldUV = mat.worldMapping;
    it.splat = mat.splat && mat.splat->map ? mat.splat.get() : nullptr;
    const Mat4& model = r->transform().localToWorld();
    std::copy_n(glm::value_ptr(model), 16, it.instance.model);
    Color c = mat.color, tint = r->color;
    Store(it.instance.color, {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a});
    // The fourth component is not a colour but the receive-shadows flag, which RenderCamera tests
    // against 0.5.
    Store(it.instance.emission, {mat.emission.r, mat.emission.g, mat.emission.b, r->receiveShadows ? 1.0f : 0.0f});
    Bounds b = r->worldBounds();
    it.center = b.center;
    // The sphere through the box's corners: extents of (1, 2, 2) give a radius of 3.
    it.radius = glm::length(b.extents);
    it.layerBit = 1u << r->gameObject()->layer();
    it.castShadows = r->castShadows;
    // A tint that fades an opaque material moves the mesh to the transparent pass, and it then
    // stops casting a shadow as well.
    it.transparent = mat.transparent() || tint.a < 0.999f;
    items.push_back(it);
  }
  for (Decal* d : reg.decals) {
    DrawItem it;
    it.mesh = &DecalQuad();
    it.meshId = DecalQuad()->id();
    it.texture = d->texture ? &d->texture.shared() : nullptr;
    it.textureId = d->texture ? d->texture->id() : 0;
    it.shader = d->lit ? ShaderKind::Lit : ShaderKind::Unlit;
    it.blend = BlendMode::Transparent;
    Mat4 model = d->QuadMatrix();
    std::copy_n(glm::value_ptr(model), 16, it.instance.model);
    Store(it.instance.color, d->color);
    Store(it.instance.emission, {0, 0, 0, 1});
    it.center = Vec3(model[3]);
    // An upper bound: a corner up to one axis length out each way is no farther than the two
    // lengths added. Axes of 3 and 4 give 7, where the true distance is 5 if they are
    // perpendicular.
    it.radius = glm::length(Vec3(model[0])) + glm::length(Vec3(model[1]));
    it.layerBit = 1u << d->gameObject()->layer();
    it.castShadows = false;
    it.decal = true;
    items.push_back(it);
  }
}

// Works out light, fog and shadow fit for one camera. It returns early with ambient and fog only
// when there is no sun, and with `shadows` unset when shadows are off, in which case no map is
// allocated.
FrameLighting Renderer::Impl::Lighting(Camera& cam, Light* sun, RenderSettings* settings) {
  FrameLighting l;
  RenderSettings defaults;
  const RenderSettings& s = settings ? *settings : defaults;
  l.ambient = {s.ambientLight.r, s.ambientLight.g, s.ambientLight.b};
  if (s.fog) {
    l.fogMode = s.fogMode == FogMode::Linear ? 1 : s.fogMode == FogMode::Exponential ? 2 : 3;
    l.fog = {float(l.fogMode), s.fogStart, s.fogEnd, s.fogDensity};
    l.fogColor = {s.fogColor.r, s.fogColor.g, s.fogColor.b};
  }
  if (!sun) return l;
  l.lightDir = math::Normalize(sun->direction());
  // A sun without a usable direction shines straight down.
  if (glm::dot(l.lightDir, l.lightDir) < 0.5f) l.lightDir = {0, -1, 0};
  l.lightColor = Vec3(sun->color.r, sun->color.g, sun->color.b) * std::max(0.0f, sun->intensity);
  ShadowSettings quality = ShadowSettingsOf(shadowQuality);
  if (sun->shadows == LightShadows::None || sun->shadowStrength <= 0 || !quality.enabled) return l;
  // Fit the shadow map around the part of the view that receives shadows.
  float nearD = cam.nearClipPlane;
  // Keeps at least 0.1 of depth in the slice even when the shadow distance ends before the near
  // plane. With near 0.3, far 1000 and a shadow distance of 100 it gives 100.
  float farD = std::max(nearD + 0.1f, std::min(cam.farClipPlane, sun->shadowDistance));
  float tanHalf = std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
  float aspect = cam.aspect();
  Vec3 camPos = cam.transform().position();
  Quat camRot = cam.transform().rotation();
  Vec3 corners[8];
  int k = 0;
  for (float d : {nearD, farD})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f})
        corners[k++] = camPos + camRot * Vec3(sx * tanHalf * aspect * d, sy * tanHalf * d, d);
  // A sphere round the slice's corners has the same radius however the camera turns, so the map's
  // scale stays put. Rounding up hides small float differences that would otherwise change the
  // texel size from frame to frame.
  Vec3 center(0);
  for (Vec3 c : corners) center += c / 8.0f;
  float radius = 0;
  for (Vec3 c : corners) radius = std::max(radius, glm::length(c - center));
  radius = std::ceil(radius);
  int size = std::clamp(std::min(sun->shadowResolution, quality.maxResolution), 256, 4096);
  // A nearly vertical sun would be parallel to the usual up vector, so forward replaces it. The
  // view is a pure rotation with no camera position in it, which keeps the texel grid below fixed
  // in the world.
  Mat4 lightView = glm::inverse(glm::mat4_cast(math::LookRotation(l.lightDir, std::abs(l.lightDir.y) > 0.99f ? math::kForward : math::kUp)));
  Vec3 c = Vec3(lightView * Vec4(center, 1));
  // Whole texels only, so the shadows do not crawl as the camera moves.
  float texel = 2 * radius / size;
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  const float behind = 150;  // casters between the sun and the view still count
  float zNear = c.z - radius - behind, zFar = c.z + radius;
  l.lightViewProj = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, zNear, zFar) * lightView;
  l.shadows = true;
  l.normalBias = texel * sun->shadowNormalBias;
  // Turns a world distance into the map's 0..1 depth. With a radius of 58 the box is 58 + 150 + 58
  // = 266 deep, so a bias of 0.05 becomes about 0.00019.
  l.depthBias = sun->shadowBias / (zFar - zNear);
  l.strength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);
  // Only 1, 2 or 4 come out: a quality asking for 3 gets 2, and hard shadows get 1.
  l.shadowTaps = sun->shadows != LightShadows::Soft ? 1 : quality.softTaps >= 4 ? 4 : quality.softTaps >= 2 ? 2 : 1;
  l.texel = Vec2(1.0f / size);
  // Fade out over the last fifth of the distance rather than stop at a line.
  if (farD < cam.farClipPlane) l.fade = {farD * 0.8f, farD};
  // The camera's own view cut off at the shadow distance; ShadowPass uses it to drop casters whose
  // shadows cannot be seen.
  l.receiverViewProj = glm::perspectiveLH_NO(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)), aspect,
                                             std::max(1e-4f, nearD), farD) *
                       cam.viewMatrix();
  EnsureShadowMap(size);
  return l;
}

// Sorts `order` so that items with equal keys sit together, uploads their instances in that order
// and returns one range per key. Each call overwrites the shared instance buffer, so draw the
// returned batches before calling it again.
std::vector<Batch> Renderer::Impl::Batches(std::vector<size_t>& order, bool forShadow) {
  auto key = [&](size_t i) {
    const DrawItem& d = items[i];
    // Shadows care only about the shape.
    if (forShadow) return std::make_tuple(d.meshId, uint64_t(0), 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // The third field packs the shader and three flags into one number: shader 2 with world UVs,
    // no splat and shadows gives ((2 * 2 + 1) * 2 + 0) * 2 + 1 = 21.
    return std::make_tuple(d.meshId, d.textureId,
                           ((int(d.shader) * 2 + int(d.worldUV)) * 2 + int(d.splat != nullptr)) * 2 + int(d.shadowed),
                           int(d.blend), d.cutoff,
                           d.texST.x, d.texST.y, d.texST.z, d.texST.w);
  };
  // Within a batch, nearest first: hidden fragments then fail the depth test before shading.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    auto ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    return !forShadow && items[a].viewDepth < items[b].viewDepth;
  });
  std::vector<Batch> batches;
  instances.clear();
  for (size_t i : order) {
    // After the sort a changed key means a new batch, starting where the instances now end. Keys
    // A, A, B give the ranges (0, 2) and (2, 1).
    if (batches.empty() || key(batches.back().item) != key(i))
      batches.push_back({i, instances.size(), 0});
    instances.push_back(items[i].instance);
    ++batches.back().count;
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // Fresh storage each time lets the driver keep the old data for draws still in flight rather
  // than wait for them.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(gl::Instance)), instances.data(),
               GL_STREAM_DRAW);
  return batches;
}

void Renderer::Impl::DrawMeshInstances(const DrawItem& item, size_t first, size_t count) {
  const gl::GpuMesh& g = cache.Mesh(*item.mesh);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // GL 3.3 and ES 3.0 have no base-instance draw, so the instance attributes are moved to start at
  // `first` instead. This is set again for each draw because the vertex array belongs to the mesh,
  // not to the batch.
  gl::PointInstances(first);
  glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
  ++stats.drawCalls;
  stats.triangles += long(g.indexCount / 3) * long(count);
}

// Draws the casters that matter to one camera into the shared map. Lighting must have run for the
// same camera, since it sizes the map and sets both matrices.
void Renderer::Impl::ShadowPass(const FrameLighting& l) {
  std::vector<size_t> casters;
  Frustum box(l.lightViewProj), seen(l.receiverViewProj);
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& d = items[i];
    if (!d.castShadows || d.transparent) continue;
    // Casters behind the light box's near plane still shade what is inside it.
    bool inside = true;
    for (int p = 0; p < 4 && inside; ++p)
      inside = glm::dot(Vec3(box.planes[p]), d.center) + box.planes[p].w >= -d.radius;
    // A shadow runs from its caster along the light, so a caster outside a plane of the shadowed
    // view, on the side the light leads away from, darkens nothing the camera sees. The light
    // box is a sphere round that view: this drops about half its casters, behind and beside it.
    for (int p = 0; p < 6 && inside; ++p)
      inside = glm::dot(Vec3(seen.planes[p]), l.lightDir) > 0 ||
               glm::dot(Vec3(seen.planes[p]), d.center) + seen.planes[p].w >= -d.radius;
    if (inside) casters.push_back(i);
  }
  auto batches = Batches(casters, true);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  // Clearing obeys the scissor box and the depth mask, so both are reset before the clear below.
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Only the faces toward the sun: half the rasterising of closed meshes. A one-sided mesh
  // (a plane, a quad) casts from its front side only.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths away from the light, more on steep slopes, so that a surface does not
  // shadow itself.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(shadow);
  glUniformMatrix4fv(shadowViewProj, 1, GL_FALSE, glm::value_ptr(l.lightViewProj));
  // The mesh draw counts into the frame's total; the difference is the share of this shadow pass.
  int before = stats.drawCalls;
  for (const Batch& b : batches) DrawMeshInstances(items[b.item], b.first, b.count);
  stats.shadowDrawCalls += stats.drawCalls - before;
  stats.shadowCasters += int(casters.size());
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::RenderCamera(World& world, Camera& cam, Light* sun, RenderSettings* settings) {
  ++stats.cameras;
  FrameLighting l = Lighting(cam, sun, settings);
  if (l.shadows) ShadowPass(l);
  MarkPass(stats.ms.shadow);
  Vec4 r = cam.pixelRect();
  GLint x = GLint(std::lround(r.x)), y = GLint(std::lround(r.y));
  GLsizei w = GLsizei(std::lround(r.z)), h = GLsizei(std::lround(r.w));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(x, y, w, h);
  // The viewport does not limit a clear, but the scissor does: cameras sharing the window wipe
  // only their own rectangle.
  glScissor(x, y, w, h);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  GLbitfield clear = 0;
  if (cam.clearFlags == CameraClear::Sky || cam.clearFlags == CameraClear::SolidColor) {
    Color bg = cam.backgroundColor;
    // A sky camera in fog starts from the fog colour, so gaps in the sky match the distance; a
    // solid-colour camera keeps its own background.
    if (cam.clearFlags == CameraClear::Sky && l.fog.x > 0) bg = {l.fogColor.x, l.fogColor.y, l.fogColor.z, 1};
    // Below the procedural sky's dome the sky is its ground colour; an image panorama covers
    // every pixel the meshes leave, so clearing the colour first would be wasted work.
    bool skyCovers = cam.clearFlags == CameraClear::Sky && skyActive && skyTex;
    if (skyCovers && domeInUse) bg = {skyBaked.ground.x, skyBaked.ground.y, skyBaked.ground.z, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    if (!skyCovers || domeInUse) clear |= GL_COLOR_BUFFER_BIT;
  }
  if (cam.clearFlags != CameraClear::Nothing) clear |= GL_DEPTH_BUFFER_BIT;
  if (clear) glClear(clear);

  Mat4 viewProj = cam.viewProjectionMatrix();
  Frustum frustum(viewProj);
  Vec3 camPos = cam.transform().position();
  Vec3 camFwd = cam.transform().forward();
  std::vector<size_t> opaque, decals, transparent;
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& d = items[i];
    if (!(d.layerBit & cam.cullingMask) || !frustum.Sees(d.center, d.radius)) continue;
    // Depth along the view direction, not distance, and negative for a centre behind the camera.
    // Batches sorts by it.
    items[i].viewDepth = glm::dot(d.center - camPos, camFwd);
    // Past the end of the shadows' fade, or not receiving them, a surface is lit whatever the
    // map holds: its program can leave the map's lookups out.
    items[i].shadowed = d.instance.emission[3] > 0.5f && glm::length(d.center - camPos) - d.radius < l.fade.y;
    (d.decal ? decals : d.transparent ? transparent : opaque).push_back(i);
  }
  // The sky first, without a depth test: a software rasteriser fills its pixels for less than
  // it takes to test them against the meshes' depth afterwards, and the meshes cover it anyway.
  if (cam.clearFlags == CameraClear::Sky) {
    // Charges the clear and the culling above to the opaque pass, so that the sky's slot holds
    // only DrawSky.
    MarkPass(stats.ms.opaque);
    DrawSky(cam, sun, l);
    MarkPass(stats.ms.sky);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Our meshes wind clockwise on screen when seen from outside (left-handed view).
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  auto batches = Batches(opaque, false);
  DrawLitBatches(batches, viewProj, l, camPos);

  if (!decals.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Decals test depth but do not write it. The negative offset pulls them toward the camera, so
    // they win over the surface they lie on instead of flickering against it.
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    auto decalBatches = Batches(decals, false);
    DrawLitBatches(decalBatches, viewProj, l, camPos);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  MarkPass(stats.ms.opaque);
  // Runs last because blending needs the finished opaque colours and depth behind it.
  TransparentPass(world, cam, transparent, l);
  MarkPass(stats.ms.transparent);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace rf
