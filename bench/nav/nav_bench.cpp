// Navigation costs: baking a 200 x 200 m level with 50 boxes at 0.3 m cells (aim: about 165 ms
// single-threaded, as Recast alone takes), a corner-to-corner path (aim: about 0.01 ms), and
// 100 agents walking random routes over that level, per frame (aim: well under 1 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"

namespace {

using rf::Vec3;

// The fixed seed gives each benchmark of a build the same level, so their figures describe one
// layout.
struct Level {
  std::unique_ptr<rf::World> world = std::make_unique<rf::World>();

  Level() {
    rf::Random rng(11);
    rf::Physics::Install(*world);
    rf::GameObject* ground = world->CreateObject("ground");
    // The slab is 1 m thick, so centring it at -0.5 puts its top at y = 0, the height the path's
    // end points use.
    ground->transform().SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<rf::BoxCollider>()->size = Vec3(200, 1, 200);
    for (int i = 0; i < 50; ++i) {
      rf::GameObject* o = world->CreateObject("box");
      // Centres stay within 90 m and a box's half diagonal is at most about 5.7 m (8 x 8), so no
      // box reaches past 95.7 m and the path's ends at 98 m stay clear.
      o->transform().SetPositionAndRotation(Vec3(rng.Range(-90.0f, 90.0f), 1, rng.Range(-90.0f, 90.0f)),
                                            rf::math::FromEuler(Vec3(0, rng.Range(0.0f, 360.0f), 0)));
      o->AddComponent<rf::BoxCollider>()->size =
          Vec3(rng.Range(2.0f, 8.0f), rng.Range(1.0f, 4.0f), rng.Range(2.0f, 8.0f));
    }
  }
};

void BM_Bake200mLevel50Boxes(benchmark::State& state) {
  Level level;
  // Collected once outside the loop, so the time is the bake's alone.
  rf::NavGeometry geometry = rf::CollectNavGeometry(*level.world);
  int polygons = 0;
  for (auto _ : state) {
    auto mesh = rf::NavMesh::Bake(geometry, {});
    // -1 in the counter marks a bake that gave no mesh.
    polygons = mesh ? mesh->polygonCount() : -1;
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["polygons"] = polygons;
}
BENCHMARK(BM_Bake200mLevel50Boxes)->Unit(benchmark::kMillisecond);

void BM_PathCornerToCorner(benchmark::State& state) {
  Level level;
  auto mesh = rf::NavMesh::Bake(*level.world);
  size_t corners = 0;
  for (auto _ : state) {
    // The straight line between these corners is about 277 m, nearly the longest route the level
    // offers.
    rf::NavPath path = mesh->FindPath(Vec3(-98, 0, -98), Vec3(98, 0, 98));
    corners = path.corners.size();
    benchmark::DoNotOptimize(path);
  }
  state.counters["corners"] = double(corners);
}
BENCHMARK(BM_PathCornerToCorner)->Unit(benchmark::kMicrosecond);

void BM_HundredAgentsPerFrame(benchmark::State& state) {
  Level level;
  rf::NavSystem& nav = rf::NavSystem::Of(*level.world);
  // The bake has to come before the agents, whose starting points are drawn from its mesh.
  nav.Bake();
  rf::Random rng(5);
  std::vector<rf::NavMeshAgent*> agents;
  for (int i = 0; i < 100; ++i) {
    rf::GameObject* o = level.world->CreateObject("agent");
    o->transform().SetPosition(*nav.navMesh()->RandomPoint(rng));
    auto* a = o->AddComponent<rf::NavMeshAgent>();
    a->speed = 5;
    a->acceleration = 20;
    agents.push_back(a);
  }
  for (auto _ : state) {
    // Choosing and setting destinations stays off the clock. An agent whose path is still pending
    // is left alone, so its request is not replaced before it is answered.
    state.PauseTiming();
    for (auto* a : agents)  // a new patrol point for each agent that arrived
      if (!a->pathPending() && a->remainingDistance() < 0.5f)
        a->SetDestination(*nav.navMesh()->RandomPointInRadius(a->nextPosition(), 40, rng));
    state.ResumeTiming();
    // Only the navigation system is advanced, not the whole world, so physics and component
    // updates are not in the figure.
    nav.Animate(1.0f / 60);
  }
}
BENCHMARK(BM_HundredAgentsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
