// Soldiers in the town: N soldiers from the shipped template, spread over the town's navmesh
// round the square, all after a player who keeps firing as it circles the square, so every soldier senses, runs
// its state, follows its path and animates each frame. One whole frame per iteration (physics,
// soldiers, navigation, animation), on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/scene_manager.h"
#include "game/boot.h"
#include "game/core/tween_manager.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/soldiers/enemy_generator.h"
#include "game/player/player_behaviour.h"

namespace {

using rimfire::EnemyBehaviour;

void BM_Soldiers(benchmark::State& state) {
  const int count = int(state.range(0));
  rimfire::RegisterTypes();
  rf::World world;
  rimfire::TweenManager::Setup(world);
  rf::SceneManager scenes(world);
  rf::InstallNavBake(scenes);
  if (!scenes.LoadSceneList() || !scenes.LoadNow(rf::SceneManager::FileEntry("assets/scenes/town.json"))) {
    state.SkipWithError("cannot load the town");
    return;
  }
  // The town's own soldiers and waves make way for the N of this run.
  for (auto* g : world.FindComponents<rimfire::EnemyGenerator>()) world.Destroy(g->gameObject());
  for (auto* s : world.FindComponents<EnemyBehaviour>()) world.Destroy(s->gameObject());
  world.Step(1.0f / 60);
  std::string error;
  rf::TemplateRef soldier = rf::LoadTemplate("assets/templates/soldier.json", error);
  auto& nav = rf::NavSystem::Of(world);
  rimfire::PlayerBehaviour* player = rimfire::PlayerBehaviour::GetInstance();
  if (!soldier || !nav.navMesh() || !player) {
    state.SkipWithError("no soldier template, navmesh or player");
    return;
  }
  rf::Random random(7);
  std::vector<EnemyBehaviour*> soldiers;
  for (int tries = 0; int(soldiers.size()) < count && tries < 100000; ++tries) {
    // Within earshot of the square, on the streets and in the houses round it (not on roofs).
    auto p = nav.navMesh()->RandomPointInRadius({0, 0, 2}, 30, random);  // from the square's open south side
    if (!p || std::hypot(p->x, p->z - 10) < 12 || p->y > 0.5f) continue;
    rf::GameObject* o = soldier.Instantiate(world, *p, rf::math::FromEuler({0, random.Range(0.0f, 360.0f), 0}));
    auto* s = o->GetComponent<EnemyBehaviour>();
    // They chase and never stop to shoot, so every one of them keeps walking its path.
    s->InnerAttackRadius = 0.1f;
    s->OuterAttackRadius = 0.2f;
    s->MaxPlayerDetectionRadius = 500;
    soldiers.push_back(s);
  }
  if (int(soldiers.size()) < count) {
    state.SkipWithError("no room for the soldiers");
    return;
  }
  const float dt = 1.0f / 60;
  int frame = 0;
  auto step = [&] {
    float a = float(frame) * 0.01f;
    player->transform().SetPosition({std::cos(a) * 9, 0, 10 + std::sin(a) * 9});
    player->hp = 100;
    player->IsFire = true;  // heard across 30 m
    world.Step(dt);
    ++frame;
  };
  for (int i = 0; i < 60; ++i) step();
  for (auto _ : state) step();
  int moving = 0;
  for (auto* s : soldiers)
    moving += std::string(s->CurrentStateName()) == "Chase" || std::string(s->CurrentStateName()) == "Search";
  state.counters["moving"] = moving;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Soldiers)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
