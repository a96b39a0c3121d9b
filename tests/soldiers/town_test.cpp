// End-to-end runs of the town level: the real scene files, headless at 1/60 s, through the app.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/ui/text.h"
#include "game/core/game_manager.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/soldiers/enemy_generator.h"
#include "game/levels/clear_objective.h"
#include "game/player/player_behaviour.h"
#include "game/projectiles/bullet.h"
#include "tests/sandbox/game_run.h"

namespace rimfire::test {
namespace {

// The cleared panel's Replay button at 1280 x 720 (laid out like the finish panel's).
const json kClearedReplay = json::array({0.5, 0.5 + -20 * (2.0 / 3.0) / 720.0});

TEST(TownLevel, TheStartIsClearFor20MetresAndFacesUpTheMainStreet) {
  std::vector<std::string> inTheWay;
  rf::Vec3 start{0};
  RunGame("town", 3, {}, [&](rf::World& w, long frame) {
    if (frame != 1) return;
    PlayerBehaviour* p = PlayerBehaviour::GetInstance();
    ASSERT_TRUE(p);
    start = p->GetPosition();
    EXPECT_NEAR(p->transform().forward().z, 1, 1e-3);
    for (rf::Collider* c : rf::Physics::OverlapSphere(start + rf::Vec3(0, 1, 0), 20)) {
      rf::GameObject* o = c->gameObject();
      if (c->material.name == "Grass" || o->IsChildOf(p->gameObject()) || o == p->gameObject()) continue;
      inTheWay.push_back(o->name);
    }
    (void)w;
  });
  EXPECT_NEAR(start.x, 0, 0.01);
  EXPECT_NEAR(start.z, -38, 0.01);
  EXPECT_TRUE(inTheWay.empty()) << inTheWay.front();
}

TEST(TownLevel, EveryWaveArrivesAndClearingTheTownShowsTheClearedPanel) {
  // A stand-in for a winning player: from the second second on, one soldier falls every
  // third of a second, wherever it is; the waves come in as their counts run out.
  int maxLiving = 0;
  float noticeAlpha = 0;
  bool clearedShown = false;
  std::string summary;
  float timeScale = 1;
  Trace t = RunGame(
      "town", 2400, {Click(2200, kClearedReplay)},
      [&](rf::World& w, long frame) {
        int living = 0;
        for (auto* s : w.FindComponents<EnemyBehaviour>()) living += s->IsAlive();
        maxLiving = std::max(maxLiving, living);
        if (frame == 110)  // one rifle bullet into the head of the first soldier found
          for (auto* s : w.FindComponents<EnemyBehaviour>()) {
            rf::Vec3 head = s->gameObject()->Find("Head")->transform().TransformPoint({0, 0.11f, 0});
            rf::GameObject* o = w.CreateObjectUnderConstruction("Bullet");
            o->transform().SetPosition(head + s->transform().forward() * 2.0f);
            o->transform().LookAt(head);
            auto* b = o->AddComponent<PlayerBullet>();
            b->damage = 20;
            b->lifeTime = 1;
            b->hitLayers = rf::layers::Mask({"Default", "EnemyDamagable"});
            w.FinishConstruction(o);
            break;
          }
        if (frame == 130)
          if (rf::GameObject* n = Hud(w, "Headshot/Notice"))
            if (auto* text = n->GetComponent<rf::Text>()) noticeAlpha = text->color.a;
        if (frame > 120 && frame < 2150 && frame % 20 == 0 && !GameManager::IsGameFinished)
          for (auto* s : w.FindComponents<EnemyBehaviour>())
            if (s->IsAlive()) {
              s->OnGrenadeHit(nullptr);
              break;
            }
        if (frame == 2150) {
          clearedShown = Shown(w, "Cleared");
          if (rf::GameObject* stats = Hud(w, "Cleared/Stats"))
            if (auto* text = stats->GetComponent<rf::Text>()) summary = text->text;
          timeScale = float(rf::Time().timeScale);
        }
      },
      [](rf::World&) { return false; }, {"--state-every", "300"});
  // Six soldiers placed by hand and waves of 2, 3 and 4, before Replay loads the town again.
  const long replay = t.Frame("GameReplay");
  int killed = 0, created = 0;
  for (auto& r : t.records)
    if (r.contains("event") && (replay < 0 || r["frame"] < replay)) {
      killed += r["event"] == "EnemyKilled";
      created += r["event"] == "EnemyCreated";
    }
  EXPECT_EQ(killed, 15);
  EXPECT_EQ(created, 15);
  EXPECT_TRUE(clearedShown);
  EXPECT_NE(summary.find("Kills 15"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Head shots 1"), std::string::npos) << summary;
  EXPECT_GT(noticeAlpha, 0.3f);  // the head-shot notice faded in
  EXPECT_NE(summary.find("Accuracy -"), std::string::npos) << summary;
  EXPECT_EQ(timeScale, 0);                // the town holds still behind the panel
  EXPECT_EQ(t.Count("GameReplay"), 1);    // and Replay on the panel starts again
  EXPECT_EQ(t.Count("GameFinished"), 0);  // no death
  // The soldiers' trace samples tell the fight: state, health, position and target.
  bool sampled = false;
  for (auto& r : t.records)
    if (r.contains("state") && r["state"].contains("Soldier Main Street")) {
      const json& s = r["state"]["Soldier Main Street"]["EnemyBehaviour"];
      EXPECT_TRUE(s.contains("state") && s.contains("hp") && s.contains("position") && s.contains("target"));
      sampled = true;
      break;
    }
  EXPECT_TRUE(sampled);
  EXPECT_GE(maxLiving, 8);
}

}  // namespace
}  // namespace rimfire::test
