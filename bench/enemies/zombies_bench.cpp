// The cost of a frame with N zombies (the shipped template: animated humanoid, mover, agent,
// senses, hit-zone bodies) shambling and running at a player in a 100 m yard, real physics,
// navigation and animation, headless. Aim: 200 zombies well inside a 16 ms frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/core/layers.h"
#include "engine/nav/nav_system.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "tests/player/player_scene.h"

namespace {

using rf::Vec3;

void BM_Zombies(benchmark::State& state) {
  const int count = int(state.range(0));
  rf::World world;
  rimfire::test::PrepareShippedWorld(world);
  rf::layers::SetName(11, "Enemy");
  for (int i = 0; i < 8; ++i) {
    rf::GameObject* w = world.CreateObject("Wall");
    w->transform().SetPosition({-35.0f + 10.0f * float(i), 1.5f, 12.0f * float(i % 3) - 12.0f});
    w->AddComponent<rf::BoxCollider>()->size = {6, 3, 0.5f};
  }
  rf::NavSystem::Of(world).Bake();
  std::string error;
  rf::TemplateRef player = rf::LoadTemplate("assets/templates/player.json", error);
  rf::TemplateRef zombie = rf::LoadTemplate("assets/templates/zombie.json", error);
  if (!player || !zombie) {
    state.SkipWithError(error.c_str());
    return;
  }
  player.Instantiate(world, {0, 0, 0}, rf::math::kIdentity);
  // Rings of zombies round the player, every one facing it: they chase, strike and crowd.
  for (int i = 0; i < count; ++i) {
    float angle = 6.2831853f * float(i) / float(count) * 7.0f;
    float radius = 8.0f + 40.0f * float(i) / float(count);
    Vec3 at{std::sin(angle) * radius, 0, std::cos(angle) * radius};
    zombie.Instantiate(world, at, rf::math::FromEuler({0, angle * 57.29578f + 180, 0}));
  }
  for (int i = 0; i < 30; ++i) world.Step(rimfire::test::kDt);  // everyone started and moving
  for (auto _ : state) world.Step(rimfire::test::kDt);
  state.counters["zombies"] = count;
  world.Clear();
}
BENCHMARK(BM_Zombies)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
