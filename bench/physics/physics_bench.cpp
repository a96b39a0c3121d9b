// Physics costs per frame: 1,000 rays against a level of 200 static objects, through our query
// layer and through Bullet's rayTest on the same world (ours should cost at most 1.15 times the
// direct call), and 200 capsule movers walking in a walled yard (aim: under 1 ms a frame).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/physics/physics.h"

namespace {

using rf::Vec3;

struct Level {
  std::unique_ptr<rf::World> world = std::make_unique<rf::World>();
  // Parallel arrays: ray i starts at origins[i] and runs along directions[i].
  std::vector<Vec3> origins, directions;

  Level() {
    rf::Random rng(7);
    rf::Physics::Install(*world);
    rf::GameObject* ground = world->CreateObject("ground");
    ground->transform().SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<rf::BoxCollider>()->size = Vec3(200, 1, 200);
    // 199 props and the ground make the 200 objects.
    for (int i = 0; i < 199; ++i) {
      rf::GameObject* o = world->CreateObject("prop");
      o->transform().SetPositionAndRotation(
          Vec3(rng.Range(-95.0f, 95.0f), rng.Range(0.0f, 4.0f), rng.Range(-95.0f, 95.0f)),
          rf::math::FromEuler(Vec3(0, rng.Range(0.0f, 360.0f), 0)));
      // The shapes take turns by index: 67 spheres, 66 capsules and 66 boxes.
      if (i % 3 == 0) o->AddComponent<rf::SphereCollider>()->radius = rng.Range(0.5f, 2.0f);
      else if (i % 3 == 1) o->AddComponent<rf::CapsuleCollider>()->radius = rng.Range(0.3f, 1.0f);
      else o->AddComponent<rf::BoxCollider>()->size = Vec3(rng.Range(1.0f, 6.0f), rng.Range(1.0f, 6.0f), rng.Range(1.0f, 6.0f));
    }
    // Has to come before any ray is cast, or the queries would not find the bodies in place.
    world->Step(0.02f);  // builds and places every body
    for (int i = 0; i < 1000; ++i) {
      origins.push_back(Vec3(rng.Range(-90.0f, 90.0f), rng.Range(0.5f, 3.0f), rng.Range(-90.0f, 90.0f)));
      directions.push_back(rf::math::Normalize(Vec3(rng.Range(-1.0f, 1.0f), rng.Range(-0.2f, 0.1f), rng.Range(-1.0f, 1.0f))));
    }
  }
};

// Built on first use and kept until the program ends, so both raycast benchmarks send the same
// rays through the same bodies and their times can be compared.
Level& SharedLevel() {
  static Level level;
  return level;
}

void BM_RaycastEngine(benchmark::State& state) {
  Level& level = SharedLevel();
  int hits = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < level.origins.size(); ++i)
      hits += rf::Physics::Raycast(level.origins[i], level.directions[i], 100).has_value();
  }
  // Using the sum keeps the compiler from dropping the casts. Divided by the iterations it gives
  // hits per pass: 6,000 hits over 10 passes is 600.
  benchmark::DoNotOptimize(hits);
  state.counters["hits_per_frame"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RaycastEngine)->Unit(benchmark::kMicrosecond);

void BM_RaycastBulletDirect(benchmark::State& state) {
  Level& level = SharedLevel();
  // The cast is unchecked: nativeWorld() has to point to a btDiscreteDynamicsWorld.
  auto* bullet = static_cast<btDiscreteDynamicsWorld*>(rf::Physics::Current().nativeWorld());
  int hits = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < level.origins.size(); ++i) {
      // Bullet takes two end points where the engine's call takes a direction and a length, so the
      // unit direction is scaled by the same 100 m.
      Vec3 o = level.origins[i], e = o + level.directions[i] * 100.0f;
      btVector3 from(o.x, o.y, o.z), to(e.x, e.y, e.z);
      // A new callback for each ray, because it keeps the closest hit so far and would carry it
      // into the next test.
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      bullet->rayTest(from, to, cb);
      hits += cb.hasHit();
    }
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits_per_frame"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RaycastBulletDirect)->Unit(benchmark::kMicrosecond);

/// Turns a mover away when it walks into something.
class Walker : public rf::Component {
 public:
  Vec3 heading{1, 0, 0};
  // Not owned; it has to be set before the first Step, which uses it unchecked.
  rf::CharacterController* cc = nullptr;
  void Step(float dt) {
    // At 60 frames a second this is 0.05 m forward and about 0.83 m down, the downward push
    // holding the mover to the ground.
    uint32_t flags = cc->Move(heading * (3.0f * dt) + Vec3(0, -50 * dt, 0));
    // A quarter turn that keeps the speed: (1, 0, 0) becomes (0, 0, 1), then (-1, 0, 0); four
    // turns restore the first heading.
    if (flags & rf::kCollisionSides) heading = Vec3(-heading.z, 0, heading.x);
  }
};

void BM_CharacterMovers(benchmark::State& state) {
  rf::World world;
  rf::Physics::Install(world);
  rf::Random rng(11);
  auto wall = [&](Vec3 at, Vec3 size) {
    rf::GameObject* o = world.CreateObject("wall");
    o->transform().SetPosition(at);
    o->AddComponent<rf::BoxCollider>()->size = size;
  };
  // The ground's top is at y = 0, and the 4 m walls centred at y = 2 stand on it.
  wall(Vec3(0, -0.5f, 0), Vec3(60, 1, 60));
  wall(Vec3(0, 2, 30), Vec3(60, 4, 1));
  wall(Vec3(0, 2, -30), Vec3(60, 4, 1));
  wall(Vec3(30, 2, 0), Vec3(1, 4, 60));
  wall(Vec3(-30, 2, 0), Vec3(1, 4, 60));
  for (int i = 0; i < 12; ++i) wall(Vec3(rng.Range(-25.0f, 25.0f), 0.5f, rng.Range(-25.0f, 25.0f)), Vec3(2, 1, 2));
  std::vector<Walker*> walkers;
  for (int i = 0; i < 200; ++i) {
    rf::GameObject* o = world.CreateObject("walker");
    // 20 columns by 10 rows, 2.8 m apart: x runs from -27 to 26.2 and z from -27 to -1.8, inside
    // the walls' inner faces at 29.5.
    o->transform().SetPosition(Vec3(-27 + (i % 20) * 2.8f, 0.1f, -27 + (i / 20) * 2.8f));
    auto* cc = o->AddComponent<rf::CharacterController>();
    cc->height = 1.8f;
    cc->radius = 0.35f;
    // Half the height, so the capsule's foot is at the object's origin, 0.1 m above the ground at
    // the start.
    cc->center = Vec3(0, 0.9f, 0);
    auto* w = o->AddComponent<Walker>();
    w->cc = cc;
    float a = rng.Range(0.0f, 6.283f);
    w->heading = Vec3(std::cos(a), 0, std::sin(a));
    walkers.push_back(w);
  }
  const float dt = 1.0f / 60;
  world.Step(dt);
  for (auto _ : state) {
    // Walker has no Update, so the loop moves each one itself before the world steps; both are
    // timed.
    for (auto* w : walkers) w->Step(dt);
    world.Step(dt);
  }
}
BENCHMARK(BM_CharacterMovers)->Unit(benchmark::kMicrosecond);

}  // namespace
