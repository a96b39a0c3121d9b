// Grenades in the sandbox, with the shipped player, grenade and HUD: held too long it goes off
// in the hand; thrown, it lands where the path preview said; its blast pushes what lies in the
// radius and leaves the rest alone; the fuse reads on the HUD.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/line_renderer.h"
#include "engine/scene/asset_ref.h"
#include "engine/ui/text.h"
#include "game/core/events.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/projectiles/grenade.h"
#include "tests/sandbox/game_run.h"

namespace rimfire {
namespace {
using namespace rimfire::test;

rf::GameObject* HeldOrFlyingGrenade(rf::World& w) {
  auto grenades = w.FindComponents<PlayerGrenade>();
  return grenades.empty() ? nullptr : grenades.front()->gameObject();
}

TEST(Grenades, HeldPastItsFuseItGoesOffInTheHandAndKillsThePlayer) {
  std::vector<std::string> fuse(1);
  Trace t = RunGame("sandbox", 430, {Key(60, "G", true), Key(425, "G", false)}, [&](rf::World& w, long f) {
    fuse.resize(f + 1);
    if (rf::GameObject* text = Hud(w, "Grenade Fuse/Seconds"))
      if (Shown(w, "Grenade Fuse")) fuse[f] = text->GetComponent<rf::Text>()->text;
  });
  EXPECT_EQ(t.Frame("PlayerStartGrenadeThrow"), 60);
  EXPECT_EQ(fuse[61], "05s");
  EXPECT_EQ(fuse[60 + 150], "03s");  // 2.5 s in: 2.5 s left, rounded up
  // Five seconds of frames after the take-out, in the hand: close enough to kill.
  long died = t.Frame("PlayerDied");
  EXPECT_GE(died, 60 + 299);
  EXPECT_LE(died, 60 + 302);
  EXPECT_TRUE(fuse[died + 2].empty()) << "the fuse panel goes with the grenade";
  EXPECT_EQ(t.Count("PlayerFinishGreandeThrow"), 0) << "nothing was thrown";
}

TEST(Grenades, AThrownGrenadeLandsWhereThePathPreviewSaidAndTheNextTakeOutWaitsForTheThrowToEnd) {
  std::vector<Vec3> predicted;
  std::optional<Vec3> landed;
  rf::Handle<rf::GameObject> grenade;
  bool released = false;
  float lastY = 1e9f;
  // Take out at 60 (the rifle is in hand by then), a second take-out while holding (ignored),
  // release at 80, a stray release during the throw (harmless); after the throw ends another
  // take-out works and holds.
  Trace t = RunGame("sandbox", 300, {Key(60, "G", true), Key(80, "G", false), Tap(95, "G"), Key(230, "G", true)},
                    [&](rf::World& w, long f) {
                      if (f == 70) Events::GrenadeStartThrowRequest.Call();
                      if (!grenade) grenade = HeldOrFlyingGrenade(w);
                      rf::GameObject* g = grenade.Get();
                      if (!g || landed) return;
                      bool free = g->parent() == nullptr;
                      if (!free) {
                        // The path as drawn this frame, from where the hand is now.
                        auto* path = w.FindComponent<PlayerGrenadeProjectile>();
                        if (path && path->lineRenderer) predicted = path->lineRenderer->positions;
                        return;
                      }
                      released = true;
                      float y = g->transform().position().y;
                      // The first touch of the ground: the fall stops (or turns into a bounce).
                      if (y > lastY - 1e-4f && lastY < 0.3f) landed = g->transform().position();
                      lastY = y;
                    });
  EXPECT_TRUE(released);
  ASSERT_GE(predicted.size(), 3u);
  ASSERT_TRUE(landed.has_value());
  Vec3 end = predicted.back();
  EXPECT_NEAR(end.y, 0, 0.05f) << "the path ends on the ground";
  EXPECT_LT(std::hypot(end.x - landed->x, end.z - landed->z), 0.6f)
      << "predicted (" << end.x << ", " << end.z << "), landed (" << landed->x << ", " << landed->z << ")";
  EXPECT_EQ(t.Count("GrenadeStartThrowRequest"), 4);
  EXPECT_EQ(t.Count("PlayerStartGrenadeThrow"), 2);
  EXPECT_EQ(t.Frame("PlayerStartGrenadeThrow"), 60);
  EXPECT_EQ(t.Frame("PlayerStartGrenadeThrow", true), 230);
  EXPECT_EQ(t.Count("PlayerFinishGreandeThrow"), 1);
}

// Sets off a grenade from the shipped template at a point.
void Detonate(rf::World& w, Vec3 at) {
  std::string error;
  rf::TemplateRef g = rf::LoadTemplate("assets/templates/grenade.json", error);
  ASSERT_TRUE(g) << error;
  g.Instantiate(w, at, rf::math::kIdentity)->GetComponent<PlayerGrenade>()->Explode();
}

// A blast in a small world of its own: the crate inside the radius flies, the one outside stays.
TEST(Grenades, TheBlastPushesBodiesInsideItsRadiusOnly) {
  std::optional<Vec3> nearStart, nearEnd, farStart, farEnd;
  RunGame("sandbox", 90, {}, [&](rf::World& w, long f) {
    static rf::Handle<rf::GameObject> nearCrate, farCrate;
    if (f == 5) {
      std::string error;
      rf::TemplateRef crate = rf::LoadTemplate("assets/templates/sandbox/crate.json", error);
      ASSERT_TRUE(crate) << error;
      nearCrate = crate.Instantiate(w, {3, 0.5f, 30}, rf::math::kIdentity);
      farCrate = crate.Instantiate(w, {7, 0.5f, 30}, rf::math::kIdentity);
    }
    if (f == 40) {
      nearStart = nearCrate->transform().position();
      farStart = farCrate->transform().position();
      Detonate(w, {1.5f, 0.1f, 30});
    }
    if (f == 80) {
      nearEnd = nearCrate->transform().position();
      farEnd = farCrate->transform().position();
    }
  });
  ASSERT_TRUE(nearEnd && farEnd);
  EXPECT_GT(nearEnd->x - nearStart->x, 0.5f) << "pushed away from the blast";
  EXPECT_NEAR(rf::math::Length(*farEnd - *farStart), 0, 0.01f);
}

// Two opponents of one kind on open ground, one inside the 5 m blast and one outside it: whether
// each is alive afterwards, and the trace of the run.
template <class Opponent>
Trace BlastBetween(const char* templatePath, Vec3 inside, Vec3 outside, bool& insideAlive, bool& outsideAlive) {
  return RunGame("sandbox", 120, {}, [&](rf::World& w, long f) {
    static rf::Handle<Opponent> nearOne, farOne;
    if (f == 5) {
      std::string error;
      rf::TemplateRef t = rf::LoadTemplate(templatePath, error);
      ASSERT_TRUE(t) << error;
      nearOne = t.Instantiate(w, inside, rf::math::kIdentity)->template GetComponent<Opponent>();
      farOne = t.Instantiate(w, outside, rf::math::kIdentity)->template GetComponent<Opponent>();
    }
    if (f == 40) Detonate(w, {2, 0.1f, 30});
    if (f == 100) {
      insideAlive = nearOne && nearOne->IsAlive();
      outsideAlive = farOne && farOne->IsAlive();
    }
  });
}

// Soldiers 4 m and 6.5 m from the blast; zombies 3 m and 7.5 m (and no soldier counts a zombie).
TEST(Grenades, TheBlastKillsSoldiersAndZombiesInsideItsRadiusAndSparesThoseOutside) {
  bool inside = true, outside = false;
  Trace t = BlastBetween<EnemyBehaviour>("assets/templates/soldier.json", {-2, 0, 30}, {8.5f, 0, 30}, inside, outside);
  EXPECT_FALSE(inside);
  EXPECT_TRUE(outside);
  EXPECT_EQ(t.Count("EnemyKilled"), 1);
  inside = true, outside = false;
  t = BlastBetween<ZombieBehaviour>("assets/templates/zombie.json", {2, 0, 27}, {2, 0, 37.5f}, inside, outside);
  EXPECT_FALSE(inside);
  EXPECT_TRUE(outside);
  EXPECT_EQ(t.Count("ZobmieKilled"), 1);
  EXPECT_EQ(t.Count("EnemyKilled"), 0);
}

TEST(Grenades, ThePathPreviewStopsInEmptySpace) {
  // Thrown off a high place with nothing below: the search ends after a bounded number of points.
  rf::World w;
  rf::Physics::Install(w);
  auto points = PlayerGrenadeProjectile::CalculateGrenadePositions({0, 1000, 0}, {0, 7, 10});
  EXPECT_EQ(int(points.size()), PlayerGrenadeProjectile::MaxPoints);
  // Straight ahead the throw is 10 forward and 7 up; the formula gives the point at any time.
  Vec3 p = PlayerGrenadeProjectile::CalculatePositionInTime({0, 0, 0}, {0, 7, 10}, 1);
  EXPECT_NEAR(p.z, 10, 1e-4f);
  EXPECT_NEAR(p.y, 7 - 9.81f / 2, 1e-3f);
  w.Clear();
}

}  // namespace
}  // namespace rimfire
