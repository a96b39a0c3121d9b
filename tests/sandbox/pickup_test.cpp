// Weapon pick-ups and auto-fire in the sandbox: the row of weapons left of the start (pistol at
// z = 2, rifle at 6, marksman rifle at 10, all at x = -24); the player starts with a rifle, a
// pistol and a marksman rifle in slots 1-3 and the rifle in hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/asset_ref.h"
#include "game/core/events.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/player/pickup_display.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "tests/sandbox/game_run.h"

namespace rimfire {
namespace {
using namespace rimfire::test;

void Teleport(Vec3 to) {
  if (PlayerBehaviour* p = PlayerBehaviour::GetInstance()) p->transform().SetPosition(to);
}

TEST(WeaponPickUps, WalkingIntoOneFillsAFreeSlotAndTakesItIntoTheHands) {
  std::string slot4, inHand;
  float scale = 0;
  bool underTheHand = false;
  Trace t = RunGame("sandbox", 160, {}, [&](rf::World&, long f) {
    PlayerBehaviour* p = PlayerBehaviour::GetInstance();
    if (!p) return;
    if (f == 40) Teleport({-24, 0, 1.6f});  // into the pistol on show
    if (f == 150) {
      PlayerWeapon* w = p->weaponSettings.AllWeapons[3].Get();
      slot4 = w ? w->gameObject()->tag : "";
      scale = w ? w->transform().localScale().x : 0;
      underTheHand = w && w->gameObject()->GetComponentInParent<PlayerBehaviour>() == p;
      inHand = p->CurrentWeaponBehaviour() ? p->CurrentWeaponBehaviour()->gameObject()->tag : "";
    }
  });
  EXPECT_EQ(t.Count("PlayerPickedUpWeapon"), 1);
  EXPECT_EQ(slot4, "Pistol");
  EXPECT_TRUE(underTheHand);
  EXPECT_FLOAT_EQ(scale, 1) << "back to its own size in the hand";
  EXPECT_EQ(inHand, "Pistol") << "a change to the new weapon starts at once";
}

TEST(WeaponPickUps, TheWeaponInHandTakesTheRoundsOfTheSameKindAndFullSlotsTakeNothing) {
  int spareBefore = 0, spareAfter = 0;
  bool rifleOnShowGone = false, marksmanOnShowStays = false;
  Trace t = RunGame("sandbox", 200, {}, [&](rf::World& w, long f) {
    PlayerBehaviour* p = PlayerBehaviour::GetInstance();
    if (!p) return;
    if (f == 40) {
      spareBefore = p->CurrentWeaponBehaviour()->BulletsAmount;
      Teleport({-24, 0, 5.6f});  // into the rifle on show, rifle in hand
    }
    if (f == 80) {
      spareAfter = p->CurrentWeaponBehaviour()->BulletsAmount;
      // Every slot taken (the same weapons twice over): the marksman rifle must stay.
      auto& slots = p->weaponSettings.AllWeapons;
      for (size_t i = 3; i < slots.size(); ++i) slots[i] = slots[i % 3];
      Teleport({-24, 0, 9.6f});
    }
    if (f == 190) {
      int rifles = 0, marksman = 0;
      for (auto* pick : w.FindComponents<WeaponPickUpAdditional>()) {
        if (pick->gameObject()->GetComponentInParent<PlayerBehaviour>()) continue;
        rifles += pick->gameObject()->tag == "Rifle";
        marksman += pick->gameObject()->tag == "MarksmanRifle";
      }
      rifleOnShowGone = rifles == 0;
      marksmanOnShowStays = marksman == 1;
    }
  });
  EXPECT_EQ(spareAfter - spareBefore, 60) << "its magazine of 30 and 30 spare";
  EXPECT_TRUE(rifleOnShowGone);
  EXPECT_TRUE(marksmanOnShowStays);
  EXPECT_EQ(t.Count("PlayerPickedUpWeapon"), 0);
}

// A soldier 15 m ahead with its back turned, under the crosshair: auto-fire shoots only when it
// is switched on, and stops once the soldier is dead.
TEST(AutoFire, ShootsOnlyAtALivingSoldierUnderTheCrosshairAndOnlyWhenSwitchedOn) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    rf::Handle<EnemyBehaviour> soldier;
    long killedAt = -1;
    std::vector<long> fireFrames;
    Trace t = RunGame("sandbox", 200, {}, [&](rf::World& w, long f) {
      PlayerBehaviour* p = PlayerBehaviour::GetInstance();
      if (!p) return;
      if (f == 2)
        if (auto* a = p->GetComponent<PlayerAutoshoot>()) {
          a->useSavedData = false;
          a->isEnabled = on;
        }
      if (f == 5) {
        std::string error;
        rf::TemplateRef s = rf::LoadTemplate("assets/templates/soldier.json", error);
        ASSERT_TRUE(s) << error;
        soldier = s.Instantiate(w, {0.4f, 0, 15}, rf::math::FromEuler({0, 0, 0}))->GetComponent<EnemyBehaviour>();
      }
      if (soldier && !soldier->IsAlive() && killedAt < 0) killedAt = f;
    });
    for (auto& r : t.records)
      if (r.value("event", "") == "PlayerFire") fireFrames.push_back(r["frame"]);
    if (!on) {
      EXPECT_TRUE(fireFrames.empty());
      continue;
    }
    ASSERT_FALSE(fireFrames.empty());
    ASSERT_GT(killedAt, 0) << "the rifle brought the soldier down";
    EXPECT_LE(fireFrames.back(), killedAt + 1) << "no shots at a dead soldier";
  }
}

}  // namespace
}  // namespace rimfire
