// Zombies on the outskirts: N zombies from the shipped template (animated humanoid, mover,
// agent, senses, hit-zone bodies, health bar, footsteps), spread over the terrain's navmesh
// round the farm yard, all after a player who keeps firing as it circles the yard, so every
// zombie senses, runs its state, follows its path over the terrain and animates each frame.
// One whole frame per iteration (physics, zombies, navigation, animation), on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/scene_manager.h"
#include "game/boot.h"
#include "game/core/tween_manager.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/player/player_behaviour.h"

namespace {

using rimfire::ZombieBehaviour;

constexpr float kYardX = 22, kYardZ = 12, kYardY = 2.45f;

void BM_Zombies(benchmark::State& state) {
  const int count = int(state.range(0));
  rimfire::RegisterTypes();
  rf::World world;
  rimfire::TweenManager::Setup(world);
  rf::SceneManager scenes(world);
  rf::InstallNavBake(scenes);
  if (!scenes.LoadSceneList() || !scenes.LoadNow(rf::SceneManager::FileEntry("assets/scenes/outskirts.json"))) {
    state.SkipWithError("cannot load the outskirts");
    return;
  }
  // The level's own zombies make way for the N of this run.
  for (auto* z : world.FindComponents<ZombieBehaviour>()) world.Destroy(z->gameObject());
  world.Step(1.0f / 60);
  std::string error;
  rf::TemplateRef zombie = rf::LoadTemplate("assets/templates/zombie.json", error);
  auto& nav = rf::NavSystem::Of(world);
  rimfire::PlayerBehaviour* player = rimfire::PlayerBehaviour::GetInstance();
  if (!zombie || !nav.navMesh() || !player) {
    state.SkipWithError("no zombie template, navmesh or player");
    return;
  }
  rf::Random random(7);
  std::vector<ZombieBehaviour*> zombies;
  for (int tries = 0; int(zombies.size()) < count && tries < 100000; ++tries) {
    // Within earshot of the yard, on the ground round it (not on the roofs).
    auto p = nav.navMesh()->RandomPointInRadius({kYardX, kYardY, kYardZ}, 30, random);
    if (!p || std::hypot(p->x - kYardX, p->z - kYardZ) < 10 || p->y > 6) continue;
    rf::GameObject* o = zombie.Instantiate(world, *p, rf::math::FromEuler({0, random.Range(0.0f, 360.0f), 0}));
    zombies.push_back(o->GetComponent<ZombieBehaviour>());
  }
  if (int(zombies.size()) < count) {
    state.SkipWithError("no room for the zombies");
    return;
  }
  const float dt = 1.0f / 60;
  int frame = 0;
  auto step = [&] {
    float a = float(frame) * 0.01f;
    player->transform().SetPosition({kYardX + std::cos(a) * 8, kYardY, kYardZ + std::sin(a) * 8});
    player->hp = 100;
    player->IsFire = true;  // heard across 30 m
    world.Step(dt);
    ++frame;
  };
  for (int i = 0; i < 60; ++i) step();
  for (auto _ : state) step();
  int moving = 0;
  for (auto* z : zombies)
    moving += std::string(z->CurrentStateName()) == "Chase" || std::string(z->CurrentStateName()) == "Search";
  state.counters["moving"] = moving;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Zombies)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
