#pragma once
// A tiny real yard for the soldier tests: 100 m of flat ground with walls placed per test, a
// navmesh baked from them, the shipped player and soldier templates, real physics and
// animation, frames of 1/60 s headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "engine/scene/asset_ref.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/soldiers/enemy_states.h"
#include "game/player/player_behaviour.h"
#include "tests/player/player_scene.h"

namespace rimfire::test {

class SoldierYard : public testing::Test {
 protected:
  void SetUp() override {
    PrepareShippedWorld(world);
    rf::layers::SetName(11, "Enemy");
    std::string error;
    soldierTemplate = rf::LoadTemplate("assets/templates/soldier.json", error);
    ASSERT_TRUE(soldierTemplate) << error;
    playerTemplate = rf::LoadTemplate("assets/templates/player.json", error);
    ASSERT_TRUE(playerTemplate) << error;
  }
  void TearDown() override { world.Clear(); }

  /// A concrete wall standing on the ground, centred at (x, z).
  rf::GameObject* Wall(rf::Vec3 centre, rf::Vec3 size) {
    rf::GameObject* w = world.CreateObject("Wall");
    w->transform().SetPosition({centre.x, size.y * 0.5f, centre.z});
    w->AddComponent<rf::BoxCollider>()->size = size;
    return w;
  }
  void Bake() { ASSERT_TRUE(rf::NavSystem::Of(world).Bake()); }

  PlayerBehaviour* Player(rf::Vec3 at, float yaw = 180) {
    rf::GameObject* o = playerTemplate.Instantiate(world, at, rf::math::FromEuler({0, yaw, 0}));
    return o ? o->GetComponent<PlayerBehaviour>() : nullptr;
  }
  /// A soldier at `at` facing along `yaw` (degrees about the vertical; 0 faces +Z), tuned before it starts.
  EnemyBehaviour* Soldier(rf::Vec3 at, float yaw = 0, std::function<void(EnemyBehaviour&)> tune = {}) {
    rf::GameObject* o = soldierTemplate.Instantiate(world, at, rf::math::FromEuler({0, yaw, 0}));
    auto* s = o ? o->GetComponent<EnemyBehaviour>() : nullptr;
    if (s && tune) tune(*s);
    return s;
  }
  void Seconds(float s) {
    for (int i = 0; i < int(s / kDt + 0.5f); ++i) world.Step(kDt);
  }
  /// Runs frames until `done` holds or `seconds` pass; true when it held.
  template <class F>
  bool Until(F done, float seconds) {
    for (int i = 0; i < int(seconds / kDt); ++i) {
      if (done()) return true;
      world.Step(kDt);
    }
    return done();
  }
  static std::string State(const EnemyBehaviour* s) { return s ? s->CurrentStateName() : "gone"; }
  static void Teleport(PlayerBehaviour* p, rf::Vec3 to) { p->transform().SetPosition(to); }

  rf::World world;
  rf::TemplateRef soldierTemplate, playerTemplate;
};

}  // namespace rimfire::test
