// Render-side maths and data that need no GL: primitive meshes, camera picking, particles,
// textures, and the render components in scene files.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/decal.h"
#include "engine/render/gltf_mesh.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/render_types.h"
#include "engine/render/shadow_quality.h"
#include "engine/render/sky_dome.h"
#include "engine/render/sky.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_manager.h"

namespace rf {
namespace {

// Every primitive is closed where it should be, indexed in range, with unit normals, and every
// triangle winds outward (the renderer culls on that).
TEST(PrimitiveMesh, TrianglesWindOutwardWithUnitNormalsAndTightBounds) {
  struct Case {
    PrimitiveType type;
    // Full extents of the bounds, not half sizes: a capsule is 2 high, and a plane has no
    // thickness at all.
    Vec3 size;
    bool flat;  // plane and quad: outward is the face normal
  } cases[] = {
      {PrimitiveType::Cube, {1, 1, 1}, false},     {PrimitiveType::Sphere, {1, 1, 1}, false},
      {PrimitiveType::Capsule, {1, 2, 1}, false},  {PrimitiveType::Cylinder, {1, 2, 1}, false},
      {PrimitiveType::Cone, {1, 1, 1}, false},     {PrimitiveType::Plane, {10, 0, 10}, true},
      {PrimitiveType::Quad, {1, 1, 0}, true},
  };
  for (const Case& c : cases) {
    auto m = Primitive(c.type);
    SCOPED_TRACE(m->name);
    ASSERT_GT(m->triangleCount(), 0u);
    ASSERT_EQ(m->normals.size(), m->positions.size());
    ASSERT_EQ(m->uvs.size(), m->positions.size());
    EXPECT_NEAR(glm::length(m->bounds().size() - c.size), 0, 1e-4f);
    // The winding check below relies on this: with the shape centred on the origin, the direction
    // from the origin to a triangle's middle points outward.
    EXPECT_NEAR(glm::length(m->bounds().center), 0, 1e-4f);
    for (Vec3 n : m->normals) ASSERT_NEAR(glm::length(n), 1, 1e-4f);
    int wrong = 0;
    for (size_t i = 0; i < m->indices.size(); i += 3) {
      uint32_t a = m->indices[i], b = m->indices[i + 1], d = m->indices[i + 2];
      ASSERT_LT(std::max({a, b, d}), m->positions.size());
      Vec3 pa = m->positions[a], pb = m->positions[b], pd = m->positions[d];
      Vec3 cross = glm::cross(pb - pa, pd - pa);
      // Triangles that collapse to a line have no usable normal, and their near-zero dot product
      // would be counted as wrong.
      if (glm::length(cross) < 1e-7f) continue;  // the poles' slivers
      // A flat mesh passes through the origin, so its triangles' middles lie in the face and their
      // dot with the face normal would be 0. The vertex normal gives the outward side instead.
      Vec3 outward = c.flat ? m->normals[a] : (pa + pb + pd) / 3.0f;
      // Counted rather than asserted one by one, so that a badly wound shape reports a single
      // failure with the number of bad triangles.
      if (glm::dot(cross, outward) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
  // Shared primitives are built once.
  EXPECT_EQ(Primitive(PrimitiveType::Cube).get(), Primitive(PrimitiveType::Cube).get());
}

TEST(PrimitiveMesh, SphereVerticesLieOnItsRadiusAndCopiesGetTheirOwnId) {
  Mesh s = mesh::Sphere(2.0f, 12, 8);
  for (Vec3 p : s.positions) ASSERT_NEAR(glm::length(p), 2.0f, 1e-4f);
  // A copy takes the vertices but not the identity, so the two meshes can be told apart and edited
  // separately.
  Mesh copy = s;
  EXPECT_NE(copy.id(), s.id());
  uint32_t v = copy.version();
  // One vertex goes out to x = 10 while the others stay within the radius of 2, so the bounds
  // reach 10 only if they are worked out again after MarkChanged.
  copy.positions[0] = Vec3(10, 0, 0);
  copy.MarkChanged();
  EXPECT_GT(copy.version(), v);
  EXPECT_NEAR(copy.bounds().max().x, 10, 1e-5f);
}

// A camera off the origin, with both pitch and yaw, so that a swapped axis or a forgotten
// translation shows up in the results.
class CameraMath : public ::testing::Test {
 protected:
  void SetUp() override {
    // There is no window here, so the screen size that pixel coordinates are measured against is
    // set by hand.
    Input().screenSize = {800, 600};
    camObject = world.CreateObject("cam");
    camObject->transform().SetPosition({1, 2, 3});
    camObject->transform().SetEulerAngles({20, 35, 0});
    cam = camObject->AddComponent<Camera>();
    cam->fieldOfView = 50;
  }
  World world;
  GameObject* camObject = nullptr;
  Camera* cam = nullptr;
};

TEST_F(CameraMath, CentreRayIsForwardAndEdgesSpanTheFieldOfView) {
  Ray centre = cam->ScreenPointToRay({400, 300});
  EXPECT_NEAR(glm::length(centre.direction - camObject->transform().forward()), 0, 1e-5f);
  // The centre ray starts on the near plane, not at the camera's position, so distances along it
  // count from there.
  EXPECT_NEAR(glm::length(centre.origin - (Vec3(1, 2, 3) + centre.direction * cam->nearClipPlane)), 0, 1e-5f);
  // The top and bottom rows are the field of view apart; left and right follow the aspect.
  Ray top = cam->ScreenPointToRay({400, 600}), bottom = cam->ScreenPointToRay({400, 0});
  // Pixel coordinates 0 and 600 are the outer edges of the screen, not the centres of the first
  // and last rows, so the angle between them is the whole field of view.
  EXPECT_NEAR(math::Angle(top.direction, bottom.direction), 50, 1e-3f);
  Ray left = cam->ScreenPointToRay({0, 300}), right = cam->ScreenPointToRay({800, 300});
  // The aspect scales the tangent, not the angle: tan(25) = 0.466, times 800 / 600 is 0.622, whose
  // arctangent is 31.9 degrees. Doubled, that is about 63.7 degrees from edge to edge.
  float halfH = 2 * glm::degrees(std::atan(std::tan(glm::radians(25.0f)) * 800.0f / 600.0f));
  EXPECT_NEAR(math::Angle(left.direction, right.direction), halfH, 1e-3f);
  // Up on the screen is up in the camera's frame; right is right.
  EXPECT_GT(glm::dot(top.direction - bottom.direction, camObject->transform().up()), 0);
  // The angles above have no sign, so a mirrored image would pass them; these dot products settle
  // the direction.
  EXPECT_GT(glm::dot(right.direction - left.direction, camObject->transform().right()), 0);
}

TEST_F(CameraMath, WorldToScreenInvertsThePickingRayAndMatchesTheProjection) {
  // Pixels at the centre, near two corners and at an odd spot, each at another distance, so both
  // the perspective and the depth get exercised.
  struct Case {
    Vec2 pixel;
    float distance;
  } cases[] = {{{400, 300}, 5}, {{10, 590}, 2}, {{799, 1}, 40}, {{123, 456}, 0.5f}};
  for (const Case& c : cases) {
    Ray r = cam->ScreenPointToRay(c.pixel);
    Vec3 world = r.GetPoint(c.distance);
    Vec3 screen = cam->WorldToScreenPoint(world);
    EXPECT_NEAR(screen.x, c.pixel.x, 1e-2f);
    EXPECT_NEAR(screen.y, c.pixel.y, 1e-2f);
    // The z of a screen point carries its depth, which is what lets ScreenToWorldPoint find the
    // same world point again.
    EXPECT_NEAR(glm::length(cam->ScreenToWorldPoint(screen) - world), 0, 1e-3f);
    // The GL projection puts the point on the same pixel.
    Vec4 clip = cam->viewProjectionMatrix() * Vec4(world, 1);
    // Dividing by w gives coordinates from -1 to 1, which the next lines map to pixels: x = 10 of
    // 800 is -0.975, and (-0.975 * 0.5 + 0.5) * 800 = 10.
    Vec2 ndc = Vec2(clip) / clip.w;
    EXPECT_NEAR((ndc.x * 0.5f + 0.5f) * 800, c.pixel.x, 1e-2f);
    EXPECT_NEAR((ndc.y * 0.5f + 0.5f) * 600, c.pixel.y, 1e-2f);
    // Strictly between -1 and 1 is GL's depth range, so the point lies between the near and far
    // planes.
    EXPECT_GT(clip.z / clip.w, -1);
    EXPECT_LT(clip.z / clip.w, 1);
  }
  // A point one metre behind the camera also gets screen coordinates; its negative z is what tells
  // it from one in front.
  EXPECT_LT(cam->WorldToScreenPoint(Vec3(1, 2, 3) - camObject->transform().forward()).z, 0);
}

TEST_F(CameraMath, ViewportRectangleMapsPixelsIntoTheCamerasPart) {
  cam->rect = {0.5f, 0, 0.5f, 1};  // right half of the screen
  // The aspect comes from the camera's own rectangle, 400 by 600 pixels, not from the 800 by 600
  // screen.
  EXPECT_NEAR(cam->aspect(), 400.0f / 600.0f, 1e-5f);
  // The right half runs from x = 400 to 800, so its centre is at 600; pixels stay in whole-screen
  // coordinates whatever the rectangle.
  Ray r = cam->ScreenPointToRay({600, 300});
  EXPECT_NEAR(glm::length(r.direction - camObject->transform().forward()), 0, 1e-5f);
  EXPECT_NEAR(cam->WorldToScreenPoint(r.GetPoint(3)).x, 600, 1e-2f);
}

TEST(CameraMain, TaggedCameraWinsThenHighestDepthAmongActiveOnes) {
  World world;
  auto make = [&](const char* name, float depth) {
    auto* c = world.CreateObject(name)->AddComponent<Camera>();
    c->depth = depth;
    return c;
  };
  EXPECT_EQ(Camera::Main(world), nullptr);
  Camera* low = make("low", 0);
  Camera* high = make("high", 5);
  EXPECT_EQ(Camera::Main(world), high);
  low->gameObject()->tag = "MainCamera";
  // The tag beats depth: this camera has depth 0 and still wins over the one with depth 5.
  EXPECT_EQ(Camera::Main(world), low);
  EXPECT_EQ(Camera::main(), low);
  // A camera drops out in two ways, through its inactive object here and its own disabled
  // component below. Losing the tagged one falls back to depth.
  low->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::Main(world), high);
  high->SetEnabled(false);
  EXPECT_EQ(Camera::Main(world), nullptr);
  high->SetEnabled(true);
  std::vector<Camera*> order = Camera::AllInOrder(world);
  // The low camera's object is still inactive, so the list holds the high one alone.
  ASSERT_EQ(order.size(), 1u);
  world.Destroy(high->gameObject());
  // The lookup is checked after the flush, which carries out the destruction asked for above.
  world.FlushDestroyed();
  EXPECT_EQ(Camera::Main(world), nullptr);
}

class Effects : public ::testing::Test {
 protected:
  // A fixed seed makes the random spread of particles the same on every run.
  void SetUp() override { Rng().Seed(7); }
  ParticleSystem* Make() { return world.CreateObject("fx")->AddComponent<ParticleSystem>(); }
  World world;
};

TEST_F(Effects, BurstAndRateEmitForTheDurationThenTheEffectDiesOut) {
  ParticleSystem* ps = Make();
  ps->duration = 1;
  ps->burstCount = 20;
  ps->rateOverTime = 10;
  ps->startLifetime = {0.5f, 0.5f};
  ps->Play();
  ps->Simulate(0.05f);
  // Half a particle: 10 per second * 0.05 s = 0.5. The fraction is carried over to later steps.
  EXPECT_EQ(ps->particles().size(), 20u);  // the burst; the rate owes half a particle
  // This brings the time to 0.55 s. The burst has outlived its 0.5 s, and the rate has owed 5.5
  // particles, of which 5 are out and the oldest is still under 0.5 s old.
  for (int i = 0; i < 10; ++i) ps->Simulate(0.05f);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particles().size(), 5u);  // the burst is dead; 5 from the rate
  for (int i = 0; i < 10; ++i) ps->Simulate(0.05f);
  EXPECT_FALSE(ps->isPlaying());  // one second is up
  // Playing means still emitting; alive also covers the particles left over once emission has
  // ended.
  EXPECT_TRUE(ps->isAlive());
  // At 1.55 s even a particle emitted at the very end of the duration is past its 0.5 s of life.
  for (int i = 0; i < 10; ++i) ps->Simulate(0.05f);
  EXPECT_FALSE(ps->isAlive());
}

TEST_F(Effects, LoopingRepeatsItsBurstAndStopEndsEmission) {
  ParticleSystem* ps = Make();
  ps->looping = true;
  ps->duration = 0.5f;
  ps->burstCount = 4;
  ps->rateOverTime = 0;
  // Ten seconds of life outlasts the whole test, so no particle dies and the counts show bursts
  // alone.
  ps->startLifetime = {10, 10};
  ps->Play();
  for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);  // a second: bursts at 0, 0.5 and 1.0
  // Ten steps have brought the bursts at 0 and 0.5, 2 * 4 = 8 particles; the one due at 1.0 comes
  // with the eleventh step.
  EXPECT_EQ(ps->particles().size(), 8u);
  ps->Simulate(0.1f);
  EXPECT_EQ(ps->particles().size(), 12u);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  // Another second would have brought two more bursts from a system still playing.
  for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);
  EXPECT_EQ(ps->particles().size(), 12u);
  // A plain Stop leaves the living particles to finish; passing true removes them as well.
  ps->Stop(true);
  EXPECT_FALSE(ps->isAlive());
}

TEST_F(Effects, ParticlesLeaveAlongTheConeFallWithGravityAndFadeOverLife) {
  ParticleSystem* ps = Make();
  ps->transform().SetEulerAngles({-90, 0, 0});  // forward is up
  ps->coneAngle = 10;
  ps->startSpeed = {5, 5};
  ps->gravityModifier = 1;
  ps->startLifetime = {2, 2};
  ps->startColor = {1, 0, 0, 1};
  ps->endColor = {0, 0, 1, 0};
  ps->Stop();  // only the particles emitted by hand
  ps->Emit(50);
  // The cone angle is measured from the axis to the side, so 10 degrees is the most a velocity may
  // lean; the extra 0.01 is for rounding.
  for (const Particle& p : ps->particles()) ASSERT_LT(math::Angle(p.velocity, math::kUp), 10.01f);
  ps->Simulate(1.0f);
  // Adding the lost 9.81 m/s back leaves the starting velocity, whose length is 5 whichever way
  // the particle left the cone.
  for (const Particle& p : ps->particles()) {
    // One second of gravity took 9.81 m/s off a 5 m/s start.
    ASSERT_NEAR(glm::length(p.velocity + Vec3(0, 9.81f, 0)), 5, 1e-3f);
    Color c = ps->ColorOf(p);
    // One second of a two-second life is half-way, so red and alpha, both going from 1 to 0, stand
    // at 0.5.
    ASSERT_NEAR(c.r, 0.5f, 1e-5f);
    ASSERT_NEAR(c.a, 0.5f, 1e-5f);
  }
}

TEST_F(Effects, LocalSpaceParticlesMoveWithTheirObjectWorldSpaceOnesStayBehind) {
  ParticleSystem* local = Make();
  ParticleSystem* world_ = Make();
  local->worldSpace = false;
  // Each system emits at x = 1 and is then moved to x = 4. With no starting speed, where the
  // particle ends up depends on the space it is kept in.
  for (ParticleSystem* ps : {local, world_}) {
    ps->Stop();
    ps->startSpeed = {0, 0};
    ps->startLifetime = {5, 5};
    ps->transform().SetPosition({1, 0, 0});
    ps->Emit(1);
    ps->transform().SetPosition({4, 0, 0});
    ps->Simulate(0.1f);
  }
  EXPECT_NEAR(glm::length(local->WorldPosition(local->particles()[0]) - Vec3(4, 0, 0)), 0, 1e-5f);
  EXPECT_NEAR(glm::length(world_->WorldPosition(world_->particles()[0]) - Vec3(1, 0, 0)), 0, 1e-5f);
  // Gravity still pulls toward world down when the object is turned over.
  local->transform().SetEulerAngles({0, 0, 180});
  local->gravityModifier = 1;
  local->Simulate(1.0f);
  // The whole second is one step that updates velocity before position: the speed becomes -9.81
  // and is then applied for 1 s. The exact fall would be 4.905 m, so splitting the step changes
  // this number.
  EXPECT_NEAR(local->WorldPosition(local->particles()[0]).y, -9.81f, 1e-3f);
}

TEST(TextureFile, LoadsOncePerPathAndReportsMissingFiles) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  fs::path dir = fs::temp_directory_path() / ("rimfire_tex_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "two.png").string();
  // Two pixels wide, two high: the top row red, the bottom row blue (PNG rows run top down).
  const uint8_t px[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  // The last argument is the length of a row in bytes: 2 pixels * 4 channels = 8.
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, px, 8));
  std::string error;
  auto a = LoadTexture(path, &error);
  ASSERT_TRUE(a) << error;
  // The same pointer, not merely equal pixels: a second load of a path shares the first one's
  // texture.
  EXPECT_EQ(a.get(), LoadTexture(path).get());
  EXPECT_EQ(a->width, 2);
  EXPECT_EQ(a->GetPixel(0, 0), (Color{0, 0, 1, 1}));  // bottom row first, as GL reads it
  EXPECT_EQ(a->GetPixel(1, 1), (Color{1, 0, 0, 1}));
  // A missing file gives a null texture and an error that names it, so the caller can report which
  // one failed.
  EXPECT_FALSE(LoadTexture((dir / "missing.png").string(), &error));
  EXPECT_NE(error.find("missing.png"), std::string::npos);
  fs::remove_all(dir);
}

TEST(GltfMesh, NodeTransformsApplyAndTheMirrorKeepsFacesOutward) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("rimfire_gltf_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // One triangle facing +Z in the file's own space, on a node moved 2 m along the file's +X.
  const float data[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  const uint16_t idx[] = {0, 1, 2};
  {
    // The inner scope closes the stream, so the bytes are on disk before the loader opens the
    // file.
    std::ofstream bin(dir / "tri.bin", std::ios::binary);
    // The 18 floats take 72 bytes, positions in the first 36 and normals in the rest; three 2-byte
    // indices then make up the 78 that the buffer declares.
    bin.write(reinterpret_cast<const char*>(data), sizeof data);
    bin.write(reinterpret_cast<const char*>(idx), sizeof idx);
  }
  std::ofstream(dir / "tri.gltf") << R"({
    "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0, "translation": [2, 0, 0]}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2}]}],
    "buffers": [{"uri": "tri.bin", "byteLength": 78}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 36},
                    {"buffer": 0, "byteOffset": 72, "byteLength": 6}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
                  {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
                  {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
  std::string error;
  auto m = LoadGltfMesh((dir / "tri.gltf").string(), error);
  ASSERT_TRUE(m) << error;
  ASSERT_EQ(m->triangleCount(), 1u);
  // The file's +X is the model's left: our -X.
  EXPECT_NEAR(glm::length(m->positions[0] - Vec3(-2, 0, 0)), 0, 1e-5f);
  // The file's second vertex is at x = 1, the node moves it to 3, and the mirror makes that -3.
  EXPECT_NEAR(glm::length(m->positions[1] - Vec3(-3, 0, 0)), 0, 1e-5f);
  EXPECT_NEAR(glm::length(m->normals[0] - Vec3(0, 0, 1)), 0, 1e-5f);
  // Mirroring one axis reverses the winding. Taken in file order the mirrored triangle has edges
  // (-1, 0, 0) and (0, 1, 0), whose cross product points to -Z, against the normal; the order of
  // the indices has to make up for it.
  Vec3 a = m->positions[m->indices[0]], b = m->positions[m->indices[1]], c = m->positions[m->indices[2]];
  EXPECT_GT(glm::dot(glm::cross(b - a, c - a), m->normals[0]), 0) << "still faces out";
  EXPECT_FALSE(LoadGltfMesh((dir / "none.gltf").string(), error));
  EXPECT_FALSE(error.empty());
  fs::remove_all(dir);
}

TEST(RenderRegistryLists, FollowActivationCopiesAndDestructionOfEveryRenderComponent) {
  World world;
  GameObject* proto = world.CreateObject("effect");
  proto->AddComponent<MeshRenderer>();
  proto->AddComponent<Camera>();
  proto->AddComponent<Light>();
  proto->AddComponent<ParticleSystem>();
  proto->AddComponent<LineRenderer>();
  proto->AddComponent<Decal>();
  proto->AddComponent<Sky>();
  proto->AddComponent<RenderSettings>();
  RenderRegistry& reg = RenderRegistry::Of(world);
  // The lists are read afresh at every call, in a fixed order, so one comparison covers all eight
  // component types.
  auto sizes = [&] {
    return std::vector<size_t>{reg.meshRenderers.size(),   reg.cameras.size(),       reg.lights.size(),
                               reg.particleSystems.size(), reg.lineRenderers.size(), reg.decals.size(),
                               reg.skies.size(),           reg.settings.size()};
  };
  EXPECT_EQ(sizes(), std::vector<size_t>(8, 1));
  GameObject* copy = world.Instantiate(*proto);
  EXPECT_EQ(sizes(), std::vector<size_t>(8, 2));
  proto->SetActive(false);
  EXPECT_EQ(sizes(), std::vector<size_t>(8, 1));
  // The count alone could hide the wrong one being removed; what is left has to be the copy's
  // camera.
  EXPECT_EQ(reg.cameras[0]->gameObject(), copy);
  proto->SetActive(true);
  world.Destroy(copy);
  world.FlushDestroyed();
  EXPECT_EQ(sizes(), std::vector<size_t>(8, 1));
  // Here a single component is destroyed and its object lives on, so the list must follow
  // components as well as objects.
  world.Destroy(proto->GetComponent<Decal>());
  world.FlushDestroyed();
  EXPECT_TRUE(reg.decals.empty());
  world.Clear();
  EXPECT_EQ(sizes(), std::vector<size_t>(8, 0));
}

TEST(MeshRendererBounds, WorldBoundsFollowTheTransformAndUniqueMaterialsSplitOff) {
  World world;
  auto* a = CreatePrimitive(world, PrimitiveType::Cube, "a", {1, 0, 0, 1});
  a->transform().SetPosition({5, 0, 0});
  a->transform().SetLocalScale({2, 4, 2});
  a->transform().SetEulerAngles({0, 45, 0});
  Bounds b = a->GetComponent<MeshRenderer>()->worldBounds();
  EXPECT_NEAR(glm::length(b.center - Vec3(5, 0, 0)), 0, 1e-5f);
  // Scaled, the cube is 2 by 2 seen from above. Turned 45 degrees, its corners point along the
  // axes, so the half-width grows from 1 to the square root of 2, while the half-height stays 4 /
  // 2 = 2.
  EXPECT_NEAR(b.extents.x, std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(b.extents.y, 2, 1e-4f);
  GameObject* copy = world.Instantiate(*a);
  auto* ra = a->GetComponent<MeshRenderer>();
  auto* rc = copy->GetComponent<MeshRenderer>();
  // Instantiate shares the material between both renderers, so a change made through the shared
  // pointer would recolour both.
  EXPECT_EQ(ra->material, rc->material);
  rc->UniqueMaterial().color = {0, 1, 0, 1};
  EXPECT_NE(ra->material, rc->material);
  EXPECT_EQ(ra->material->color, (Color{1, 0, 0, 1}));
  // Once a renderer has its own material, asking again returns that one, so earlier references and
  // edits keep their effect.
  EXPECT_EQ(&rc->UniqueMaterial(), rc->material.get());
}

// The settings screen stores levels by name; each level caps the map and the filter.
TEST(ShadowQualityLevels, NamesRoundTripAndLevelsGrowInCost) {
  // The loop starts at Off too, comparing it with itself, and its list must run from cheapest to
  // dearest for the comparisons with the previous level to hold.
  ShadowSettings prev = ShadowSettingsOf(ShadowQuality::Off);
  EXPECT_FALSE(prev.enabled);
  for (ShadowQuality q : {ShadowQuality::Off, ShadowQuality::Low, ShadowQuality::Medium, ShadowQuality::High}) {
    EXPECT_EQ(ParseShadowQuality(ShadowQualityName(q)), q);
    ShadowSettings s = ShadowSettingsOf(q);
    EXPECT_GE(s.maxResolution, prev.maxResolution);
    EXPECT_GE(s.softTaps, prev.softTaps);
    EXPECT_TRUE(s.softTaps == 1 || s.softTaps == 2 || s.softTaps == 4);
    prev = s;
  }
  EXPECT_EQ(ShadowSettingsOf(ShadowQuality::Low).maxResolution, 1024);
  EXPECT_EQ(ShadowSettingsOf(ShadowQuality::High).softTaps, 2);
  // Names match exactly, case included, and an unknown or empty one gives no level rather than a
  // default.
  EXPECT_EQ(ParseShadowQuality("high"), std::nullopt);
  EXPECT_EQ(ParseShadowQuality(""), std::nullopt);
}

// The sky's dome: a clear sky is all plain patches; a cloudy texel turns the patches round it
// cloudy and leaves the far side of the sky plain.
TEST(SkyDomePatches, CloudyTexelsMarkOnlyTheirPatches) {
  const int size = 64;
  // Four bytes a texel, the last of which is the cloud's alpha; zero everywhere means no cloud at
  // all.
  std::vector<uint8_t> clear(size_t(size) * size * 4, 0);
  // The colours are zenith blue, horizon red and ground green, one channel each, so a vertex's
  // colour shows which of them it took.
  render_detail::SkyDome dome = render_detail::BuildSkyDome(Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0), clear, size);
  EXPECT_TRUE(dome.cloudy.empty());
  ASSERT_FALSE(dome.plain.empty());
  // Corner colours follow the gradient: the zenith's colour at the top, the ground's at the rim.
  auto vertex = [&](uint32_t i) { return &dome.vertices[size_t(i) * 6]; };
  // The order of vertices matters here: the first lies on the rim and the last is the zenith.
  const float* top = vertex(uint32_t(dome.vertices.size() / 6 - 1));
  EXPECT_NEAR(top[1], 1, 1e-5f);
  EXPECT_NEAR(top[5], 1, 1e-5f);
  EXPECT_NEAR(vertex(0)[4], 1, 1e-5f) << "rim is ground green";

  // One cloudy texel straight up from the centre of the diamond's +x half.
  std::vector<uint8_t> oneCloud = clear;
  int tx = size * 3 / 4, ty = size / 2;
  // The alpha byte of texel (48, 32): (32 * 64 + 48) * 4 + 3 = 8387.
  oneCloud[(size_t(ty) * size + tx) * 4 + 3] = 255;
  // The half texel aims at the texel's centre: 48.5 / 64 = 0.758 across and 32.5 / 64 = 0.508 up.
  Vec3 cloudDir = render_detail::FromOctahedral({(tx + 0.5f) / size, (ty + 0.5f) / size});
  EXPECT_GT(cloudDir.x, 0.5f);
  EXPECT_GT(cloudDir.y, 0.2f);
  dome = render_detail::BuildSkyDome(Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0), oneCloud, size);
  ASSERT_FALSE(dome.cloudy.empty());
  EXPECT_LT(dome.cloudy.size() * 10, dome.plain.size()) << "a few patches, not the sky";
  // The lists hold indices into the shared vertices. For unit directions, a dot product above 0.8
  // means within about 37 degrees of the cloud.
  for (uint32_t i : dome.cloudy) {
    const float* v = vertex(i);
    EXPECT_GT(glm::dot(Vec3(v[0], v[1], v[2]), cloudDir), 0.8f) << "cloudy patches sit round the cloud";
  }
}

// Readers of named properties (the sky) look them up again only when one was set.
TEST(MaterialProperties, VersionMovesOnEverySetAndOnAssignment) {
  Material m;
  // Readers compare versions for equality, so the checks ask that the number differs and leave
  // open by how much.
  uint32_t v = m.propertyVersion();
  m.SetFloat("_Rotation", 10);
  EXPECT_NE(m.propertyVersion(), v);
  v = m.propertyVersion();
  m.SetColor("_HorizonColor", {1, 0, 0, 1});
  EXPECT_NE(m.propertyVersion(), v);
  v = m.propertyVersion();
  m.color = {0, 0, 1, 1};  // plain fields are read directly
  EXPECT_EQ(m.propertyVersion(), v);
  Material other;
  other.SetFloat("_Rotation", 20);
  // Assignment replaces the properties as a whole. A reader still holding the 10 set above has to
  // see the version move, or it would miss the 20.
  m = other;
  EXPECT_NE(m.propertyVersion(), v);
  EXPECT_EQ(m.GetFloat("_Rotation"), 20);
}

}  // namespace
}  // namespace rf

namespace rf {
namespace {
namespace fs = std::filesystem;

class RenderSceneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The component names in a scene file have to be registered before a scene that uses them is
    // loaded.
    RegisterRenderTypes();
    dir = fs::temp_directory_path() / ("rimfire_render_scene_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete when its
    // path is returned. Writing a name again replaces the old contents.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  fs::path dir;
  World world;
};

TEST_F(RenderSceneFile, ComponentsMaterialsAndPrimitivesLoadFromFiles) {
  // Written first because its full path is spliced into the scene text as the pane's material.
  std::string mat = Write("glass.json", R"({"color": [0, 0, 1, 0.5], "blend": "Transparent", "shader": "Unlit"})");
  std::string scene = Write("yard.json", R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [
      {"type": "Camera", "fieldOfView": 45, "clearFlags": "SolidColor", "rect": {"x": 0.5, "width": 0.5}}]},
    {"name": "Sun", "components": [{"type": "Light", "shadows": "Hard", "intensity": 2}]},
    {"name": "Env", "components": [{"type": "RenderSettings", "fog": true, "fogMode": "Exponential"},
                                   {"type": "Sky", "rotation": 30}]},
    {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "primitive:Cube", "color": [1, 0, 0, 1]}]},
    {"name": "Pane", "components": [{"type": "MeshRenderer", "mesh": "primitive:Quad", "material": ")" + mat + R"("}]},
    {"name": "Smoke", "components": [{"type": "ParticleSystem", "duration": 2, "looping": true, "startSize": [0.5, 1]}]},
    {"name": "Path", "components": [{"type": "LineRenderer", "positions": [[0, 0, 0], [1, 2, 3]]}]},
    {"name": "Hole", "components": [{"type": "Decal", "size": [0.1, 0.1]}]}
  ]})");
  SceneManager scenes(world);
  ASSERT_TRUE(scenes.LoadNow(SceneManager::FileEntry(scene)));
  Camera* cam = Camera::Main(world);
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->fieldOfView, 45);
  EXPECT_EQ(cam->clearFlags, CameraClear::SolidColor);
  EXPECT_EQ(cam->rect.x, 0.5f);
  // The file gives just x and width, so the height keeps its default of 1.
  EXPECT_EQ(cam->rect.height, 1.0f);
  EXPECT_EQ(Light::Sun(world)->shadows, LightShadows::Hard);
  EXPECT_EQ(RenderSettings::Of(world)->fogMode, FogMode::Exponential);
  // The sky's rotation field in the file ends up as a named property of its material, where the
  // renderer's tests set it too.
  EXPECT_EQ(Sky::ActiveMaterial(world)->GetFloat("_Rotation"), 30);
  auto* box = world.FindByName("Box")->GetComponent<MeshRenderer>();
  // The file's cube is the shared primitive, so it draws in one batch with cubes made in code.
  EXPECT_EQ(box->mesh.get(), Primitive(PrimitiveType::Cube).get());
  EXPECT_EQ(box->color, (Color{1, 0, 0, 1}));
  auto* pane = world.FindByName("Pane")->GetComponent<MeshRenderer>();
  ASSERT_TRUE(pane->material);
  EXPECT_TRUE(pane->material->transparent());
  EXPECT_EQ(pane->material->shader, ShaderKind::Unlit);
  // Nothing here calls Play: a particle system loaded from a file starts by itself.
  EXPECT_TRUE(world.FindByName("Smoke")->GetComponent<ParticleSystem>()->isPlaying());
  EXPECT_EQ(world.FindByName("Path")->GetComponent<LineRenderer>()->positionCount(), 2);
  EXPECT_EQ(world.FindByName("Hole")->GetComponent<Decal>()->size, Vec2(0.1f));
}

TEST_F(RenderSceneFile, BadValuesNameTheFieldAndLoadNothing) {
  struct Case {
    std::string component;
    // Text that has to turn up in the logged errors, so that whoever edits the scene can find the
    // bad value.
    std::string expect;
  } cases[] = {
      {R"({"type": "Camera", "fieldOfView": 500})", "fieldOfView"},
      {R"({"type": "MeshRenderer", "mesh": "primitive:Teapot"})", "unknown mesh"},
      {R"({"type": "Light", "shadows": "Blurry"})", "shadows"},
      {R"({"type": "Decal", "texture": "no/such.png"})", "texture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    std::string scene = Write("bad.json", R"({"objects": [{"name": "X", "components": [)" + c.component + "]}]}");
    // The capture has to exist before the load, as it collects what is logged from then on.
    LogCapture log;
    SceneManager scenes(world);
    EXPECT_FALSE(scenes.LoadNow(SceneManager::FileEntry(scene)));
    // The object itself is well formed and only its component is bad, yet neither may stay behind
    // in the world, which all the cases share.
    EXPECT_EQ(world.FindByName("X"), nullptr);
    std::string all;
    // The messages are joined because the bad value and the file's name may be reported in
    // separate ones.
    for (auto& m : log.Messages(LogLevel::Error)) all += m + "\n";
    EXPECT_NE(all.find(c.expect), std::string::npos) << all;
    EXPECT_NE(all.find("bad.json"), std::string::npos) << all;
  }
}

}  // namespace
}  // namespace rf
