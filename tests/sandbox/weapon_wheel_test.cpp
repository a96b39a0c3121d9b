// The weapon wheel at 1280 x 720 in the sandbox (rifle, pistol and marksman rifle in slots 1-3):
// held open on the desktop, toggled and tapped or held on a touch screen; and how its buttons
// fill from the player's slots.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/text.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "game/ui/hud/weapon_choose.h"
#include "tests/sandbox/game_run.h"

namespace rimfire {
namespace {
using namespace rimfire::test;

// Scripted runs of the sandbox drive the weapon wheel through a key and mouse or through taps,
// then judge it by what the game leaves behind. The helpers turn canvas units into the 0..1 screen
// points that the scripts use, and Payloads pulls one event's values out of the recorded trace.
// Frame numbers tie it together: each callback samples at a frame chosen to fall after the input
// it judges. The last test needs no run and checks the icon lookup directly.
constexpr float kScale = 2.0f / 3.0f;
// A slot button's screen point: slots sit 330 units from the centre, slot 1 at the top, clockwise.
json SlotAt(int slot) {
  // Starts at a quarter turn (straight up) and goes back an eighth of a turn per slot. Slot 3
  // gives an angle of 0, so its point is 0.5 + 220 / 1280 = 0.672 across and 0.5 up.
  float a = 1.5707963f - float(slot - 1) * 0.7853982f;
  return json::array({0.5 + 330 * std::cos(a) * kScale / 1280, 0.5 + 330 * std::sin(a) * kScale / 720});
}
const json kWheelButton = json::array({1 - 480 * kScale / 1280, 700 * kScale / 720});
const json kNowhere = json::array({0.5, 0.5});

json FingerTap(int frame, const json& at) { return json::array({Finger(frame, 0, at, "down"), Finger(frame + 1, 0, at, "up")}); }

// Keeps trace order, so the tests can compare whole sequences. An event recorded without a payload
// shows up as -99 and fails the comparison instead of vanishing.
std::vector<int> Payloads(const Trace& t, const std::string& event) {
  std::vector<int> out;
  for (auto& r : t.records)
    if (r.value("event", "") == event) out.push_back(r.value("payload", -99));
  return out;
}

// Payloads count slots from 0, so releasing over slot 2 sends 1, and releasing at the centre sends
// -1. The weapon in hand is read at frame 110, 50 frames after the first release and before the
// wheel opens again at 120.
TEST(WeaponWheel, DesktopReleaseTakesTheSlotUnderThePointerOrNothing) {
  std::string inHand;
  Trace t = RunGame("sandbox", 200,
                    {Key(40, "P", true), json{{"frame", 45}, {"mouse_at", SlotAt(2)}}, Key(60, "P", false),
                     Key(120, "P", true), json{{"frame", 125}, {"mouse_at", kNowhere}}, Key(130, "P", false)},
                    [&](rf::World&, long f) {
                      PlayerBehaviour* p = PlayerBehaviour::GetInstance();
                      PlayerWeapon* w = p ? p->CurrentWeaponBehaviour() : nullptr;
                      if (f == 110) inHand = w ? w->gameObject()->name : "";
                    });
  EXPECT_EQ(Payloads(t, "SwapWeaponRequested"), (std::vector<int>{1, -1}));
  EXPECT_EQ(inHand, "Pistol");
}

TEST(WeaponWheel, TouchTapSwapsHoldDropsAndTheWheelButtonCloses) {
  // Starts true so that the test fails if frame 320 is never reached.
  bool openAfterToggle = true;
  Trace t = RunGame("sandbox", 330,
                    {FingerTap(5, kNowhere),                                    // wake the touch layout
                     FingerTap(40, kWheelButton), FingerTap(60, SlotAt(2)),     // tap slot 2: swap
                     FingerTap(150, kWheelButton), Finger(170, 0, SlotAt(3), "down"), Finger(250, 0, SlotAt(3), "up"),
                     FingerTap(280, kWheelButton), FingerTap(300, kWheelButton)},  // open, then close
                    [&](rf::World& w, long f) {
                      if (f == 320) {
                        rf::GameObject* wheel = Hud(w, "Touch Controls/Panels/Weapon Wheel");
                        openAfterToggle = wheel && wheel->activeSelf();
                      }
                    });
  EXPECT_EQ(Payloads(t, "SwapWeaponRequested"), (std::vector<int>{1}));
  EXPECT_EQ(Payloads(t, "DropWeaponRequested"), (std::vector<int>{2})) << "one drop after a second's hold, nothing on release";
  // One request per tap on the wheel button, at frames 40, 150, 280 and 300, so the tap that
  // closes the wheel counts too.
  EXPECT_EQ(t.Count("WeaponChooseStartRequest"), 4);
  EXPECT_FALSE(openAfterToggle);
}

TEST(WeaponWheel, ButtonsShowEachSlotsIconAndTotalRounds) {
  std::vector<std::string> rounds(4);
  // The fillers are values the checks don't expect; -2 in particular can't pass for the -1 of an
  // empty slot.
  std::vector<int> ids(4, -2);
  std::vector<float> iconAlpha(4, -1);
  RunGame("sandbox", 60, {Key(40, "P", true)}, [&](rf::World& w, long f) {
    if (f != 50) return;
    auto* wheel = w.FindComponent<WeaponChooseDesktop>();
    // Leaves just this callback, not the test; the fillers then fail the checks below.
    ASSERT_NE(wheel, nullptr);
    for (int i = 0; i < 4; ++i) {
      WeaponChooseButton* b = wheel->buttons[size_t(i)].Get();
      ids[size_t(i)] = b->buttonID;
      rounds[size_t(i)] = b->textInfo->text;
      iconAlpha[size_t(i)] = b->imageWeapon->color.a;
    }
  });
  // The rifle: 30 in the magazine and 30 spare; the marksman rifle 5 and 20; slot 4 is empty.
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, -1}));
  EXPECT_EQ(rounds[0], "60");
  EXPECT_EQ(rounds[2], "25");
  EXPECT_EQ(rounds[3], "");
  EXPECT_EQ(iconAlpha, (std::vector<float>{1, 1, 1, 0}));
}

TEST(WeaponIconTable, TheFirstExactTagWinsAndAnUnknownTagHasNoIcon) {
  WeaponIcons icons{{{{"a.png"}, "Rifle"}, {{"b.png"}, "Rifle"}, {{"c.png"}, "Pistol"}}};
  ASSERT_NE(icons.GetIconByObjectTag("Rifle"), nullptr);
  EXPECT_EQ(icons.GetIconByObjectTag("Rifle")->texture, "a.png");
  EXPECT_EQ(icons.GetIconByObjectTag("rifle"), nullptr);
  EXPECT_EQ(icons.GetIconByObjectTag("Shotgun"), nullptr);
}

}  // namespace
}  // namespace rimfire
