#pragma once
// enemy_crowd: the harness of the enemy crowd benchmarks. A level is loaded, N enemies from a
// shipped template are spread over its navmesh, and every frame the player keeps firing as it
// circles a point, so every enemy senses, runs its state, follows its path and animates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/scene_manager.h"
#include "game/player/player_behaviour.h"

namespace rimfire::bench {

/// The navigation bake, then the level: false (the run skipped) when it cannot load.
inline bool LoadLevel(benchmark::State& state, rf::SceneManager& scenes, const char* file, const char* error) {
  rf::InstallNavBake(scenes);
  if (!scenes.LoadSceneList() || !scenes.LoadNow(rf::SceneManager::FileEntry(file))) {
    state.SkipWithError(error);
    return false;
  }
  return true;
}

/// `count` enemies from the template at random points within `radius` of `centre` but for those
/// `skip` turns down, each turned a random way; empty (the run skipped) when the template, the navmesh, the
/// player or the room is missing.
template <class Enemy, class Skip>
std::vector<Enemy*> Spread(benchmark::State& state, rf::World& world, const char* templatePath, const char* missing,
                           const char* noRoom, int count, rf::Vec3 centre, float radius, Skip skip) {
  std::string error;
  rf::TemplateRef enemy = rf::LoadTemplate(templatePath, error);
  auto& nav = rf::NavSystem::Of(world);
  if (!enemy || !nav.navMesh() || !rimfire::PlayerBehaviour::GetInstance()) {
    state.SkipWithError(missing);
    return {};
  }
  rf::Random random(7);
  std::vector<Enemy*> enemies;
  for (int tries = 0; int(enemies.size()) < count && tries < 100000; ++tries) {
    auto p = nav.navMesh()->RandomPointInRadius(centre, radius, random);
    if (!p || skip(*p)) continue;
    rf::GameObject* o = enemy.Instantiate(world, *p, rf::math::FromEuler({0, random.Range(0.0f, 360.0f), 0}));
    enemies.push_back(o->GetComponent<Enemy>());
  }
  if (int(enemies.size()) < count) {
    state.SkipWithError(noRoom);
    return {};
  }
  return enemies;
}

/// 60 frames to settle, then one whole frame per iteration with the player firing as it circles
/// (`centreX`, `y`, `centreZ`) at `radius`; counts the enemies still chasing or searching.
template <class Enemy>
void RunCrowd(benchmark::State& state, rf::World& world, const std::vector<Enemy*>& enemies, float centreX, float y,
              float centreZ, float radius) {
  rimfire::PlayerBehaviour* player = rimfire::PlayerBehaviour::GetInstance();
  const float dt = 1.0f / 60;
  int frame = 0;
  auto step = [&] {
    float a = float(frame) * 0.01f;
    player->transform().SetPosition({centreX + std::cos(a) * radius, y, centreZ + std::sin(a) * radius});
    player->hp = 100;
    player->IsFire = true;  // heard across 30 m
    world.Step(dt);
    ++frame;
  };
  for (int i = 0; i < 60; ++i) step();
  for (auto _ : state) step();
  int moving = 0;
  for (auto* e : enemies)
    moving += std::string(e->CurrentStateName()) == "Chase" || std::string(e->CurrentStateName()) == "Search";
  state.counters["moving"] = moving;
  state.SetItemsProcessed(state.iterations() * int64_t(enemies.size()));
}

}  // namespace rimfire::bench
