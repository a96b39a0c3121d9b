// End-to-end runs of the game flow around scene loads: replaying a level started from a file,
// loads that fail (the reason on screen, the match handed back), the loading bar following the
// load, and the home screen's Play after a failed load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/text.h"
#include "game/core/game_manager.h"
#include "game/core/scene_loading.h"
#include "game/sandbox/play_button.h"
#include "tests/sandbox/game_run.h"

namespace rimfire {
namespace {
using namespace rimfire::test;

// The pause panel's Replay at 1280 x 720 (80 reference units below the centre, scaled by 2/3).
const json kPauseReplay = json::array({0.5, 0.5 - 80 * (2.0 / 3.0) / 720.0});

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A copy of a shipped scene in a folder of its own (asset paths inside are from the root).
struct SceneCopy {
  fs::path dir, file;
  SceneCopy(const char* source, const std::string& name, const std::string& from = "", const std::string& to = "") {
    dir = fs::temp_directory_path() / ("rimfire_flow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    file = dir / name;
    std::string text = ReadFile(source);
    if (!from.empty()) {
      size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    std::ofstream(file) << text;
  }
  ~SceneCopy() { fs::remove_all(dir); }
};

std::string NoticeText(rf::World& w) {
  rf::GameObject* o = Hud(w, "Load Error");
  return o ? o->GetComponent<rf::Text>()->text : "";
}

TEST(GameFlow, ReplayOfALevelStartedFromAFileLoadsThatFileAgain) {
  SceneCopy level("assets/scenes/sandbox.json", "my_level.json");
  const GameManager* first = nullptr;
  const GameManager* last = nullptr;
  Trace t = RunGame(level.file.string(), 100000, {Tap(20, "Escape"), Click(40, kPauseReplay)},
                    [&](rf::World& w, long f) {
                      last = w.FindComponent<GameManager>();
                      if (f == 30) first = last;
                    },
                    [&](rf::World&) { return first && last && last != first; });
  std::vector<std::pair<std::string, int>> loaded;
  for (auto& r : t.records)
    if (r.contains("sceneLoaded")) loaded.push_back({r["sceneLoaded"], r["buildIndex"]});
  EXPECT_EQ(loaded, (std::vector<std::pair<std::string, int>>{{"my_level", -1}, {"my_level", -1}}));
  EXPECT_EQ(t.Count("SceneLoaded"), 2);
  EXPECT_FALSE(GameManager::IsGamePaused);
}

TEST(GameFlow, AFailedReplayShowsWhyAndGivesThePlayBack) {
  // The level's file breaks while it is played; Replay then cannot load it.
  SceneCopy level("assets/scenes/sandbox.json", "broken_later.json");
  struct Sample {
    bool loading = false, health = false, paused = true, locked = false;
    float timeScale = 0;
    std::string notice;
  };
  std::vector<Sample> s(1);
  long failedAt = -1;
  Trace t = RunGame(level.file.string(), 100000, {Tap(20, "Escape"), Click(40, kPauseReplay), Tap(400, "Escape")},
                    [&](rf::World& w, long f) {
                      if (f == 30) std::ofstream(level.file) << "{\"objects\": [";
                      s.resize(f + 1);
                      s[f] = {Shown(w, "Downloading"), Shown(w, "Health"), GameManager::IsGamePaused,
                              rf::Input().cursorLocked(), w.time().timeScale, NoticeText(w)};
                      if (failedAt < 0 && !s[f].notice.empty()) failedAt = f;
                    },
                    [&](rf::World&) { return failedAt > 0 && s.size() > 402; });
  ASSERT_GT(failedAt, 42);
  EXPECT_TRUE(s[43].loading);
  // The reason is on screen, naming the file; the match runs again with the HUD up.
  EXPECT_NE(s[failedAt].notice.find("broken_later.json"), std::string::npos) << s[failedAt].notice;
  const Sample& after = s[failedAt + 1];
  EXPECT_FALSE(after.loading);
  EXPECT_TRUE(after.health);
  EXPECT_FALSE(after.paused);
  EXPECT_TRUE(after.locked);
  EXPECT_EQ(after.timeScale, 1);
  // Input works again: Escape at 400 pauses.
  EXPECT_EQ(t.Count("GamePaused"), 2);
  EXPECT_TRUE(s[401].paused);
  int loads = 0;
  for (auto& r : t.records) loads += r.contains("sceneLoaded");
  EXPECT_EQ(loads, 1);
}

TEST(GameFlow, TheLoadingBarFollowsTheLoad) {
  // Replay from the pause panel: the bar reads 0% through the 0.1 s wait before the load
  // starts, then climbs with the load and never runs ahead of the load's own progress (0.9,
  // where the load waits to be let in, reads as full).
  struct Sample {
    bool loading = false;
    int percent = -1, loadPercent = 0;
    const GameManager* manager = nullptr;
  };
  std::vector<Sample> s(1);
  Trace t = RunGame("sandbox", 100000, {Tap(20, "Escape"), Click(40, kPauseReplay)},
                    [&](rf::World& w, long f) {
                      s.resize(f + 1);
                      Sample& x = s[f];
                      x.loading = Shown(w, "Downloading");
                      if (rf::GameObject* label = Hud(w, "Downloading/Bar/Label Holder/Percent"))
                        x.percent = std::stoi(label->GetComponent<rf::Text>()->text);
                      x.loadPercent = int(std::min(PendingLoadProgress().value_or(0.0f) / 0.9f, 1.0f) * 100);
                      x.manager = w.FindComponent<GameManager>();
                    },
                    [&](rf::World&) { return s.size() > 43 && s.back().manager != s[30].manager; });
  ASSERT_TRUE(s[42].loading);
  for (long f = 42; f < 48; ++f) EXPECT_EQ(s[f].percent, 0) << f;
  int before = 0;
  for (long f = 42; f < long(s.size()) && s[f].loading; ++f) {
    EXPECT_LE(s[f].percent, s[f].loadPercent) << f;
    EXPECT_GE(s[f].percent, before) << f;
    before = s[f].percent;
  }
}

TEST(HomeScene, PlayRecoversAfterAFailedLoad) {
  // A home screen whose Play names a level the list does not have.
  SceneCopy home("assets/scenes/home.json", "home_bad_play.json", "\"buildIndex\": 1", "\"buildIndex\": 99");
  std::vector<std::string> label(1), notice(1);
  std::vector<bool> loading(1);
  const json kPlay = json::array({408.0 / 1920, 480.0 / 1080});
  Trace t = RunGame(home.file.string(), 80, {Click(10, kPlay), Click(40, kPlay)}, [&](rf::World& w, long f) {
    label.resize(f + 1);
    notice.resize(f + 1);
    loading.resize(f + 1);
    rf::GameObject* canvas = w.FindByName("Title Canvas");
    if (!canvas) return;
    label[f] = canvas->Find("Play/Label")->GetComponent<rf::Text>()->text;
    notice[f] = canvas->Find("Load Error")->GetComponent<rf::Text>()->text;
    if (auto* play = w.FindComponent<PlayButton>()) loading[f] = play->loading();
  });
  // The click lands at frame 12; the refusal comes at the next frame boundary.
  EXPECT_EQ(label[12], "LOADING");
  EXPECT_EQ(label[14], "PLAY");
  EXPECT_FALSE(loading[14]);  // the button takes the next press
  EXPECT_NE(notice[14].find("99"), std::string::npos) << notice[14];
  EXPECT_EQ(label[42], "LOADING");
  EXPECT_EQ(label[79], "PLAY");
  EXPECT_FALSE(loading[79]);
  int loads = 0;
  for (auto& r : t.records) loads += r.contains("sceneLoaded");
  EXPECT_EQ(loads, 1);
}

// ---------------------------------------------------------------- gamepad on the menus

json Pad(int frame, const char* button) {
  return json::array({{{"frame", frame}, {"pad_button", button}, {"down", true}},
                      {{"frame", frame + 1}, {"pad_button", button}, {"down", false}}});
}

TEST(HomeScene, PadAPressesPlay) {
  Trace t = RunGame("home", 100000, {Pad(10, "a")}, [](rf::World&, long) {},
                    [](rf::World&) { return rf::SceneManager::Current()->activeScene().buildIndex == 1; });
  std::vector<int> loaded;
  for (auto& r : t.records)
    if (r.contains("sceneLoaded")) loaded.push_back(r["buildIndex"]);
  EXPECT_EQ(loaded, (std::vector<int>{BuildIndexOf("home"), 1}));
}

TEST(GameFlow, PadDrivesThePausePanel) {
  struct Case {
    const char* name;
    json script;
    const char* expected;  // the request the panel raises
    long at;
  };
  // Start pauses at 20; the focus starts on Resume.
  const Case cases[] = {
      {"B backs out of the pause panel", {Pad(20, "start"), Pad(30, "b")}, "GameResumeRequested", 30},
      {"A on Resume", {Pad(20, "start"), Pad(30, "a")}, "GameResumeRequested", 30},
      {"down, A on Replay", {Pad(20, "start"), Pad(30, "dpad_down"), Pad(40, "a")}, "GameReplayRequested", 40},
      {"stick down twice, A on Home",
       {Pad(20, "start"), json{{"frame", 30}, {"pad_stick", "left"}, {"value", {0, -1}}},
        json{{"frame", 31}, {"pad_stick", "left"}, {"value", {0, 0}}},
        json{{"frame", 33}, {"pad_stick", "left"}, {"value", {0, -1}}},
        json{{"frame", 34}, {"pad_stick", "left"}, {"value", {0, 0}}}, Pad(40, "a")},
       "GameLoadHomeSceneRequested", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trace t = RunGame("sandbox", 45, c.script, [](rf::World&, long) {});
    EXPECT_EQ(t.Frame("GamePaused"), 20);
    EXPECT_EQ(t.Frame(c.expected), c.at);
    EXPECT_EQ(t.Count("GameResumeRequested") + t.Count("GameReplayRequested") + t.Count("GameLoadHomeSceneRequested"), 1);
    // A and B also hold Space and C: the press that works the panel neither jumps nor crouches.
    EXPECT_EQ(t.Count("JumpRequested"), 0);
    EXPECT_EQ(t.Count("CrouchRequested"), 0);
  }
}

TEST(GameFlow, PadDrivesTheFinishPanel) {
  // Backing into the turret's zone kills the player well before frame 540 (see the sandbox
  // tests); on the finish panel, down moves from Replay to Home and A presses it.
  json pad = json::array();
  for (auto& e : Pad(540, "dpad_down")) pad.push_back(e);
  for (auto& e : Pad(550, "a")) pad.push_back(e);
  Trace t = RunGame("sandbox", 555, {Key(5, "S", true), Pad(530, "b"), pad}, [](rf::World&, long) {});
  ASSERT_GT(t.Frame("GameFinished"), 0);
  EXPECT_LT(t.Frame("GameFinished"), 530);
  EXPECT_EQ(t.Count("GameResumeRequested"), 0);  // B: the finish panel has no back action
  EXPECT_EQ(t.Count("GameReplayRequested"), 0);
  EXPECT_EQ(t.Frame("GameLoadHomeSceneRequested"), 550);
}

}  // namespace
}  // namespace rimfire
