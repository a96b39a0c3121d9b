// End-to-end runs of the sandbox level: the real scene files, headless at 1/60 s, driven by
// scripted keyboard and mouse input through the app, checked through the trace and a probe
// that samples the world every frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/boot.h"
#include "game/core/game_manager.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "game/projectiles/bullet.h"
#include "game/sandbox/training_turret.h"
#include "game/ui/hud/combat_hud.h"
#include "tests/sandbox/game_run.h"

namespace rimfire {
namespace {
using namespace rimfire::test;

// Screen points (0..1 from the bottom left) of the panel buttons at 1280 x 720: the canvas is
// laid out for 1920 x 1080 and scaled by 2/3, and the buttons sit on the vertical centre line.
json ButtonAt(float referenceY) { return json::array({0.5, 0.5 + referenceY * (2.0 / 3.0) / 720.0}); }
const json kResume = ButtonAt(60), kPauseReplay = ButtonAt(-80), kPauseHome = ButtonAt(-220);
const json kFinishReplay = ButtonAt(-20);

// Backing away from the start leads into the turret's zone (centred 18 m behind the start) and
// up against the sandbag firing line at its far side, with the turret straight behind; this
// run is long enough for the turret to kill the player there.
constexpr int kDeathRunFrames = 560;

// ---------------------------------------------------------------- pause and resume

TEST(SandboxLevel, EscapePausesAndTheResumeButtonResumes) {
  struct Sample {
    float timeScale;
    bool pause, health, crosshair;
  };
  std::vector<Sample> s(1);
  Trace t = RunGame("sandbox", 100, {Tap(20, "Escape"), Tap(30, "Escape"), Tap(40, "Escape"), Click(60, kResume)},
                    [&](rf::World& w, long f) {
    s.resize(f + 1);
    s[f] = {w.time().timeScale, Shown(w, "Pause"), Shown(w, "Health"), Shown(w, "Crosshair")};
  });
  // Frame 20 presses Escape: paused in that frame with the pause panel up; the HUD panels
  // finish hiding in the next frame.
  EXPECT_EQ(s[19].timeScale, 1);
  EXPECT_FALSE(s[19].pause);
  EXPECT_TRUE(s[19].health && s[19].crosshair);
  EXPECT_EQ(s[20].timeScale, 0);
  EXPECT_TRUE(s[20].pause);
  EXPECT_FALSE(s[21].health || s[21].crosshair);
  // Escape again at 30 resumes; at 40 it pauses once more, and the click on Resume (down at
  // 61, up at 62) resumes.
  EXPECT_EQ(s[30].timeScale, 1);
  EXPECT_TRUE(s[31].health && s[31].crosshair);
  EXPECT_FALSE(s[31].pause);
  for (long f : {41, 61}) {
    EXPECT_EQ(s[f].timeScale, 0) << f;
    EXPECT_TRUE(s[f].pause) << f;
  }
  EXPECT_EQ(t.Count("GamePaused"), 2);
  EXPECT_EQ(t.Count("GameResumeRequested"), 2);
  EXPECT_EQ(t.Frame("GameResumed", true), 62);
  EXPECT_EQ(s[62].timeScale, 1);
  EXPECT_TRUE(s[62].health && s[62].crosshair);
  EXPECT_FALSE(s[63].pause);
  EXPECT_FALSE(GameManager::IsGamePaused);
}

TEST(SandboxLevel, FocusLossAndThePadStartButtonPauseAndStartResumes) {
  struct Case {
    const char* name;
    json pause;
  };
  const Case cases[] = {
      {"focus lost", json::array({{{"frame", 20}, {"focus", false}}, {{"frame", 25}, {"focus", true}}})},
      {"pad start", json::array({{{"frame", 20}, {"pad_button", "start"}, {"down", true}},
                                 {{"frame", 21}, {"pad_button", "start"}, {"down", false}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> paused(1);
    json resume = json::array({{{"frame", 40}, {"pad_button", "start"}, {"down", true}},
                               {{"frame", 41}, {"pad_button", "start"}, {"down", false}}});
    Trace t = RunGame("sandbox", 50, {c.pause, resume}, [&](rf::World& w, long f) {
      paused.resize(f + 1);
      paused[f] = Shown(w, "Pause") && w.time().timeScale == 0;
    });
    EXPECT_FALSE(paused[19]);
    EXPECT_TRUE(paused[20]);
    EXPECT_TRUE(paused[39]);  // coming back to the window leaves the pause panel up
    EXPECT_EQ(t.Frame("GameResumed"), 40);
    EXPECT_FALSE(paused[41]);
  }
}

// ---------------------------------------------------------------- death in the turret zone

TEST(SandboxLevel, TheTurretKillsAPlayerInItsZoneAndThePauseKeyIsIgnoredAfterwards) {
  struct Sample {
    float hp = 100, fill = 1;
    bool finish = false, pause = false;
  };
  std::vector<Sample> s(1);
  Trace t = RunGame("sandbox", kDeathRunFrames,
                    {Key(5, "S", true), Tap(kDeathRunFrames - 20, "Escape")},
                    [&](rf::World& w, long f) {
                      s.resize(f + 1);
                      Sample& x = s[f];
                      if (PlayerBehaviour* p = PlayerBehaviour::GetInstance()) x.hp = p->hp;
                      if (rf::GameObject* fill = Hud(w, "Health/Back/Fill"))
                        x.fill = fill->GetComponent<rf::Image>()->fillAmount;
                      x.finish = Shown(w, "Finish");
                      x.pause = Shown(w, "Pause");
                    });
  long died = t.Frame("PlayerDied");
  ASSERT_GT(died, 0) << "the player survived the turret";
  // Ten hits of 10 take the player from 100 to 0: every one announced before the death.
  EXPECT_EQ(t.Count("PlayerBulletHit"), 10);
  EXPECT_EQ(t.Count("PlayerChangedHP"), 10);
  EXPECT_EQ(t.Count("PlayerDied"), 1);
  std::vector<std::string> e = t.Events();
  auto at = [&](const std::string& name, bool last) {
    auto it = last ? std::find(e.rbegin(), e.rend(), name).base() - 1 : std::find(e.begin(), e.end(), name);
    return it - e.begin();
  };
  EXPECT_LT(at("PlayerChangedHP", true), at("PlayerDied", false));
  EXPECT_EQ(at("GameFinished", false), at("PlayerDied", false) + 1);
  EXPECT_EQ(t.Frame("GameFinished"), died);
  // The health bar follows each hit.
  long firstHit = t.Frame("PlayerChangedHP");
  EXPECT_FLOAT_EQ(s[firstHit].hp, 90);
  EXPECT_FLOAT_EQ(s[firstHit].fill, 0.9f);
  // Death shows the finish panel; the Escape press after it asks for a pause that never comes.
  EXPECT_TRUE(s.back().finish);
  EXPECT_FALSE(s.back().pause);
  EXPECT_GT(t.Frame("GamePauseRequested"), died);
  EXPECT_EQ(t.Count("GamePaused"), 0);
  EXPECT_TRUE(GameManager::IsGameFinished);
  EXPECT_FALSE(GameManager::IsGamePaused);
}

TEST(SandboxLevel, TheTurretStopsFiringOnceThePlayerIsBehindTheCoverBlock) {
  // Sidestep 3.5 m to the right, then back up into the zone until the 2 m block at its east
  // side stops the player: the turret shoots during the approach and stops behind the block.
  constexpr int kFrames = 480, kHidden = 120;
  std::vector<bool> firing, inZone;
  std::vector<float> hp;
  RunGame("sandbox", kFrames, {Key(5, "D", true), Key(47, "D", false), Key(50, "S", true)}, [&](rf::World& w, long) {
    auto* turret = w.FindComponent<TrainingTurret>();
    PlayerBehaviour* p = PlayerBehaviour::GetInstance();
    if (!turret || !p) return;
    firing.push_back(turret->firing());
    inZone.push_back(turret->PlayerInZone(p->transform().position()));
    hp.push_back(p->hp);
  });
  ASSERT_GT(firing.size(), size_t(kHidden));
  size_t hiddenFrom = firing.size() - kHidden;
  EXPECT_NE(std::find(firing.begin(), firing.begin() + hiddenFrom, true), firing.begin() + hiddenFrom);
  EXPECT_EQ(std::find(firing.begin() + hiddenFrom, firing.end(), true), firing.end());
  EXPECT_TRUE(std::all_of(inZone.begin() + hiddenFrom, inZone.end(), [](bool b) { return b; }));
  EXPECT_GT(hp.back(), 0);
  EXPECT_EQ(hp.back(), hp[hiddenFrom]);
}

TEST(SandboxLevel, HitMarkersPointAtTheTurret) {
  // The player backs (or sidesteps) into the zone with the turret behind or on its right; the
  // marker, drawn pointing up, turns to point down or right (a rotation of -90 degrees).
  json turnRight = json::array();
  for (int f = 3; f < 10; ++f) turnRight.push_back({{"frame", f}, {"mouse_move", {30, 0}}});  // 12 degrees each
  turnRight.push_back({{"frame", 10}, {"mouse_move", {15, 0}}});
  struct Case {
    const char* name;
    json script;
    float markerZ;  // euler z in 0..360
  };
  const Case cases[] = {{"behind", {Key(5, "S", true)}, 180},
                        {"on the right", {turnRight, Key(12, "D", true)}, 270}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float z = -1;
    RunGame("sandbox", 300, c.script, [&](rf::World& w, long) {
      rf::GameObject* markers = Hud(w, "Hit Markers");
      if (z < 0 && markers && !markers->children().empty())
        z = markers->children().front()->transform().eulerAngles().z;
    });
    EXPECT_NEAR(z, c.markerZ, 3);
  }
}

// ---------------------------------------------------------------- leaving the level

TEST(SandboxLevel, ReplayAndHomeLeaveThroughTheLoadingPanel) {
  struct Case {
    const char* name;
    json button;
    const char* announcement;
    int buildIndex;
  };
  for (const Case& c : {Case{"replay", kPauseReplay, "GameReplay", 1}, Case{"home", kPauseHome, "GameLoadHomeScene", 0}}) {
    SCOPED_TRACE(c.name);
    struct Sample {
      bool pause = false, loading = false;
      std::string percent;
      const GameManager* manager = nullptr;
      float timeScale = 1;
    };
    std::vector<Sample> s(1);
    auto replaced = [&](rf::World&) {
      return s.size() > 43 && rf::SceneManager::Current()->activeScene().buildIndex == c.buildIndex &&
             s.back().manager != s[30].manager;
    };
    Trace t = RunGame("sandbox", 100000, {Tap(20, "Escape"), Click(40, c.button)}, [&](rf::World& w, long f) {
      s.resize(f + 1);
      Sample& x = s[f];
      x.pause = Shown(w, "Pause");
      x.loading = Shown(w, "Downloading");
      if (rf::GameObject* label = Hud(w, "Downloading/Bar/Label Holder/Percent"))
        x.percent = label->GetComponent<rf::Text>()->text;
      x.manager = w.FindComponent<GameManager>();
      x.timeScale = w.time().timeScale;
    }, replaced);
    // The click lands at frame 42: time runs again, the loading bar comes up at 0% and the
    // pause panel is gone by the next frame.
    long left = t.Frame(c.announcement);
    ASSERT_EQ(left, 42);
    EXPECT_EQ(t.Frame("SceneUnload"), 42);
    EXPECT_EQ(s[42].timeScale, 1);
    EXPECT_TRUE(s[42].loading);
    EXPECT_FALSE(s[43].pause);
    EXPECT_EQ(s[42].percent, "0%");
    // The load replaces the scene some frames later and reports it.
    long loaded = -1;
    for (auto& r : t.records)
      if (r.contains("sceneLoaded") && r["frame"].get<long>() > left) loaded = r["frame"];
    ASSERT_GT(loaded, left);
    EXPECT_GT(t.Frame("SceneLoaded", true), left);
    ASSERT_LT(size_t(loaded + 1), s.size());
    EXPECT_EQ(s.back().timeScale, 1);
    if (c.buildIndex == 1) {
      // A fresh level with a new manager that starts running, although the old one was paused.
      EXPECT_NE(s.back().manager, nullptr);
      EXPECT_NE(s.back().manager, s[30].manager);
      EXPECT_FALSE(GameManager::IsGamePaused);
      EXPECT_FALSE(GameManager::IsGameFinished);
      EXPECT_FALSE(s.back().loading);
    } else {
      EXPECT_EQ(s.back().manager, nullptr);
    }
    EXPECT_EQ(rf::SceneManager::Current(), nullptr);  // gone with the app
  }
}

TEST(HomeScene, PlayLoadsTheSandbox) {
  // The Play button sits left of centre: 106..666 x 416..544 in reference units.
  Trace t = RunGame("home", 100000, {Click(10, json::array({408.0 / 1920, 480.0 / 1080}))}, [](rf::World&, long) {},
                    [](rf::World&) { return rf::SceneManager::Current()->activeScene().buildIndex == 1; });
  std::vector<int> loaded;
  for (auto& r : t.records)
    if (r.contains("sceneLoaded")) loaded.push_back(r["buildIndex"]);
  EXPECT_EQ(loaded, (std::vector<int>{BuildIndexOf("home"), 1}));
  EXPECT_EQ(t.Count("SceneLoaded"), 2);
}

// ---------------------------------------------------------------- ammunition text

TEST(SandboxLevel, AmmoTextShowsSpareRoundsThenTheMagazine) {
  std::vector<std::string> text(1);
  int mag = 0, spare = 0;
  Trace t = RunGame("sandbox", 260,
                    {{{"frame", 80}, {"mouse_button", "left"}, {"down", true}},
                     {{"frame", 118}, {"mouse_button", "left"}, {"down", false}}, Tap(140, "R")},
                    [&](rf::World& w, long f) {
                      text.resize(f + 1);
                      if (rf::GameObject* count = Hud(w, "Ammo/Count")) text[f] = count->GetComponent<rf::Text>()->text;
                      if (f == 1)
                        if (PlayerWeapon* gun = PlayerBehaviour::GetInstance()->CurrentWeaponBehaviour()) {
                          mag = gun->BulletsInMag;
                          spare = gun->BulletsAmount;
                        }
                    });
  int shots = t.Count("PlayerFire");
  ASSERT_GT(shots, 1);
  ASSERT_GT(mag, shots);
  long lastShot = t.Frame("PlayerFire", true), reloaded = t.Frame("PlayerReloaded");
  EXPECT_EQ(text[lastShot], std::to_string(spare) + "/" + std::to_string(mag - shots));
  ASSERT_GT(reloaded, lastShot);
  int moved = std::min(shots, spare);
  EXPECT_EQ(text[reloaded], std::to_string(spare - moved) + "/" + std::to_string(mag - shots + moved));
  EXPECT_EQ(text.back(), text[reloaded]);
}

// ---------------------------------------------------------------- crosshair

// The aim point on screen: the HUD crosshair, or, looking through a scope (which hides the
// crosshair), the reticle the scoped weapon carries.
TEST(SandboxLevel, CrosshairFollowsWeaponAimAndRunning) {
  struct Case {
    const char* name;
    json script;
    bool hideWhileRunning;
    int checkFrame;
    bool peaceful;
    bool reticle;
  };
  json aimRifle = {{{"frame", 90}, {"mouse_button", "right"}, {"down", true}},
                   {{"frame", 91}, {"mouse_button", "right"}, {"down", false}}};
  json aimPistol = {Tap(60, "2"), {{"frame", 130}, {"mouse_button", "right"}, {"down", true}},
                    {{"frame", 131}, {"mouse_button", "right"}, {"down", false}}};
  json run = {Key(20, "W", true), Key(20, "Left Shift", true)};
  const Case cases[] = {
      {"idle", json::array(), false, 60, true, false},
      {"rifle scope is first-person", aimRifle, false, 140, false, true},
      {"pistol aims over the shoulder", aimPistol, false, 180, true, false},
      {"running with the crosshair kept", run, false, 60, true, false},
      {"running with the crosshair hidden while running", run, true, 60, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool peaceful = false, enemy = true, reticle = !c.reticle;
    RunGame("sandbox", c.checkFrame, c.script, [&](rf::World& w, long f) {
      reticle = false;
      for (PlayerWeapon* weapon : w.FindComponents<PlayerWeapon>())
        if (rf::GameObject* r = weapon->ScopeSettings.Hands.Get()) reticle = reticle || r->activeInHierarchy();
      rf::GameObject* crosshair = Hud(w, "Crosshair");
      if (!crosshair) return;
      if (f == 1) crosshair->GetComponent<PlayerCrosshair>()->showCrosshairWhileRunning = !c.hideWhileRunning;
      peaceful = crosshair->Find("Peaceful")->GetComponent<rf::Image>()->enabled();
      enemy = crosshair->Find("Enemy")->GetComponent<rf::Image>()->enabled();
    });
    EXPECT_EQ(peaceful, c.peaceful);
    EXPECT_EQ(reticle, c.reticle);
    EXPECT_FALSE(enemy);  // nothing in the sandbox carries an opponent yet
  }
}

// ---------------------------------------------------------------- aim and view pitch

float Elevation(Vec3 d) { return float(std::asin(std::clamp(rf::math::Normalize(d).y, -1.0f, 1.0f)) * 180 / M_PI); }
float AngleBetween(Vec3 a, Vec3 b) {
  Vec3 u = rf::math::Normalize(a), v = rf::math::Normalize(b);
  return float(std::acos(std::clamp(u.x * v.x + u.y * v.y + u.z * v.z, -1.0f, 1.0f)) * 180 / M_PI);
}

// Looking up into the empty sky (the aim ray hits nothing) the shots climb with the view, and
// through a scope the weapon's reticle stays on the line of sight: the level points the body's
// look-at and the scope pose at the camera rig.
TEST(SandboxLevel, ShotsAndTheScopeReticleFollowTheViewPitch) {
  json lookUp = json::array();
  for (int f = 70; f < 90; ++f) lookUp.push_back({{"frame", f}, {"mouse_move", {0, 2}}});  // about 16 degrees
  json fire = {{{"frame", 130}, {"mouse_button", "left"}, {"down", true}},
               {{"frame", 131}, {"mouse_button", "left"}, {"down", false}}};
  json scope = {{{"frame", 60}, {"mouse_button", "right"}, {"down", true}},
                {{"frame", 61}, {"mouse_button", "right"}, {"down", false}}};
  auto view = [](rf::World& w) { return w.FindWithTag("MainCamera")->transform().forward(); };

  float viewPitch = 0, shotPitch = -90;
  bool shot = false;
  RunGame("sandbox", 140, {lookUp, fire}, [&](rf::World& w, long) {
    viewPitch = Elevation(view(w));
    for (PlayerBullet* b : w.FindComponents<PlayerBullet>())
      if (!shot) {
        shot = true;
        shotPitch = Elevation(b->transform().forward());
      }
  });
  EXPECT_GT(viewPitch, 12);
  ASSERT_TRUE(shot);
  EXPECT_NEAR(shotPitch, viewPitch, 3);

  float offAxis = 180;
  RunGame("sandbox", 140, {scope, lookUp}, [&](rf::World& w, long) {
    PlayerWeapon* gun = PlayerBehaviour::GetInstance()->CurrentWeaponBehaviour();
    rf::GameObject* reticle = gun ? gun->ScopeSettings.Hands.Get() : nullptr;
    rf::GameObject* lens = w.FindWithTag("MainCamera");
    if (reticle && reticle->activeInHierarchy())
      offAxis = AngleBetween(reticle->transform().position() - lens->transform().position(), view(w));
  });
  EXPECT_LT(offAxis, 1);
}

}  // namespace
}  // namespace rimfire
