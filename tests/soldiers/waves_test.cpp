// Waves: the first wave when the scene starts, the next whenever the count of living soldiers
// reaches zero, counted by EnemyKilled whoever died.
#include <gtest/gtest.h>

#include "game/enemies/soldiers/enemy_generator.h"
#include "tests/soldiers/soldier_scene.h"

namespace rimfire::test {
namespace {

// Each test builds a yard with a generator and, in some cases, hand-placed soldiers, then kills
// soldiers one at a time and checks who is left. Generator turns a list of spawn point counts into
// waves, Living searches the whole world, and KillOne steps a frame so that the death and any wave
// it brings are visible at once. A wave comes when a death takes the generator's count to exactly
// zero.
class Waves : public SoldierYard {
 protected:
  EnemyGenerator* Generator(std::vector<int> pointsPerWave) {
    rf::GameObject* o = world.CreateObjectUnderConstruction("Waves");
    auto* g = o->AddComponent<EnemyGenerator>();
    // Carries on across waves, so no two spawn points coincide: {2, 3, 1} gives x = 0, 3, then 6,
    // 9, 12, then 15.
    float x = 0;
    for (int n : pointsPerWave) {
      GenerationWave wave{soldierTemplate, {}};
      for (int i = 0; i < n; ++i) {
        rf::GameObject* p = world.CreateObject("SpawnPoint");
        p->transform().SetPosition({x, 0, 30});
        p->transform().SetRotation(rf::math::FromEuler({0, 180, 0}));
        x += 3;
        wave.spawnPoints.emplace_back(p);
      }
      g->generationWaves.push_back(wave);
    }
    world.FinishConstruction(o);
    return g;
  }
  std::vector<EnemyBehaviour*> Living() {
    std::vector<EnemyBehaviour*> out;
    for (auto* s : world.FindComponents<EnemyBehaviour>())
      if (s->IsAlive()) out.push_back(s);
    return out;
  }
  void KillOne() {
    auto living = Living();
    // Leaves only this helper when it fails, so a calling loop must test for an empty yard itself.
    ASSERT_FALSE(living.empty());
    living.back()->OnGrenadeHit(nullptr);
    world.Step(kDt);
  }
};

TEST_F(Waves, ThreeWavesOfTwoThreeAndOneArriveOneAfterAnother) {
  Player({0, 0, -80});
  EnemyGenerator* g = Generator({2, 3, 1});
  world.Step(kDt);
  EXPECT_EQ(Living().size(), 2u);
  std::vector<int> seen;
  for (int i = 0; i < 7; ++i) {
    if (Living().empty()) break;
    KillOne();
    seen.push_back(int(Living().size()));
  }
  // 2 -> 1 -> (wave 2) 3 -> 2 -> 1 -> (wave 3) 1 -> 0, and nothing after.
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 2, 1, 1, 0}));
  EXPECT_EQ(g->currentWaveIndex(), 3);
  EXPECT_EQ(g->aliveEnemies(), 0);
  Seconds(0.5f);
  EXPECT_TRUE(Living().empty());
}

TEST_F(Waves, AWaveWithoutSpawnPointsStallsTheWavesForGood) {
  Player({0, 0, -80});
  EnemyGenerator* g = Generator({0, 2});
  world.Step(kDt);
  EXPECT_EQ(g->aliveEnemies(), 0);
  EXPECT_TRUE(Living().empty());
  // A hand-placed soldier's death takes the count below zero: wave 2 never comes.
  EnemyBehaviour* placed = Soldier({0, 0, 20});
  world.Step(kDt);
  placed->OnGrenadeHit(nullptr);
  Seconds(0.1f);
  // The empty wave left the count at 0, and this death makes it -1 without ever arriving at zero.
  EXPECT_EQ(g->aliveEnemies(), -1);
  EXPECT_EQ(g->currentWaveIndex(), 0);
  EXPECT_TRUE(Living().empty());
}

TEST_F(Waves, AHandPlacedSoldiersDeathCountsTowardTheWave) {
  Player({0, 0, -80});
  EnemyBehaviour* placed = Soldier({-10, 0, 20});
  EnemyGenerator* g = Generator({2, 1});
  world.Step(kDt);
  ASSERT_EQ(Living().size(), 3u);
  placed->OnGrenadeHit(nullptr);
  world.Step(kDt);
  EXPECT_EQ(g->aliveEnemies(), 1);
  // One of the two wave soldiers dies: the next wave comes while the other still stands.
  Living().front()->OnGrenadeHit(nullptr);
  world.Step(kDt);
  // The count went 2, 1, 0 with the placed soldier's death included, so one survivor and one
  // newcomer are standing.
  EXPECT_EQ(g->currentWaveIndex(), 1);
  EXPECT_EQ(Living().size(), 2u);
}

TEST_F(Waves, WithNoWavesADeathOnlyCounts) {
  Player({0, 0, -80});
  EnemyGenerator* g = Generator({});
  EnemyBehaviour* placed = Soldier({0, 0, 20});
  world.Step(kDt);
  placed->OnGrenadeHit(nullptr);
  world.Step(kDt);
  EXPECT_EQ(g->aliveEnemies(), -1);
  EXPECT_EQ(g->currentWaveIndex(), 0);
}

}  // namespace
}  // namespace rimfire::test
