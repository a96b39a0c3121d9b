// The main menu end to end, headless from build index 0: the title, settings, the weapon and
// location screens and the loading screen, driven by scripted clicks as a player would.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/object.h"
#include "engine/scene/scene_manager.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "game/ui/menu/menu_screens.h"
#include "tests/sandbox/game_run.h"

namespace rimfire::test {
namespace {

json At(float x, float y) { return json::array({x / 1920, y / 1080}); }
// Where the menu's buttons sit on the 1920 x 1080 canvas (tools/make_menu_scene.py).
const json kTitlePlay = At(386, 560), kTitleSettings = At(386, 410);
const json kNext = At(1610, 135), kBack = At(250, 125);
const json kWeaponNext = At(1440, 580), kLocationNext = At(1520, 590);
const json kAutoFire = At(560, 540 + 150);  // the first row of the settings

bool Visible(rf::World& w, const char* screen) {
  rf::GameObject* o = w.FindByName(screen);
  return o && o->activeInHierarchy();
}

struct PrefsDir {
  fs::path dir = fs::temp_directory_path() / ("rimfire_menu_prefs_" + std::to_string(::getpid()));
  PrefsDir() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~PrefsDir() { fs::remove_all(dir); }
  std::vector<std::string> Args() const { return {"--prefs", dir.string()}; }
  json Read() const {
    std::ifstream in(dir / "prefs.json");
    return in ? json::parse(in, nullptr, false) : json();
  }
};

// Title Play waits for the entrance pop (0.3 s); the other screens take clicks at once.
TEST(Menu, PistolAndTownStartTheTownWithThePistolInHand) {
  std::string tagInHand;
  int framesInTown = 0;
  Trace t = RunGame("menu", 100000,
                    {Click(40, kTitlePlay), Click(50, kWeaponNext), Click(60, kNext), Click(70, kLocationNext), Click(80, kNext)},
                    [&](rf::World&, long) {
                      if (rf::SceneManager::Current()->activeScene().name == "town") ++framesInTown;
                      if (PlayerBehaviour* p = PlayerBehaviour::GetInstance())
                        if (PlayerWeapon* w = p->CurrentWeaponBehaviour()) tagInHand = w->gameObject()->tag;
                    },
                    // The change from the starting weapon plays its animation: a second is plenty.
                    [&](rf::World&) { return framesInTown > 60; });
  EXPECT_EQ(t.Count("RequestMenuWeapon"), 1);
  EXPECT_EQ(t.Count("RequestMenuLocation"), 1);
  EXPECT_EQ(t.Count("RequestMenuDownloading"), 1);
  EXPECT_EQ(t.Count("MenuClickSound"), 5);
  EXPECT_EQ(tagInHand, "Pistol");
}

TEST(Menu, BackButtonsReturnOneScreen) {
  struct Case {
    const char* what;
    json script;
    const char* shown;
  };
  const Case cases[] = {
      {"settings back: the title", {Click(40, kTitleSettings), Click(50, kBack)}, "Menu"},
      {"weapon back: the title", {Click(40, kTitlePlay), Click(50, kBack)}, "Menu"},
      {"location back: the weapons", {Click(40, kTitlePlay), Click(50, kNext), Click(60, kBack)}, "MenuWeaponChoose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> visible;
    RunGame("menu", 90, c.script, [&](rf::World& w, long f) {
      if (f != 85) return;
      for (const char* s : {"Menu", "Settings", "MenuWeaponChoose", "LocationChoose", "MenuDownloading"})
        if (Visible(w, s)) visible.push_back(s);
    });
    EXPECT_EQ(visible, std::vector<std::string>{c.shown});
  }
}

TEST(Menu, SettingsChangesSurviveARestart) {
  PrefsDir prefs;
  // A fresh install: auto-fire off; the click on it turns it on and stores it at once.
  RunGame("menu", 70, {Click(40, kTitleSettings), Click(55, kAutoFire)}, {}, {}, prefs.Args());
  json stored = prefs.Read();
  ASSERT_TRUE(stored.contains("AutoShot")) << stored.dump();
  EXPECT_EQ(stored["AutoShot"]["value"], 1);
  // The next start reads it back onto the toggle.
  bool isOn = false;
  RunGame("menu", 70, {Click(40, kTitleSettings)}, [&](rf::World& w, long f) {
    if (f != 65) return;
    if (auto* s = w.FindComponent<Settings>()) isOn = s->autoShootToggle.Get() && s->autoShootToggle.Get()->isOn;
  }, {}, prefs.Args());
  EXPECT_TRUE(isOn);
}

TEST(Menu, AReboundKeyActsInTheLevel) {
  PrefsDir prefs;
  std::ofstream(prefs.dir / "prefs.json") << R"({"Key.Jump": {"type": "string", "value": "J"}})";
  Trace t = RunGame("sandbox", 60, {Tap(30, "J"), Tap(45, "Space")}, {}, {}, prefs.Args());
  EXPECT_EQ(t.Count("JumpRequested"), 1);
  EXPECT_EQ(t.Frame("JumpRequested"), 30);
}

}  // namespace
}  // namespace rimfire::test

namespace rimfire::test {
namespace {

// A key button of the settings takes the next key pressed and stores it for the level.
TEST(Menu, TheSettingsKeyButtonTakesTheNextKey) {
  PrefsDir prefs;
  const json kJumpKey = At(960 + 520 + 320 - 120, 540 + 150 - 50);  // the second key row
  RunGame("menu", 80, {Click(40, kTitleSettings), Click(55, kJumpKey), Tap(65, "J")}, {}, {}, prefs.Args());
  json stored = prefs.Read();
  ASSERT_TRUE(stored.contains("Key.Jump")) << stored.dump();
  EXPECT_EQ(stored["Key.Jump"]["value"], "J");
}

}  // namespace
}  // namespace rimfire::test

namespace rimfire::test {
namespace {

// The gamepad walks the screens (A presses the focused button, B goes back); a finger does what
// the mouse does.
TEST(Menu, PadAndTouchWorkTheScreens) {
  struct Case {
    const char* what;
    json script;
    std::vector<std::string> extra;
  };
  auto pad = [](int frame, const char* button) {
    return json::array({{{"frame", frame}, {"pad_button", button}, {"down", true}},
                        {{"frame", frame + 1}, {"pad_button", button}, {"down", false}}});
  };
  const Case cases[] = {
      {"pad: A on Play, B back", {pad(40, "a"), pad(50, "b")}, {}},
      {"touch: Play, Back", {Click(40, kTitlePlay), Click(50, kBack)}, {"--touch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Trace t = RunGame("menu", 70, c.script, {}, {}, c.extra);
    EXPECT_EQ(t.Count("RequestMenuWeapon"), 1);
    EXPECT_EQ(t.Count("RequestMenu"), 1);
  }
}

// --offline shows the menu's notice within about a second; a working network leaves it hidden.
TEST(Menu, OfflineNoticeForcedFromTheCommandLine) {
  bool shown = false;
  RunGame("menu", 90, {}, [&](rf::World& w, long) {
    rf::GameObject* n = w.FindByName("Offline Notice");
    shown = shown || (n && n->activeInHierarchy());
  }, {}, {"--offline"});
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace rimfire::test
