// Zombies on the outskirts: N zombies from the shipped template (animated humanoid, mover,
// agent, senses, hit-zone bodies, health bar, footsteps), spread over the terrain's navmesh
// round the farm yard, all after a player who keeps firing as it circles the yard, so every
// zombie senses, runs its state, follows its path over the terrain and animates each frame.
// One whole frame per iteration (physics, zombies, navigation, animation), on one core.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/common/enemy_crowd.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "game/boot.h"
#include "game/core/tween_manager.h"
#include "game/enemies/zombies/zombie_behaviour.h"

namespace {

using rimfire::ZombieBehaviour;

constexpr float kYardX = 22, kYardZ = 12, kYardY = 2.45f;

void BM_Zombies(benchmark::State& state) {
  const int count = int(state.range(0));
  rimfire::RegisterTypes();
  rf::World world;
  rimfire::TweenManager::Setup(world);
  rf::SceneManager scenes(world);
  if (!rimfire::bench::LoadLevel(state, scenes, "assets/scenes/outskirts.json", "cannot load the outskirts")) return;
  // The level's own zombies make way for the N of this run.
  for (auto* z : world.FindComponents<ZombieBehaviour>()) world.Destroy(z->gameObject());
  world.Step(1.0f / 60);
  // Within earshot of the yard, on the ground round it (not on the roofs).
  auto zombies = rimfire::bench::Spread<ZombieBehaviour>(
      state, world, "assets/templates/zombie.json", "no zombie template, navmesh or player", "no room for the zombies",
      count, {kYardX, kYardY, kYardZ}, 30,
      [](rf::Vec3 p) { return std::hypot(p.x - kYardX, p.z - kYardZ) < 10 || p.y > 6; });
  if (zombies.empty()) return;
  rimfire::bench::RunCrowd(state, world, zombies, kYardX, kYardY, kYardZ, 8);
}
BENCHMARK(BM_Zombies)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
