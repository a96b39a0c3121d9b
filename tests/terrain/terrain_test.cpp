// The painted terrain: its height map from a 16-bit PNG, the ground physics and the navmesh see
// the same shape the mesh draws, and the layer that dominates under a point.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_registry.h"
#include "engine/scene/asset_ref.h"
#include "engine/terrain/terrain.h"

namespace rf {
namespace {

class TerrainTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Assets::SetRoot(RIMFIRE_SOURCE_DIR);
    RegisterPhysicsTypes();
  }
  World world;
  PhysicsSystem& physics = Physics::Install(world);

  /// A terrain object with its corner at `origin`; the collider is filled by `shape`.
  template <class Shape>
  Terrain* Make(Vec3 origin, Shape shape) {
    GameObject* o = world.CreateObject("terrain");
    o->transform().SetPosition(origin);
    shape(*o->AddComponent<TerrainCollider>());
    return o->AddComponent<Terrain>();
  }
};

TEST_F(TerrainTest, PngHeightMapGivesTheGroundThatPhysicsAndTheMeshShare) {
  std::string error;
  AssetRef<Heightfield> map = Assets::Load<Heightfield>("assets/terrain/outskirts_height.png", error);
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->resolutionX, 129);
  EXPECT_EQ(map->resolutionZ, 129);
  auto [lo, hi] = std::minmax_element(map->heights.begin(), map->heights.end());
  EXPECT_GE(*lo, 0.0f);
  EXPECT_LE(*hi, 1.0f);
  EXPECT_GT(*hi - *lo, 0.2f) << "rolling ground, not a flat plate";

  Terrain* t = Make({-80, 0, -80}, [&](TerrainCollider& c) {
    c.heightfield = map;
    c.size = {160, 0, 160};
    c.heightScale = 14;
  });
  ASSERT_TRUE(t->mesh);
  EXPECT_NEAR(t->mesh->bounds().max().y, *hi * 14, 1e-3f);
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{-9.6f, 0, -62}, Vec3{60, 0, 70}, Vec3{-70, 0, 10}, Vec3{22, 0, 12}}) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.z);
    std::optional<float> h = t->GetHeight(p);
    ASSERT_TRUE(h);
    auto hit = Physics::Raycast(p + Vec3(0, 50, 0), Vec3(0, -1, 0), 100.0f);
    ASSERT_TRUE(hit) << "the ground physics has the terrain";
    EXPECT_NEAR(hit->point.y, *h, 0.02f);
  }
  EXPECT_FALSE(t->GetHeight({100, 0, 0})) << "off the terrain";
}

TEST_F(TerrainTest, DominantLayerIsTheLargestWeightOfTheCellUnderThePoint) {
  // A 2 x 2 splat map over a 10 x 10 m terrain: each cell 5 m square.
  auto splat = std::make_shared<Texture>(2, 2);
  splat->SetPixel(0, 0, {0.6f, 0.4f, 0, 0});  // 60 % grass, 40 % dirt
  splat->SetPixel(1, 0, {0, 0, 0, 0});        // nothing painted
  splat->SetPixel(0, 1, {0.2f, 0.2f, 0.1f, 0.5f});
  splat->SetPixel(1, 1, {0.1f, 0.45f, 0.45f, 0});  // a tie: the first wins
  Terrain* t = Make({100, 0, 200}, [](TerrainCollider& c) {
    c.SetHeights(2, 2, {0, 0, 0, 0});
    c.size = {10, 0, 10};
  });
  t->splatMap.Set("", splat);
  t->layers.resize(4);
  struct Case {
    Vec3 at;
    int layer;
    const char* what;
  } cases[] = {
      {{102, 0, 202}, 0, "60 % grass over 40 % dirt"},
      {{108, 0, 202}, 0, "an unpainted cell uses layer 0"},
      {{102, 0, 208}, 3, "half field"},
      {{108, 0, 208}, 1, "equal dirt and rock: dirt comes first"},
      {{90, 0, 195}, 0, "off the corner: the nearest cell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(t->GetDominantLayer(c.at), c.layer);
  }
  std::vector<float> mix = t->GetTextureMix({102, 0, 202});
  ASSERT_EQ(mix.size(), 4u);
  EXPECT_NEAR(mix[0], 0.6f, 0.01f);
  EXPECT_NEAR(mix[1], 0.4f, 0.01f);
  EXPECT_EQ(Terrain::Active(world), t);
}

TEST_F(TerrainTest, AgentWalksUpASlopeTheNavmeshAllowsButNotUpACliff) {
  // Along z: 10 m of low ground, a 4 m rise over 16 m (14 degrees), a high plateau, then a
  // 6 m cliff over 1 m up to a ledge.
  const int nz = 46;
  std::vector<float> heights;
  for (int z = 0; z < nz; ++z) {
    float h = z <= 10 ? 0 : z <= 26 ? (float(z) - 10) * 0.25f : 4;
    if (z >= 40) h = 10;
    for (int x = 0; x < 9; ++x) heights.push_back(h);
  }
  Make({-4, 0, 0}, [&](TerrainCollider& c) {
    c.SetHeights(9, nz, heights);
    c.size = {8, 0, float(nz - 1)};
  });
  NavSystem& nav = NavSystem::Of(world);
  ASSERT_TRUE(nav.Bake());
  GameObject* o = world.CreateObject("walker");
  o->transform().SetPosition({0, 0, 3});
  auto* agent = o->AddComponent<NavMeshAgent>();
  agent->speed = 4;
  ASSERT_TRUE(agent->SetDestination({0, 4, 33}));
  for (int i = 0; i < 600 && !(agent->hasPath() && agent->remainingDistance() < 0.1f); ++i) world.Step(0.02f);
  Vec3 at = o->transform().position();
  EXPECT_NEAR(at.z, 33, 0.3f);
  EXPECT_NEAR(at.y, 4, 0.3f) << "on the plateau, up the slope";

  EXPECT_TRUE(agent->SetDestination({0, 10, 43}));
  world.Step(0.02f);
  EXPECT_NE(agent->pathStatus(), NavPathStatus::Complete) << "the cliff is too steep to walk";
}

}  // namespace
}  // namespace rf
