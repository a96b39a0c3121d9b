// Soldiers in the town: N soldiers from the shipped template, spread over the town's navmesh
// round the square, all after a player who keeps firing as it circles the square, so every soldier senses, runs
// its state, follows its path and animates each frame. One whole frame per iteration (physics,
// soldiers, navigation, animation), on one core.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/common/enemy_crowd.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "game/boot.h"
#include "game/core/tween_manager.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/soldiers/enemy_generator.h"

namespace {

using rimfire::EnemyBehaviour;

void BM_Soldiers(benchmark::State& state) {
  const int count = int(state.range(0));
  rimfire::RegisterTypes();
  rf::World world;
  rimfire::TweenManager::Setup(world);
  rf::SceneManager scenes(world);
  if (!rimfire::bench::LoadLevel(state, scenes, "assets/scenes/town.json", "cannot load the town")) return;
  // The town's own soldiers and waves make way for the N of this run.
  for (auto* g : world.FindComponents<rimfire::EnemyGenerator>()) world.Destroy(g->gameObject());
  for (auto* s : world.FindComponents<EnemyBehaviour>()) world.Destroy(s->gameObject());
  world.Step(1.0f / 60);
  // Within earshot of the square, on the streets and in the houses round it (not on roofs), from
  // the square's open south side.
  auto soldiers = rimfire::bench::Spread<EnemyBehaviour>(
      state, world, "assets/templates/soldier.json", "no soldier template, navmesh or player",
      "no room for the soldiers", count, {0, 0, 2}, 30,
      [](rf::Vec3 p) { return std::hypot(p.x, p.z - 10) < 12 || p.y > 0.5f; });
  if (soldiers.empty()) return;
  // They chase and never stop to shoot, so every one of them keeps walking its path.
  for (auto* s : soldiers) {
    s->InnerAttackRadius = 0.1f;
    s->OuterAttackRadius = 0.2f;
    s->MaxPlayerDetectionRadius = 500;
  }
  rimfire::bench::RunCrowd(state, world, soldiers, 0, 0, 10, 9);
}
BENCHMARK(BM_Soldiers)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
