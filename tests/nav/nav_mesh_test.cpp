// The navmesh bake and its queries on a tiny real level.
#include <cmath>

#include "engine/core/random.h"
#include "engine/nav/nav_geometry.h"
#include "engine/physics/rigidbody.h"
#include "tests/nav/nav_scene.h"

namespace rf {
namespace {

using testing_support::CrossesWall;

// Each case runs on a mesh of one tile and on one of 16-cell tiles (the wall then crosses tile
// borders, and paths run over them).
class NavMeshTest : public testing_support::NavScene, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    BuildYard();
    mesh = NavMesh::Bake(world, Settings());
    ASSERT_NE(mesh, nullptr);
  }
  NavMeshSettings Settings() const { return {.tileSize = GetParam()}; }
  std::shared_ptr<NavMesh> mesh;
};

TEST_P(NavMeshTest, PathGoesAroundTheWallOnTheFloor) {
  NavPath path = mesh->FindPath({0, 0, -5}, {0, 0, 5});
  ASSERT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u) << "a straight line would cross the wall";
  EXPECT_NEAR(glm::distance(path.corners.front(), Vec3(0, 0, -5)), 0, 0.3f);
  EXPECT_NEAR(glm::distance(path.corners.back(), Vec3(0, 0, 5)), 0, 0.3f);
  for (size_t i = 1; i < path.corners.size(); ++i) {
    // The agent radius (0.5) keeps the path clear of the wall, less a voxel of rounding.
    EXPECT_FALSE(CrossesWall(path.corners[i - 1], path.corners[i], 0.3f)) << "segment " << i;
    EXPECT_NEAR(path.corners[i].y, 0, 0.25f);
  }
  // Around either end of the wall: out to x = 6.5 and back.
  EXPECT_GT(path.Length(), 2 * std::hypot(6.5f, 5.0f) - 0.5f);
  EXPECT_LT(path.Length(), 2 * std::hypot(6.5f, 5.0f) + 1.5f);  // tile borders bend it a little

  NavPath off = mesh->FindPath({0, 0, -5}, {60, 0, 60});
  EXPECT_EQ(off.status, NavPathStatus::Invalid) << "a goal far from any mesh";
  EXPECT_TRUE(off.corners.empty());
}

// The floor less a strip about one agent radius wide along its edges and around the wall.
TEST_P(NavMeshTest, SurfaceCoversTheFloorLessTheAgentRadius) {
  std::vector<Vec3> tris = mesh->SurfaceTriangles();
  ASSERT_EQ(tris.size() % 3, 0u);
  float area = 0;
  for (size_t i = 0; i < tris.size(); i += 3) {
    area += 0.5f * glm::length(glm::cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]));
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(tris[i + k].y, 0, 0.25f);
  }
  // Erosion rounds the 0.5 m radius up to whole 0.3 m voxels, and the floor's edge voxel is a
  // ledge: the strip is 0.5 to 0.9 m wide.
  EXPECT_GT(area, 18.2f * 18.2f - 13.8f * 2.3f);
  EXPECT_LT(area, 19 * 19 - 13 * 1.5f);
}

TEST_P(NavMeshTest, RaycastStopsAtTheWallAndPassesBesideIt) {
  struct Case {
    Vec3 from, to;
    bool hit;
    float stopZ;
  } cases[] = {
      {{0, 0, -5}, {0, 0, 5}, true, -0.75f},  // wall face at -0.25, agent radius 0.5
      {{8, 0, -5}, {8, 0, 5}, false, 5},      // beyond the wall's end
      {{0, 0, -5}, {0, 0, -2}, false, -2},    // short of it
  };
  for (const Case& c : cases) {
    auto hit = mesh->Raycast(c.from, c.to);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->hit, c.hit) << c.from.x << " " << c.to.z;
    EXPECT_NEAR(hit->position.z, c.stopZ, 0.35f);
    EXPECT_NEAR(hit->distance, std::abs(c.stopZ - c.from.z), 0.35f);
    if (c.hit) {
      EXPECT_LT(hit->normal.z, -0.9f) << "the edge faces the walker";
    }
  }
  EXPECT_FALSE(mesh->Raycast({50, 0, 50}, {0, 0, 0})) << "a start off the mesh";
}

TEST_P(NavMeshTest, SamplePositionFindsTheNearestWalkablePointWithinReach) {
  struct Case {
    Vec3 at;
    float maxDistance;
    bool found;
    Vec3 expect;
  } cases[] = {
      {{3, 1, 3}, 2, true, {3, 0, 3}},       // above the floor
      {{3, 1, 3}, 0.5f, false, {}},          // the floor is a metre down
      {{50, 0, 0}, 2, false, {}},            // far off the level
      {{2, 0, 0}, 2, true, {2, 0, -0.75f}},  // inside the wall: nearest side, beyond the radius
      {{11, 0, 0}, 2, true, {9.5f, 0, 0}},   // just off the floor's edge
  };
  for (const Case& c : cases) {
    auto hit = mesh->SamplePosition(c.at, c.maxDistance);
    ASSERT_EQ(hit.has_value(), c.found) << c.at.x << "," << c.at.y << "," << c.at.z;
    if (!hit) continue;
    EXPECT_NEAR(hit->position.x, c.expect.x, 0.35f);
    EXPECT_NEAR(hit->position.y, c.expect.y, 0.25f);
    EXPECT_NEAR(std::abs(hit->position.z), std::abs(c.expect.z), 0.35f);
    EXPECT_NEAR(hit->distance, glm::distance(hit->position, c.at), 1e-4f);
  }
}

TEST_P(NavMeshTest, RandomPointsStayOnTheMeshInsideTheRadiusAndRepeatWithTheSeed) {
  auto draw = [&](uint64_t seed) {
    Random random(seed);
    std::vector<Vec3> points;
    for (int i = 0; i < 40; ++i) {
      auto p = mesh->RandomPointInRadius({4, 0, -4}, 3, random);
      EXPECT_TRUE(p);
      if (p) points.push_back(*p);
    }
    return points;
  };
  std::vector<Vec3> a = draw(7), b = draw(7), c = draw(8);
  ASSERT_EQ(a.size(), 40u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  float spread = 0;
  for (Vec3 p : a) {
    EXPECT_LE(std::hypot(p.x - 4, p.z + 4), 3.0f + 1e-4f);
    auto on = mesh->SamplePosition(p, 0.05f);
    EXPECT_TRUE(on) << "off the mesh at " << p.x << "," << p.z;
    spread = std::max(spread, std::hypot(p.x - 4, p.z + 4));
  }
  EXPECT_GT(spread, 1.5f) << "points spread over the circle, not just its centre";

  Random random(3);
  for (int i = 0; i < 20; ++i) {
    auto p = mesh->RandomPoint(random);
    ASSERT_TRUE(p);
    EXPECT_TRUE(mesh->SamplePosition(*p, 0.05f));
    EXPECT_FALSE(CrossesWall(*p, *p, 0.4f));
  }
}

// Only what stays put is ground: bodies, triggers, disabled colliders and inactive objects are
// left out, so the floor under them stays walkable and nothing stands on top of them.
TEST_P(NavMeshTest, OnlyStaticSolidCollidersAreBaked) {
  GameObject* body = Box("crate", {5, 1, 5}, {2, 2, 2});
  body->AddComponent<Rigidbody>();
  GameObject* parentBody = world.CreateObject("cart");
  parentBody->AddComponent<Rigidbody>()->isKinematic = true;
  Box("cart box", {-5, 1, 5}, {2, 2, 2})->SetParent(parentBody);
  Box("trigger", {5, 1, -5}, {2, 2, 2})->GetComponent<BoxCollider>()->isTrigger = true;
  Box("disabled", {-5, 1, -5}, {2, 2, 2})->GetComponent<BoxCollider>()->SetEnabled(false);
  Box("inactive", {8, 1, 0}, {2, 2, 2})->SetActive(false);
  Box("pillar", {-7.5f, 1, 7.5f}, {3, 2, 3});  // the one that counts
  auto baked = NavMesh::Bake(world, Settings());
  ASSERT_TRUE(baked);
  for (Vec3 p : {Vec3(5, 0, 5), Vec3(-5, 0, 5), Vec3(5, 0, -5), Vec3(-5, 0, -5), Vec3(8, 0, 0)}) {
    auto hit = baked->SamplePosition(p, 0.3f);
    ASSERT_TRUE(hit) << p.x << "," << p.z;
    EXPECT_NEAR(hit->position.y, 0, 0.25f);
  }
  auto onPillar = baked->SamplePosition({-7.5f, 2.5f, 7.5f}, 1);
  ASSERT_TRUE(onPillar) << "the static pillar's top is walkable";
  EXPECT_NEAR(onPillar->position.y, 2, 0.25f);
  EXPECT_FALSE(baked->SamplePosition({-7.5f, 0, 7.5f}, 0.3f)) << "nor is the floor inside it";
}

TEST_P(NavMeshTest, BakeIsTheSameOnAnyNumberOfThreads) {
  NavMeshSettings one = Settings(), many = Settings();
  one.threads = 1;
  many.threads = 4;
  auto a = NavMesh::Bake(world, one), b = NavMesh::Bake(world, many);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->polygonCount(), b->polygonCount());
  EXPECT_EQ(a->FindPath({-9, 0, -9}, {9, 0, 9}).corners, b->FindPath({-9, 0, -9}, {9, 0, 9}).corners);
  Random ra(1), rb(1);
  EXPECT_EQ(a->RandomPoint(ra), b->RandomPoint(rb));
}

TEST_P(NavMeshTest, BakeReportsEachTileDone) {
  NavMeshSettings settings = Settings();
  settings.threads = 4;
  std::mutex m;
  std::vector<float> heard;
  std::string error;
  auto mesh = NavMesh::Bake(CollectNavGeometry(world, settings.layers), settings, &error, [&](float f) {
    std::lock_guard lock(m);
    heard.push_back(f);
  });
  ASSERT_TRUE(mesh) << error;
  ASSERT_FALSE(heard.empty());
  std::sort(heard.begin(), heard.end());
  EXPECT_FLOAT_EQ(heard.back(), 1);
  EXPECT_FLOAT_EQ(heard.front(), 1.0f / float(heard.size()));  // one report a tile
}

INSTANTIATE_TEST_SUITE_P(Tiles, NavMeshTest, ::testing::Values(128, 16),
                         [](const ::testing::TestParamInfo<int>& i) { return "Tile" + std::to_string(i.param); });

// Every static shape kind bakes where its transform puts it: a sloped terrain, a mesh under a
// mirrored, scaled parent and a rotated box ramp.
TEST(NavGeometryTest, ShapesBakeWhereTheirTransformsPutThem) {
  World world;
  Physics::Install(world);
  GameObject* terrain = world.CreateObject("terrain");
  terrain->transform().SetPosition({-5, 0, -5});
  auto* t = terrain->AddComponent<TerrainCollider>();
  t->size = {10, 0, 10};
  std::vector<float> heights;
  for (int z = 0; z < 11; ++z)
    for (int x = 0; x < 11; ++x) heights.push_back(0.2f * float(x));  // rises 2 m along x
  t->SetHeights(11, 11, heights);

  GameObject* parent = world.CreateObject("mirror");
  parent->transform().SetLocalScale({-2, 1, 2});
  GameObject* deck = world.CreateObject("deck", parent);
  deck->transform().SetLocalPosition({-10, 3, 0});  // x -10 under the mirror: +20 in the world
  deck->AddComponent<MeshCollider>()->SetMesh({{-2.5f, 0, -2.5f}, {2.5f, 0, -2.5f}, {2.5f, 0, 2.5f}, {-2.5f, 0, 2.5f}},
                                              {0, 3, 2, 0, 2, 1});  // facing up
  GameObject* ramp = world.CreateObject("ramp");
  ramp->transform().SetPositionAndRotation({0, 5, 20}, math::FromEuler({-10, 0, 0}));  // rises toward +z
  ramp->AddComponent<BoxCollider>()->size = {4, 0.2f, 10};

  NavGeometry g = CollectNavGeometry(world);
  EXPECT_EQ(g.triangleCount(), 200u + 2u + 12u);
  auto mesh = NavMesh::Bake(g, NavMeshSettings{.agentRadius = 0.3f});
  ASSERT_TRUE(mesh);
  struct Probe {
    Vec3 at;
    float height;
  } probes[] = {
      {{0, 3, 0}, 1.0f},                                           // terrain, half way up
      {{3, 3, 2}, 1.6f},                                           // terrain, further up
      {{20, 4, 3}, 3.0f},                                          // the mirrored deck spans x 15..25
      {{0, 6, 22}, 5 + 0.1f + 2 * std::tan(glm::radians(10.0f))},  // on the ramp, 2 m up it
  };
  for (const Probe& p : probes) {
    auto hit = mesh->SamplePosition(p.at, 4);
    ASSERT_TRUE(hit) << p.at.x << "," << p.at.z;
    EXPECT_NEAR(hit->position.x, p.at.x, 0.3f);
    EXPECT_NEAR(hit->position.z, p.at.z, 0.3f);
    EXPECT_NEAR(hit->position.y, p.height, 0.25f) << p.at.x << "," << p.at.z;
  }
  std::string error;
  EXPECT_FALSE(NavMesh::Bake(NavGeometry{}, {}, &error));
  EXPECT_NE(error.find("no static colliders"), std::string::npos);
}

TEST(NavGeometryTest, ObjectsFarOutsideTheWorldStopTheBakeBeforeItTiles) {
  // Two boxes 6e7 m apart once made the tile count overflow; the bake now refuses at once and
  // names the objects that lie too far out.
  World world;
  Physics::Install(world);
  world.CreateObject("Ground")->AddComponent<BoxCollider>()->size = {20, 1, 20};
  GameObject* far = world.CreateObject("FarBox");
  far->transform().SetPosition({6e7f, 0, 0});
  far->AddComponent<BoxCollider>();
  GameObject* deep = world.CreateObject("Deep");
  deep->transform().SetPosition({0, 0, -4500});
  deep->AddComponent<BoxCollider>();
  std::string error;
  EXPECT_FALSE(NavMesh::Bake(CollectNavGeometry(world), {}, &error));
  EXPECT_EQ(error,
            "navmesh: 2 objects outside the baked world (1000 m from the origin at most): 'FarBox' at (6e+07, -0.5, "
            "-0.5), 'Deep' at (-0.5, -0.5, -4500.5)");
  // Right at the edge still bakes.
  deep->transform().SetPosition({0, 0, -990});
  far->SetActive(false);
  EXPECT_TRUE(NavMesh::Bake(CollectNavGeometry(world), {}, &error)) << error;
}

}  // namespace
}  // namespace rf
