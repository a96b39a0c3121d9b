// The renderer on real GL (SDL's offscreen driver, Mesa's software rasteriser): small scenes,
// checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/app/window.h"
#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/decal.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sky.h"

namespace rf {
namespace {

constexpr int kW = 160, kH = 120;

class GlScene : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!window.Open("render test", kW, kH, /*offscreen=*/true, false, error))
      GTEST_SKIP() << "no GL on this machine: " << error;
    window.SetVsync(false);
    // What cameras measure before the first frame sets it.
    Input().screenSize = Vec2(kW, kH);
  }
  void TearDown() override { renderer.Release(); }

  Camera* AddCamera(Vec3 position, Vec3 lookAt, CameraClear clear = CameraClear::Sky) {
    auto* o = world.CreateObject("camera");
    o->transform().SetPosition(position);
    o->transform().LookAt(lookAt);
    auto* c = o->AddComponent<Camera>();
    c->clearFlags = clear;
    c->backgroundColor = {0, 0, 0, 1};
    return c;
  }
  Light* AddSun(Vec3 euler) {
    auto* o = world.CreateObject("sun");
    o->transform().SetEulerAngles(euler);
    return o->AddComponent<Light>();
  }
  GameObject* Add(PrimitiveType type, Vec3 position, Color color, ShaderKind shader = ShaderKind::Lit) {
    auto* o = CreatePrimitive(world, type, "thing", color);
    o->transform().SetPosition(position);
    o->GetComponent<MeshRenderer>()->UniqueMaterial().shader = shader;
    return o;
  }
  void Draw() { renderer.Render(world, kW, kH); }
  /// The colour at a pixel (origin bottom left).
  Color At(int x, int y) {
    auto px = renderer.ReadPixels(x, y, 1, 1);
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
  }
  Color At(Vec3 screen) { return At(int(screen.x), int(screen.y)); }
  static float Luma(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

  Window window;
  Renderer renderer;
  World world;
};

TEST_F(GlScene, SkyOnTopRedCubeWhereItProjectsAndShadowDarkerThanLitGround) {
  Camera* cam = AddCamera({0, 3, -6}, {0, 0, 0});
  AddSun({80, 0, 0});  // almost straight down, leaning toward +Z
  world.CreateObject("sky")->AddComponent<Sky>();
  GameObject* ground = Add(PrimitiveType::Plane, {0, 0, 0}, {0.6f, 0.6f, 0.6f, 1});
  ground->transform().SetLocalScale({4, 1, 4});
  Add(PrimitiveType::Cube, {0, 0.5f, 0}, {0.9f, 0.1f, 0.1f, 1});
  Add(PrimitiveType::Cube, {-2, 1.5f, 2}, {0.2f, 0.2f, 0.8f, 1});  // floats: its shadow is clear of it
  Draw();

  Color top = At(kW / 2, kH - 2);
  EXPECT_GT(top.b, top.r + 0.1f) << "sky blue at the top";
  EXPECT_GT(top.b, 0.5f);

  Color red = At(cam->WorldToScreenPoint({0, 0.5f, 0}));
  EXPECT_GT(red.r, 0.35f);
  EXPECT_GT(red.r, 2.5f * red.g);
  EXPECT_GT(red.r, 2.5f * red.b);
  Color beside = At(cam->WorldToScreenPoint({1.5f, 0, 0}));
  EXPECT_LT(beside.r, 1.5f * beside.g) << "ground beside the cube is not red";

  // The light leans 10 degrees toward +Z: the floating cube's shadow lands 0.26 m further on.
  Color shadow = At(cam->WorldToScreenPoint({-2, 0, 2.26f}));
  Color lit = At(cam->WorldToScreenPoint({2, 0, 2}));
  EXPECT_LT(Luma(shadow), 0.7f * Luma(lit)) << "shadow " << Luma(shadow) << " lit " << Luma(lit);
  EXPECT_GT(Luma(shadow), 0.05f) << "ambient light reaches the shadow";

  // No shadows: the same spot is as bright as open ground.
  world.FindByName("sun")->GetComponent<Light>()->shadows = LightShadows::None;
  Draw();
  Color unshadowed = At(cam->WorldToScreenPoint({-2, 0, 2.26f}));
  EXPECT_NEAR(Luma(unshadowed), Luma(lit), 0.03f);
}

// Every quality level draws the floating cube's shadow except Off; the map never grows past
// what the level allows.
TEST_F(GlScene, ShadowQualityLevelsShadeTheGroundOrLeaveItLit) {
  Camera* cam = AddCamera({0, 3, -6}, {0, 0, 0});
  Light* sun = AddSun({80, 0, 0});
  sun->shadowResolution = 4096;
  world.CreateObject("sky")->AddComponent<Sky>();
  Add(PrimitiveType::Plane, {0, 0, 0}, {0.6f, 0.6f, 0.6f, 1})->transform().SetLocalScale({4, 1, 4});
  Add(PrimitiveType::Cube, {-2, 1.5f, 2}, {0.2f, 0.2f, 0.8f, 1});
  struct Case {
    ShadowQuality quality;
    LightShadows shadows;
    bool shaded;
  } cases[] = {{ShadowQuality::High, LightShadows::Soft, true},  {ShadowQuality::High, LightShadows::Hard, true},
               {ShadowQuality::Medium, LightShadows::Soft, true}, {ShadowQuality::Low, LightShadows::Soft, true},
               {ShadowQuality::Off, LightShadows::Soft, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ShadowQualityName(c.quality));
    renderer.SetShadowQuality(c.quality);
    sun->shadows = c.shadows;
    Draw();
    EXPECT_EQ(renderer.shadowQuality(), c.quality);
    EXPECT_EQ(renderer.stats().shadowDrawCalls > 0, c.shaded);
    float shadow = Luma(At(cam->WorldToScreenPoint({-2, 0, 2.26f}))), lit = Luma(At(cam->WorldToScreenPoint({2, 0, 2})));
    if (c.shaded)
      EXPECT_LT(shadow, 0.7f * lit);
    else
      EXPECT_NEAR(shadow, lit, 0.03f);
  }
}

// Casters count by where their shadows fall: one above the view still shades the ground in it;
// one behind the camera, whose shadow falls behind it too, stays out of the shadow map.
TEST_F(GlScene, CastersOutOfViewShadeWhatTheCameraSeesAndNoMore) {
  Camera* cam = AddCamera({0, 3, -6}, {0, 0, 0});
  AddSun({80, 0, 0});  // almost straight down, leaning toward +Z
  world.CreateObject("sky")->AddComponent<Sky>();
  Add(PrimitiveType::Plane, {0, 0, 0}, {0.6f, 0.6f, 0.6f, 1})->transform().SetLocalScale({4, 1, 4});
  Add(PrimitiveType::Cube, {0, 8, 1}, {0.2f, 0.2f, 0.8f, 1});  // 35 degrees above the view's centre
  Draw();
  EXPECT_GT(cam->WorldToViewportPoint({0, 7.5f, 1}).y, 1.0f) << "the cube is above the view";
  // Its shadow lands 8 tan(10 degrees) = 1.41 m further on.
  float shadow = Luma(At(cam->WorldToScreenPoint({0, 0, 2.41f}))), lit = Luma(At(cam->WorldToScreenPoint({2, 0, 2})));
  EXPECT_LT(shadow, 0.7f * lit);
  const int casters = renderer.stats().shadowCasters;
  EXPECT_GE(casters, 1);

  Add(PrimitiveType::Cube, {0, 1.5f, -14}, {0.2f, 0.2f, 0.8f, 1});  // behind the camera
  Draw();
  EXPECT_EQ(renderer.stats().shadowCasters, casters);
  // Beside the view, on the side the light leans toward, it shades the ground in view and counts.
  Add(PrimitiveType::Cube, {0, 30, -8}, {0.2f, 0.2f, 0.8f, 1});
  Draw();
  EXPECT_EQ(renderer.stats().shadowCasters, casters + 1);
}

// The clouds are drawn once into the sky's panorama; turning the sky only turns the lookup,
// and a new look (clouds, colours, fog) draws it again.
TEST_F(GlScene, SkyIsBakedWhenItsLookChangesAndTurnsWithoutBaking) {
  Camera* cam = AddCamera({0, 0, 0}, {0, 0, 1});
  auto* sky = world.CreateObject("sky")->AddComponent<Sky>();
  Material& m = sky->material();
  m.SetFloat("_CloudCover", 0.0f);
  m.color = {0, 0, 1, 1};
  m.SetColor("_HorizonColor", {1, 0, 0, 1});
  m.SetColor("_GroundColor", {0, 1, 0, 1});
  Draw();
  EXPECT_EQ(renderer.stats().skyBakes, 1);
  // Straight ahead is the horizon; near the top of a 60 degree view the zenith's blue wins,
  // at the bottom the ground's green.
  Color horizon = At(kW / 2, kH / 2), high = At(kW / 2, kH - 1), low = At(kW / 2, 0);
  EXPECT_GT(horizon.r, 0.9f);
  EXPECT_GT(high.b, high.r);
  EXPECT_GT(low.g, 0.9f);
  EXPECT_LT(low.r, 0.1f);
  // Down through the band below the horizon the red turns green as the bake's gradient does.
  for (int y = kH / 2 - 1; y > kH / 2 - 12; y -= 2) {
    SCOPED_TRACE(y);
    Vec3 d = cam->ScreenPointToRay({kW / 2 + 0.5f, y + 0.5f}).direction;
    float t = std::clamp(-d.y / 0.08f, 0.0f, 1.0f);
    t = t * t * (3 - 2 * t);
    Color c = At(kW / 2, y);
    EXPECT_NEAR(c.r, 1 - t, 0.02f);
    EXPECT_NEAR(c.g, t, 0.02f);
  }
  Draw();
  EXPECT_EQ(renderer.stats().skyBakes, 0);
  struct Case {
    const char* change;
    std::function<void()> apply;
    int bakes;
  } cases[] = {
      {"rotation", [&] { m.SetFloat("_Rotation", 90); }, 0},
      {"sun size", [&] { m.SetFloat("_SunSize", 3); }, 0},
      {"cloud cover", [&] { m.SetFloat("_CloudCover", 0.8f); }, 1},
      {"zenith colour", [&] { m.color = {0, 0, 0.5f, 1}; }, 1},
      {"fog", [&] { world.CreateObject("fog")->AddComponent<RenderSettings>()->fog = true; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    c.apply();
    Draw();
    EXPECT_EQ(renderer.stats().skyBakes, c.bakes);
  }
}

TEST_F(GlScene, TwoThousandCubesCostAHandfulOfDrawCallsWhateverTheirColours) {
  AddCamera({0, 40, -60}, {0, 0, 0});
  // Shadows as far as the cubes go (72 m off), so all of them are casters.
  AddSun({50, 30, 0})->shadowDistance = 120;
  world.CreateObject("sky")->AddComponent<Sky>();
  Add(PrimitiveType::Plane, {0, 0, 0}, {0.5f, 0.5f, 0.5f, 1})->transform().SetLocalScale({10, 1, 10});
  for (int i = 0; i < 2000; ++i) {
    // Each cube its own material and colour: the colour rides with the instance.
    Add(PrimitiveType::Cube, {(i % 50) - 25.0f, 0.5f + (i / 1000), (i / 50 % 20) - 10.0f},
        {float(i % 7) / 7, float(i % 5) / 5, float(i % 3) / 3, 1});
  }
  Draw();
  const RenderStats& s = renderer.stats();
  EXPECT_EQ(s.cameras, 1);
  EXPECT_EQ(s.instances, 2001);
  // Shadow map: cubes and ground; camera pass: cubes and ground; the sky's plain patches, its
  // cloudy ones and its band below the horizon (a few thousand triangles of dome).
  EXPECT_EQ(s.drawCalls, 7);
  EXPECT_EQ(s.shadowDrawCalls, 2);
  EXPECT_GT(s.triangles, 2 * (2000 * 12 + 200));
  EXPECT_LT(s.triangles, 2 * (2000 * 12 + 200) + 10000);
}

TEST_F(GlScene, CamerasDrawInDepthOrderIntoTheirRectanglesAndCullByLayer) {
  Camera* back = AddCamera({0, 0, -5}, {0, 0, 0}, CameraClear::SolidColor);
  back->backgroundColor = {1, 0, 0, 1};
  Camera* front = AddCamera({0, 0, -5}, {0, 0, 0}, CameraClear::SolidColor);
  front->backgroundColor = {0, 1, 0, 1};
  front->rect = {0.5f, 0, 0.5f, 1};
  front->depth = 1;
  back->depth = 0;
  GameObject* cube = Add(PrimitiveType::Cube, {0, 0, 0}, {0, 0, 1, 1}, ShaderKind::Unlit);
  cube->SetLayer(8);
  back->cullingMask = ~layers::Bit(8);
  Draw();
  EXPECT_EQ(renderer.stats().cameras, 2);
  Color left = At(20, kH / 2), right = At(kW - 20, kH / 2);
  EXPECT_GT(left.r, 0.9f);
  EXPECT_GT(right.g, 0.9f);
  // The cube sits in the middle of both views; only the front camera sees its layer.
  Color inFront = At(front->WorldToScreenPoint({0, 0, 0}));
  EXPECT_GT(inFront.b, 0.9f);
  Color inBack = At(back->WorldToScreenPoint({-0.4f, 0, 0}));
  EXPECT_GT(inBack.r, 0.9f);
  // Drawn the other way round, the full-screen camera covers the other one.
  front->depth = -1;
  Draw();
  EXPECT_GT(At(kW - 20, kH / 2).r, 0.9f);
  front->SetEnabled(false);
  Draw();
  EXPECT_EQ(renderer.stats().cameras, 1);
}

TEST_F(GlScene, SkyRotationTurnsThePanoramaAboutTheVerticalAxis) {
  AddCamera({0, 0, 0}, {1, 0, 1});  // looking half-way between +Z and +X
  // Four bands round the horizon: red, green, blue, white (u = 0.5 is straight ahead, +Z).
  auto tex = std::make_shared<Texture>(4, 1);
  const Color bands[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  for (int x = 0; x < 4; ++x) tex->SetPixel(x, 0, bands[x]);
  tex->filter = Texture::Filter::Point;
  auto* sky = world.CreateObject("sky")->AddComponent<Sky>();
  sky->material().mainTexture.Set("", tex);
  struct Case {
    float rotation;
    Color seen;
  } cases[] = {{0, bands[2]}, {90, bands[1]}, {-90, bands[3]}, {180, bands[0]}};
  for (const Case& c : cases) {
    sky->material().SetFloat("_Rotation", c.rotation);
    Draw();
    Color got = At(kW / 2, kH / 2);
    EXPECT_NEAR(got.r, c.seen.r, 0.05f) << c.rotation;
    EXPECT_NEAR(got.g, c.seen.g, 0.05f) << c.rotation;
    EXPECT_NEAR(got.b, c.seen.b, 0.05f) << c.rotation;
  }
}

TEST_F(GlScene, DecalsFollowTheirParentLinesParticlesAndBlendingShowUp) {
  Camera* cam = AddCamera({0, 1, -6}, {0, 1, 0}, CameraClear::SolidColor);
  GameObject* crate = Add(PrimitiveType::Cube, {0, 1, 0}, {0.5f, 0.5f, 0.5f, 1}, ShaderKind::Unlit);
  auto* hole = world.CreateObject("hole", crate);
  hole->transform().SetPosition({0, 1, -0.5f});
  hole->transform().SetRotation(math::LookRotation({0, 0, -1}));  // out of the crate's front face
  auto* decal = hole->AddComponent<Decal>();
  decal->color = {0, 1, 0, 1};
  decal->size = {0.5f, 0.5f};
  decal->lit = false;
  Draw();
  EXPECT_GT(At(cam->WorldToScreenPoint({0, 1, -0.5f})).g, 0.9f);
  crate->transform().SetPosition({1.5f, 1, 0});
  Draw();
  EXPECT_GT(At(cam->WorldToScreenPoint({1.5f, 1, -0.5f})).g, 0.9f);
  EXPECT_LT(At(cam->WorldToScreenPoint({0, 1, -0.5f})).g, 0.1f) << "nothing left behind";

  auto* line = world.CreateObject("path")->AddComponent<LineRenderer>();
  line->SetPositions({{-3, 2.5f, 0}, {0, 2.7f, 0}, {3, 2.5f, 0}});
  line->startWidth = line->endWidth = 0.2f;
  line->startColor = line->endColor = {1, 1, 0, 1};
  // Half-transparent blue glass in front of a red cube: both colours come through.
  Add(PrimitiveType::Cube, {-1.5f, 0, 0}, {1, 0, 0, 1}, ShaderKind::Unlit);
  auto* glass = Add(PrimitiveType::Quad, {-1.5f, 0, -1}, {0, 0, 1, 0.5f}, ShaderKind::Unlit);
  glass->GetComponent<MeshRenderer>()->UniqueMaterial().blend = BlendMode::Transparent;
  auto* sparks = world.CreateObject("sparks");
  sparks->transform().SetPosition({1.5f, -0.6f, -2});
  auto* ps = sparks->AddComponent<ParticleSystem>();
  ps->Stop();
  ps->startSize = {0.8f, 0.8f};
  ps->startSpeed = {0, 0};
  ps->Emit(3);
  Draw();
  Color onLine = At(cam->WorldToScreenPoint({-2, 2.5f + 0.2f / 3, 0}));
  EXPECT_GT(onLine.r, 0.9f);
  EXPECT_GT(onLine.g, 0.9f);
  EXPECT_LT(onLine.b, 0.1f);
  Color throughGlass = At(cam->WorldToScreenPoint({-1.5f, 0, -1}));
  EXPECT_NEAR(throughGlass.r, 0.5f, 0.06f);
  EXPECT_NEAR(throughGlass.b, 0.5f, 0.06f);
  Color spark = At(cam->WorldToScreenPoint({1.5f, -0.6f, -2}));
  EXPECT_GT(spark.r, 0.4f);
  EXPECT_NEAR(spark.r, spark.b, 0.02f) << "white dots";
}

TEST_F(GlScene, ChangedTexturesAndMeshesUploadAgainCutoutsDiscardAndReleaseIsNotFinal) {
  Camera* cam = AddCamera({0, 0, -3}, {0, 0, 0}, CameraClear::SolidColor);
  auto tex = std::make_shared<Texture>(2, 2, Color{1, 0, 0, 1});
  tex->filter = Texture::Filter::Point;
  GameObject* quad = Add(PrimitiveType::Quad, {0, 0, 0}, {1, 1, 1, 1}, ShaderKind::Unlit);
  quad->transform().SetLocalScale(Vec3(2));
  Material& mat = quad->GetComponent<MeshRenderer>()->UniqueMaterial();
  mat.mainTexture.Set("", tex);
  mat.blend = BlendMode::Cutout;
  Vec3 left = cam->WorldToScreenPoint({-0.5f, 0, 0}), right = cam->WorldToScreenPoint({0.5f, 0, 0});
  Draw();
  EXPECT_GT(At(left).r, 0.9f);
  // The quad's left half turns see-through, its right half green.
  for (int y = 0; y < 2; ++y) {
    tex->SetPixel(0, y, {1, 0, 0, 0});
    tex->SetPixel(1, y, {0, 1, 0, 1});
  }
  tex->MarkChanged();
  Draw();
  EXPECT_LT(At(left).r, 0.1f) << "cut out";
  EXPECT_GT(At(right).g, 0.9f);

  // A mesh edited in place: the quad pushed down out of sight.
  auto own = std::make_shared<Mesh>(mesh::Quad());
  quad->GetComponent<MeshRenderer>()->SetMesh(own);
  Draw();
  EXPECT_GT(At(right).g, 0.9f);
  for (Vec3& p : own->positions) p.y -= 5;
  own->MarkChanged();
  Draw();
  EXPECT_LT(At(right).g, 0.1f);

  for (Vec3& p : own->positions) p.y += 5;
  own->MarkChanged();
  renderer.Release();
  Draw();
  EXPECT_TRUE(renderer.ok());
  EXPECT_GT(At(right).g, 0.9f) << "drawn again after a release";
}

TEST_F(GlScene, WorldMappedTexturesTileByTheMetreOnStretchedMeshes) {
  Camera* cam = AddCamera({0, 0, -4}, {0, 0, 0}, CameraClear::SolidColor);
  auto tex = std::make_shared<Texture>(2, 1);
  tex->SetPixel(0, 0, {1, 0, 0, 1});
  tex->SetPixel(1, 0, {0, 0, 1, 1});
  tex->filter = Texture::Filter::Point;
  GameObject* wall = Add(PrimitiveType::Cube, {0, 0, 0}, {1, 1, 1, 1}, ShaderKind::Unlit);
  wall->transform().SetLocalScale({8, 1, 1});
  Material& mat = wall->GetComponent<MeshRenderer>()->UniqueMaterial();
  mat.mainTexture.Set("", tex);
  mat.textureScale = {0.5f, 0.5f};  // one red and blue tile every 2 m
  mat.worldMapping = true;
  Draw();
  struct Case {
    float x;
    bool red;
  } cases[] = {{0.5f, true}, {1.5f, false}, {2.5f, true}, {-0.5f, false}, {-1.5f, true}};
  for (const Case& c : cases) {
    Color got = At(cam->WorldToScreenPoint({c.x, 0, -0.5f}));
    EXPECT_GT(c.red ? got.r : got.b, 0.9f) << c.x;
  }
  // Mesh uvs stretch one copy of the texture over the whole 8 m face instead.
  mat.worldMapping = false;
  mat.textureScale = {1, 1};
  Draw();
  EXPECT_EQ(At(cam->WorldToScreenPoint({0.5f, 0, -0.5f})), At(cam->WorldToScreenPoint({1.5f, 0, -0.5f})));
}

}  // namespace
}  // namespace rf
