// The renderer on a GLES 3.0 context (phones and browsers read the same shaders): every
// shadow level, fog, the baked sky, cut-outs, decals and particles build and draw.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/decal.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sky.h"

namespace rf {
namespace {

constexpr int kW = 160, kH = 120;

// The context is made through SDL directly because the test needs the ES profile. The renderer is
// constructed before any context exists, so its GL work has to wait until SetUp has made one
// current.
class GlesScene : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    // SDL applies these attributes to the windows and contexts created after them, so they all
    // have to come before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    _window = SDL_CreateWindow("gles test", 0, 0, kW, kH, SDL_WINDOW_OPENGL);
    if (_window) _context = SDL_GL_CreateContext(_window);
    // A failed window leaves the context null too, so this one check covers both failures.
    // Skipping here still runs TearDown, which is why it tests each handle.
    if (!_context) GTEST_SKIP() << "no GLES 3.0 here: " << SDL_GetError();
    Input().screenSize = Vec2(kW, kH);
  }
  void TearDown() override {
    // The renderer lets go of its GL objects while the context is still current; then context,
    // window and video subsystem go in the reverse of their creation.
    if (_context) renderer.Release();
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Truncating to int picks the pixel that contains the projected point; the depth in z is not
  // used.
  Color At(Vec3 screen) {
    auto px = renderer.ReadPixels(int(screen.x), int(screen.y), 1, 1);
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
  }
  static float Luma(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

  Renderer renderer;
  World world;

 private:
  SDL_Window* _window = nullptr;
  SDL_GLContext _context = nullptr;
};

TEST_F(GlesScene, EveryShadowLevelFogSkyAndEffectsDraw) {
  auto* camObj = world.CreateObject("camera");
  camObj->transform().SetPosition({0, 3, -6});
  camObj->transform().LookAt({0, 0, 0});
  Camera* cam = camObj->AddComponent<Camera>();
  world.CreateObject("sun")->AddComponent<Light>()->transform().SetEulerAngles({80, 0, 0});
  world.CreateObject("sky")->AddComponent<Sky>();
  auto* fog = world.CreateObject("fog")->AddComponent<RenderSettings>();
  fog->fog = true;
  // The ground points compared below lie about 9 m from the camera, well short of where the fog
  // starts.
  fog->fogStart = 50;
  fog->fogEnd = 200;
  CreatePrimitive(world, PrimitiveType::Plane, "ground", {0.6f, 0.6f, 0.6f, 1})->transform().SetLocalScale({4, 1, 4});
  CreatePrimitive(world, PrimitiveType::Cube, "box", {0.2f, 0.2f, 0.8f, 1})->transform().SetPosition({-2, 1.5f, 2});
  auto* leaf = CreatePrimitive(world, PrimitiveType::Quad, "leaf", {0, 1, 0, 1});
  leaf->transform().SetPosition({0, 1.5f, 3});
  leaf->GetComponent<MeshRenderer>()->UniqueMaterial().blend = BlendMode::Cutout;
  auto* mark = world.CreateObject("mark");
  mark->transform().SetPosition({1, 0.01f, 1});
  // The decal's forward points up, out of the ground, and its 1 cm lift keeps it off the plane's
  // own depth.
  mark->transform().SetRotation(math::LookRotation({0, 1, 0}));
  mark->AddComponent<Decal>();
  auto* ps = world.CreateObject("sparks")->AddComponent<ParticleSystem>();
  // Stopping first leaves just the three particles emitted by hand.
  ps->Stop();
  ps->Emit(3);
  for (ShadowQuality q : {ShadowQuality::High, ShadowQuality::Medium, ShadowQuality::Low, ShadowQuality::Off}) {
    SCOPED_TRACE(ShadowQualityName(q));
    renderer.SetShadowQuality(q);
    renderer.Render(world, kW, kH);
    // A renderer that failed to build makes the pixel checks meaningless, so the test ends here.
    ASSERT_TRUE(renderer.ok());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    Color top = At({kW / 2.0f, kH - 2.0f, 0});
    EXPECT_GT(top.b, top.r + 0.1f) << "sky blue at the top";
    // The box floats 1.5 m up and the light leans 10 degrees toward +Z, so its shadow lands 1.5
    // tan(10 degrees) = 0.26 m beyond z = 2.
    float shadow = Luma(At(cam->WorldToScreenPoint({-2, 0, 2.26f}))), lit = Luma(At(cam->WorldToScreenPoint({2, 0, 2})));
    if (q == ShadowQuality::Off)
      EXPECT_NEAR(shadow, lit, 0.03f);
    else
      EXPECT_LT(shadow, 0.7f * lit);
  }
}

}  // namespace
}  // namespace rf
