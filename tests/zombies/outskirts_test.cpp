// End-to-end runs of the outskirts level: the real scene files, headless at 1/60 s, through the app.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "engine/terrain/terrain.h"
#include "engine/ui/text.h"
#include "game/core/game_manager.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/player/player_behaviour.h"
#include "tests/sandbox/game_run.h"

namespace rimfire::test {
namespace {

// Both tests play the level through RunGame and look into the world from a callback that gets the
// frame number. The first takes its measurements at frame 1 and compares zombie positions with
// them at frame 239. The second kills the zombies one by one, reads the HUD at frame 660 and then
// counts events in the returned trace. Results are kept in locals declared outside the callback,
// so most checks run once the game has ended.
TEST(OutskirtsLevel, TheStartIsAClearSpotOnTheDirtRoadFacingTheFarm) {
  std::vector<std::string> inTheWay;
  int layer = -1;
  float nearestZombie = 1000, standingOn = 100;
  int moved = 0, zombies = 0;
  std::vector<rf::Vec3> before;
  RunGame("outskirts", 240, {}, [&](rf::World& w, long frame) {
    PlayerBehaviour* p = PlayerBehaviour::GetInstance();
    // A fatal assertion returns from this callback only, so the run goes on and the checks after
    // RunGame still execute.
    ASSERT_TRUE(p);
    auto all = w.FindComponents<ZombieBehaviour>();
    if (frame == 1) {
      rf::Vec3 start = p->GetPosition();
      EXPECT_NEAR(p->transform().forward().z, 1, 1e-3);
      for (rf::Collider* c : rf::Physics::OverlapSphere(start + rf::Vec3(0, 1, 0), 12)) {
        rf::GameObject* o = c->gameObject();
        if (o->GetComponent<rf::Terrain>() || o->IsChildOf(p->gameObject()) || o == p->gameObject()) continue;
        inTheWay.push_back(o->name);
      }
      rf::Terrain* t = rf::Terrain::Active(w);
      ASSERT_TRUE(t);
      layer = t->GetDominantLayer(start);
      // With no terrain height here the fallback of -100 puts the difference near 100 m, far
      // outside the 0.15 m allowed below.
      standingOn = start.y - t->GetHeight(start).value_or(-100);
      for (auto* z : all) {
        nearestZombie = std::min(nearestZombie, rf::math::Length(z->GetPosition() - start));
        before.push_back(z->GetPosition());
      }
      EXPECT_TRUE(rf::NavSystem::Of(w).navMesh()) << "the terrain and farm are baked";
    }
    if (frame == 239) {
      zombies = int(all.size());
      // Zombies are paired by index, which relies on FindComponents giving the same order at both
      // frames.
      for (size_t i = 0; i < all.size() && i < before.size(); ++i)
        moved += rf::math::Length(all[i]->GetPosition() - before[i]) > 2;
    }
  });
  // The message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(inTheWay.empty()) << inTheWay.front();
  EXPECT_EQ(layer, 1) << "the dirt road";
  EXPECT_LT(std::abs(standingOn), 0.15f) << "on the ground, not above or in it";
  EXPECT_GT(nearestZombie, 35);
  EXPECT_EQ(zombies, 14);
  EXPECT_GE(moved, 6) << "the walkers walk their routes over the terrain";
}

TEST(OutskirtsLevel, WithTheLastZombieDeadTheClearedPanelShows) {
  bool clearedShown = false;
  std::string summary;
  float timeScale = 1;
  Trace t = RunGame("outskirts", 700, {}, [&](rf::World& w, long frame) {
    // This holds at frames 80, 100 and so on to 640, which is 29 chances for 14 zombies, with at
    // most one killed each time.
    if (frame > 60 && frame < 650 && frame % 20 == 0 && !GameManager::IsGameFinished)
      for (auto* z : w.FindComponents<ZombieBehaviour>())
        if (z->IsAlive()) {
          z->OnGrenadeHit(nullptr);
          break;
        }
    // Ten frames after the kill window closes, so the panel has had time to appear.
    if (frame == 660) {
      clearedShown = Shown(w, "Cleared");
      if (rf::GameObject* stats = Hud(w, "Cleared/Stats"))
        if (auto* text = stats->GetComponent<rf::Text>()) summary = text->text;
      timeScale = float(rf::Time().timeScale);
    }
  });
  EXPECT_EQ(t.Count("ZombieCreated"), 14);
  EXPECT_EQ(t.Count("ZobmieKilled"), 14);
  EXPECT_TRUE(clearedShown);
  EXPECT_NE(summary.find("Kills 14"), std::string::npos) << summary;
  EXPECT_EQ(timeScale, 0);
  EXPECT_EQ(t.Count("GameFinished"), 0);
}

}  // namespace
}  // namespace rimfire::test
