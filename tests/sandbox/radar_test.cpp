// The radar: where a marker sits for an opponent's distance and bearing, and the radar in the
// sandbox's HUD following the player as it turns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/asset_ref.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/ui/hud/radar.h"
#include "tests/sandbox/game_run.h"

namespace rimfire {
namespace {
using namespace rimfire::test;

// A radar disc 200 units high (a usable radius of 100 for a marker of no size) on its own.
class RadarMath : public testing::Test {
 protected:
  void SetUp() override {
    auto* root = world.CreateObjectUnderConstruction("Radar");
    root->AddComponent<rf::RectTransform>()->sizeDelta = {200, 200};
    auto* disc = world.CreateObjectUnderConstruction("Disc", root);
    auto* rect = disc->AddComponent<rf::RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    radar = root->AddComponent<Radar>();
    radar->radarImg = disc->AddComponent<rf::Image>();
    world.FinishConstruction(root);
  }
  void TearDown() override { world.Clear(); }
  rf::World world;
  Radar* radar = nullptr;
};

TEST_F(RadarMath, MarkersSitByDistanceAndBearingWithThePlayersFacingUp) {
  struct Case {
    const char* what;
    Vec3 target;
    float yaw;
    Vec2 expected;
  };
  const Case cases[] = {
      {"25 ahead at the default range of 50: halfway up", {0, 0, 25}, 0, {0, 50}},
      {"exactly at the range: on the rim", {0, 0, 50}, 0, {0, 100}},
      {"twice the range: still on the rim", {0, 0, 100}, 0, {0, 100}},
      {"to the right", {20, 0, 0}, 0, {40, 0}},
      {"behind", {0, 0, -20}, 0, {0, -40}},
      {"ten above: by its 3D distance, bearing straight ahead", {0, 10, 0}, 0, {0, 20}},
      {"ahead, with the player turned right: to the left", {0, 0, 25}, 90, {-50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vec3 p = radar->MarkerPosition({0, 0, 0}, c.yaw, c.target, 0);
    EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-3f);
  }
  // A marker's own half height keeps it inside the rim.
  EXPECT_NEAR(radar->MarkerPosition({0, 0, 0}, 0, {0, 0, 500}, 12).y, 88, 1e-3f);
}

TEST_F(RadarMath, RemovingAnObjectTakesOnlyItsFirstEntry) {
  auto* a = world.CreateObject("A")->AddComponent<RadarableObject>();
  auto* b = world.CreateObject("B")->AddComponent<RadarableObject>();
  radar->AddRadarableObject(a);
  radar->AddRadarableObject(b);
  radar->RemoveRadarableObject(a);
  radar->RemoveRadarableObject(a);  // a repeated removal changes nothing
  ASSERT_EQ(radar->RadarableObjects().size(), 1u);
  EXPECT_EQ(radar->RadarableObjects()[0].Get(), b);
}

TEST(RadarWithoutDisc, AnObjectWithNoRadarInTheSceneSaysSoOnceAndIsNotTracked) {
  rf::World world;
  rf::LogCapture capture;
  auto* o = world.CreateObject("Lonely")->AddComponent<RadarableObject>();
  world.Step(0.02f);
  world.Step(0.02f);
  EXPECT_EQ(capture.Messages(rf::LogLevel::Error), std::vector<std::string>{"No radar on the scene."});
  EXPECT_EQ(o->Marker(), nullptr);
  world.Clear();
}

// In the sandbox: a soldier ahead and to the right of the start shows up-right of the disc's
// centre, moves to the up-left once the player turns right past it, and its marker goes when it
// is killed. A plain tracked object destroyed without a kill takes its marker along too.
TEST(RadarInTheSandbox, ASoldiersMarkerFollowsThePlayersTurnAndGoesWhenItDies) {
  rf::Handle<EnemyBehaviour> soldier;
  rf::Handle<rf::GameObject> plain;
  Vec2 before{0}, after{0};
  int markersBefore = 0, markersAfterKill = -1, markersAfterRemoval = -1;
  RunGame("sandbox", 150, {json{{"frame", 60}, {"mouse_move", {400, 0}}}}, [&](rf::World& w, long f) {
    rf::GameObject* disc = Hud(w, "Radar/Disc");
    auto markers = [&](const char* name) {
      int n = 0;
      if (disc)
        for (auto* c : disc->children()) n += c->name == name;
      return n;
    };
    std::string error;
    if (f == 5) {
      rf::TemplateRef t = rf::LoadTemplate("assets/templates/soldier.json", error);
      ASSERT_TRUE(t) << error;
      // Facing away, so that it does not turn the test into a firefight.
      soldier = t.Instantiate(w, {10, 0, 10}, rf::math::FromEuler({0, 45, 0}))->GetComponent<EnemyBehaviour>();
      rf::GameObject* o = w.CreateObject("Radar Target");
      o->transform().SetPosition({-20, 0, -20});
      auto* r = o->AddComponent<RadarableObject>();
      r->RadarableImageTemplate = rf::LoadTemplate("assets/templates/hud/radar_zombie.json", error);
      plain = o;
    }
    auto markerPos = [&] {
      rf::GameObject* m = disc ? disc->Find("Radar Soldier") : nullptr;
      return m ? m->GetComponent<rf::RectTransform>()->GetAnchoredPosition() : Vec2(0);
    };
    if (f == 50) {
      before = markerPos();
      markersBefore = markers("Radar Soldier") + markers("Radar Zombie");
    }
    if (f == 100) {
      after = markerPos();
      soldier->OnGrenadeHit(nullptr);
    }
    if (f == 110) {
      markersAfterKill = markers("Radar Soldier");
      w.Destroy(plain.Get());
    }
    if (f == 120) markersAfterRemoval = markers("Radar Zombie");
  });
  EXPECT_EQ(markersBefore, 2);
  EXPECT_GT(before.x, 5);
  EXPECT_GT(before.y, 5);
  EXPECT_NEAR(before.x, before.y, 2);  // 45 degrees right of straight ahead
  EXPECT_LT(after.x, -1) << "the player turned right, so the soldier is now on the left";
  EXPECT_EQ(markersAfterKill, 0);
  EXPECT_EQ(markersAfterRemoval, 0);
}

}  // namespace
}  // namespace rimfire
