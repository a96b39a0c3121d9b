// Cars per frame: N of the game's hatchbacks driven round in circles on flat ground (motor,
// steering and wheel physics, visible wheels, engine pitch), one physics step a frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/asset_ref.h"
#include "game/boot.h"
#include "game/core/events.h"
#include "game/core/tween_manager.h"
#include "game/vehicles/vehicle.h"

namespace {

void BM_Vehicles(benchmark::State& state) {
  static bool ready = [] {
    std::filesystem::current_path(RIMFIRE_SOURCE_DIR);
    rf::layers::SetName(8, "Player");
    rf::layers::SetName(9, "EnemyDamagable");
    rf::layers::SetName(10, "Vehicle");
    rimfire::RegisterTypes();
    return true;
  }();
  (void)ready;
  const int cars = int(state.range(0));
  auto world = std::make_unique<rf::World>();
  rimfire::TweenManager::Setup(*world);
  rf::Physics::Install(*world);
  rf::GameObject* ground = world->CreateObject("Ground");
  ground->transform().SetPosition({0, -1, 0});
  ground->AddComponent<rf::BoxCollider>()->size = {200, 2, 200};
  std::string error;
  rf::TemplateRef hatchback = rf::LoadTemplate("assets/templates/vehicles/hatchback.json", error);
  if (!hatchback) {
    state.SkipWithError(error.c_str());
    return;
  }
  // A grid 40 m apart, each car circling inside its own square.
  int side = 1;
  while (side * side < cars) ++side;
  for (int i = 0; i < cars; ++i) {
    rf::Vec3 at{float(i % side - side / 2) * 40.0f, 0.6f, float(i / side - side / 2) * 40.0f};
    rf::GameObject* car = hatchback.Instantiate(*world, at, rf::math::kIdentity);
    car->GetComponent<rimfire::Vehicle>()->PlayerGetIn();
  }
  rimfire::InputController::VerticalMovement = 0.5f;
  rimfire::InputController::HorizontalMovement = 0.6f;
  for (int i = 0; i < 100; ++i) world->Step(0.02f);  // settled and under way
  for (auto _ : state) world->Step(0.02f);
  rimfire::InputController::VerticalMovement = rimfire::InputController::HorizontalMovement = 0;
  state.counters["cars"] = cars;
  world->Clear();
}
BENCHMARK(BM_Vehicles)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
