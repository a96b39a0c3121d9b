// Navigation agents on the crowd stress field (ground and 40 walls, baked for 0.4 m agents):
// N agents walk their waypoint loops (the next waypoint within 1 m), once through the engine's
// NavMeshAgent components and once through DetourCrowd driven directly on the same mesh with
// the same goals (path following with turn anticipation and separation; no local obstacle
// avoidance, which the engine's agents do not do either). 60 warm-up frames, 600 timed.
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/common/alloc_count.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "game/sandbox/crowd_stress.h"

namespace {

using rf::Vec3;
using rimfire::StressLayout;

constexpr int kWarmUp = 60;
constexpr int kMeasured = 600;
constexpr float kDt = 1.0f / 60;
// Radius and height go into the mesh bake as well as the agents, so a change here alters the mesh
// and both crowds together.
constexpr float kRadius = 0.4f, kHeight = 1.8f, kSpeed = 5, kAcceleration = 20;
// Half-extents of the search box round a goal: 6 m to each side and 12 m up and down.
constexpr float kGoalExtents[3] = {6, 12, 6};  // as NavMeshAgent::SetDestination looks

// The static world both benchmarks share: the layout's boxes as colliders, and the mesh baked from
// them. ok stays false if the layout fails to load or the bake fails, and callers must test it
// before using the mesh.
struct Field {
  std::unique_ptr<rf::World> world = std::make_unique<rf::World>();
  StressLayout layout;
  bool ok = false;

  Field() {
    // The layout path below is relative, so the working directory is set to the source tree first.
    std::filesystem::current_path(RIMFIRE_SOURCE_DIR);
    std::string error;
    auto l = StressLayout::Load("assets/data/stress_layout.json", error);
    if (!l) return;
    layout = *l;
    rf::Physics::Install(*world);
    auto box = [&](const StressLayout::Box& b) {
      rf::GameObject* o = world->CreateObject("box");
      // The layout keeps yaw in radians while FromEuler is given degrees. The collider likewise
      // takes a full size, hence the doubled half-extents below.
      o->transform().SetPositionAndRotation(b.center, rf::math::FromEuler(Vec3(0, glm::degrees(b.yaw), 0)));
      o->AddComponent<rf::BoxCollider>()->size = b.halfExtents * 2.0f;
    };
    box(layout.ground);
    for (auto& w : layout.walls) box(w);
    // Baked last, once the ground and all the walls are in the world.
    ok = rf::NavSystem::Of(*world).Bake({.agentRadius = kRadius, .agentHeight = kHeight});
  }
};

// Built on the first call, ahead of any timed frame, then reused for every crowd size. Whatever a
// run adds to this world it must also remove.
Field& SharedField() {
  static Field f;
  return f;
}

// Distance on the ground plane. Height is left out, so a waypoint above or below the agent's
// position still counts as reached.
float Ground(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Takes a copy because sorting would lose the frame order. For an even count it gives the upper
// middle value: of 600 frames, the 301st smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Needs at least one frame time, since it divides by their number. Callers clear their totals at
// each iteration, so the figures are those of the last one.
void Report(benchmark::State& state, const std::vector<double>& ms, int switches, uint64_t allocations) {
  double total = 0;
  for (double t : ms) total += t;
  state.counters["median_ms"] = Median(ms);
  state.counters["mean_ms"] = total / double(ms.size());
  state.counters["wp_switches"] = switches;
  state.counters["allocs_per_frame"] = double(allocations) / double(ms.size());
}

void BM_NavAgentsEngine(benchmark::State& state) {
  Field& field = SharedField();
  if (!field.ok) {
    state.SkipWithError("the stress field did not bake");
    return;
  }
  const int n = int(state.range(0));
  rf::World& world = *field.world;
  rf::NavSystem& nav = rf::NavSystem::Of(world);
  std::vector<double> ms;
  int switches = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    struct Walker {
      rf::GameObject* object;
      rf::NavMeshAgent* agent;
      int waypoint;
    };
    std::vector<Walker> walkers;
    for (int i = 0; i < n; ++i) {
      // Agents are taken from the layout in order, so it must hold at least n of them. Walker i
      // keeps to the waypoints of layout agent i throughout.
      const StressLayout::Agent& a = field.layout.agents[size_t(i)];
      rf::GameObject* o = world.CreateObject("agent");
      o->transform().SetPosition(a.spawnFeet);
      auto* agent = o->AddComponent<rf::NavMeshAgent>();
      agent->speed = kSpeed;
      agent->acceleration = kAcceleration;
      agent->radius = kRadius;
      agent->autoBraking = false;
      agent->SetDestination(a.waypoints[size_t(a.firstWaypoint)]);
      walkers.push_back({o, agent, a.firstWaypoint});
    }
    ms.clear();
    switches = 0;
    uint64_t before = 0;
    for (int f = 0; f < kWarmUp + kMeasured; ++f) {
      // Read before the first measured frame does its work, so the difference taken after the loop
      // covers the 600 timed frames and not the warm-up.
      if (f == kWarmUp) before = rf::bench::Allocations();
      auto t0 = std::chrono::steady_clock::now();
      for (size_t i = 0; i < walkers.size(); ++i) {
        Walker& w = walkers[i];
        const auto& wps = field.layout.agents[i].waypoints;
        if (Ground(w.agent->nextPosition(), wps[size_t(w.waypoint)]) < 1) {
          // Loops have four waypoints, so 3 wraps to 0.
          w.waypoint = (w.waypoint + 1) % 4;
          w.agent->SetDestination(wps[size_t(w.waypoint)]);
          switches += f >= kWarmUp;
        }
      }
      // Navigation is called directly instead of through a world step, which keeps physics out of
      // the time.
      nav.Animate(kDt);
      if (f >= kWarmUp)
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    allocations = rf::bench::Allocations() - before;
    // The world outlives this run, so the agents are destroyed and flushed here; otherwise the 200
    // of one run would still be walking among the next 400.
    for (auto& w : walkers) world.Destroy(w.object);
    world.FlushDestroyed();
    // The library wants seconds, so a median of 2 ms is passed as 0.002. The reported time is thus
    // one typical frame, not the whole run.
    state.SetIterationTime(Median(ms) / 1000);
  }
  Report(state, ms, switches, allocations);
}
BENCHMARK(BM_NavAgentsEngine)->Arg(200)->Arg(400)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_NavAgentsDetourCrowd(benchmark::State& state) {
  Field& field = SharedField();
  if (!field.ok) {
    state.SkipWithError("the stress field did not bake");
    return;
  }
  const int n = int(state.range(0));
  // Borrowed from the navigation system, which keeps the mesh; the crowd below only reads it.
  const rf::NavMesh::Impl& mesh = rf::NavSystem::Of(*field.world).navMesh()->impl();
  std::vector<double> ms;
  int switches = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    dtCrowd* crowd = dtAllocCrowd();
    // Room for exactly n agents, as many as are added below.
    crowd->init(n, kRadius, mesh.mesh);
    // Zeroed first, so fields not set here stay 0, among them the query filter index, which
    // matches getFilter(0) below.
    dtCrowdAgentParams params{};
    params.radius = kRadius;
    params.height = kHeight;
    params.maxAcceleration = kAcceleration;
    params.maxSpeed = kSpeed;
    // 12 radii of 0.4 m, so neighbours are looked for within 4.8 m.
    params.collisionQueryRange = kRadius * 12;
    params.pathOptimizationRange = kRadius * 30;
    params.separationWeight = 2;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION;
    const dtQueryFilter* filter = crowd->getFilter(0);
    // Snaps the goal to the nearest polygon, as a crowd target needs a polygon and a point on it.
    // If the search box holds none, ref stays 0 and the agent keeps its former target.
    auto moveTo = [&](int idx, Vec3 goal) {
      dtPolyRef ref = 0;
      Vec3 onMesh = goal;
      crowd->getNavMeshQuery()->findNearestPoly(rf::Ptr(goal), kGoalExtents, filter, &ref, rf::Ptr(onMesh));
      if (ref) crowd->requestMoveTarget(idx, ref, rf::Ptr(onMesh));
    };
    std::vector<int> ids, waypoint;
    for (int i = 0; i < n; ++i) {
      const StressLayout::Agent& a = field.layout.agents[size_t(i)];
      Vec3 p = a.spawnFeet;
      mesh.Nearest(a.spawnFeet, &p);
      // addAgent returns the crowd's own index, so ids maps layout agent i to it; ids, waypoint
      // and the layout's agents run in parallel.
      ids.push_back(crowd->addAgent(rf::Ptr(p), &params));
      waypoint.push_back(a.firstWaypoint);
      moveTo(ids.back(), a.waypoints[size_t(a.firstWaypoint)]);
    }
    ms.clear();
    switches = 0;
    uint64_t before = 0;
    for (int f = 0; f < kWarmUp + kMeasured; ++f) {
      if (f == kWarmUp) before = rf::bench::Allocations();
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < n; ++i) {
        const auto& wps = field.layout.agents[size_t(i)].waypoints;
        // The same 1 m test as in the engine's run, inside the timed span there too, so both sides
        // pay for goal changes.
        if (Ground(rf::ToVec3(crowd->getAgent(ids[size_t(i)])->npos), wps[size_t(waypoint[size_t(i)])]) < 1) {
          waypoint[size_t(i)] = (waypoint[size_t(i)] + 1) % 4;
          moveTo(ids[size_t(i)], wps[size_t(waypoint[size_t(i)])]);
          switches += f >= kWarmUp;
        }
      }
      crowd->update(kDt, nullptr);
      if (f >= kWarmUp)
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    allocations = rf::bench::Allocations() - before;
    // Freed after the allocation count is taken; the crowd comes from dtAllocCrowd and needs this
    // matching call.
    dtFreeCrowd(crowd);
    state.SetIterationTime(Median(ms) / 1000);
  }
  Report(state, ms, switches, allocations);
}
BENCHMARK(BM_NavAgentsDetourCrowd)->Arg(200)->Arg(400)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
