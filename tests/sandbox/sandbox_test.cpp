// End-to-end runs of the sandbox level: the real scene files, headless at 1/60 s, driven by
// scripted keyboard and mouse input through the app, checked through the trace and a probe
// that samples the world every frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/boot.h"
#include "game/core/game_manager.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"

namespace rimfire {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Screen points (0..1 from the bottom left) of the panel buttons at 1280 x 720: the canvas is
// laid out for 1920 x 1080 and scaled by 2/3, and the buttons sit on the vertical centre line.
json ButtonAt(float referenceY) { return json::array({0.5, 0.5 + referenceY * (2.0 / 3.0) / 720.0}); }
const json kResume = ButtonAt(60), kPauseReplay = ButtonAt(-80), kPauseHome = ButtonAt(-220);
const json kFinishReplay = ButtonAt(-20);

/// Input script events.
json Key(int frame, const char* key, bool down) { return {{"frame", frame}, {"key", key}, {"down", down}}; }
json Tap(int frame, const char* key) { return json::array({Key(frame, key, true), Key(frame + 1, key, false)}); }
json Click(int frame, const json& at) {
  return json::array({{{"frame", frame}, {"mouse_at", at}},
                      {{"frame", frame + 1}, {"mouse_button", "left"}, {"down", true}},
                      {{"frame", frame + 2}, {"mouse_button", "left"}, {"down", false}}});
}

// Calls a function every frame, after the scene's own updates; survives scene loads.
class Probe : public rf::Component {
 public:
  std::function<void(rf::World&, long frame)> each;
  void LateUpdate() override {
    if (each) each(world(), long(rf::Time().frameCount));
  }
};

struct Trace {
  std::vector<json> records;
  /// Event names in the order they were raised.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (auto& r : records)
      if (r.contains("event")) out.push_back(r["event"]);
    return out;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (auto& e : Events()) n += e == name;
    return n;
  }
  /// Frame of the first (or last) raise of the event; -1 when it was never raised.
  long Frame(const std::string& name, bool last = false) const {
    long f = -1;
    for (auto& r : records)
      if (r.value("event", "") == name) {
        f = r["frame"];
        if (!last) break;
      }
    return f;
  }
};

/// Runs the game from `scene` for `frames` frames with the scripted input.
Trace RunGame(const std::string& scene, int frames, json script, std::function<void(rf::World&, long)> each) {
  fs::path dir = fs::temp_directory_path() / ("rimfire_sandbox_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  json events = json::array();
  for (auto& e : script) {
    if (e.is_array())
      for (auto& x : e) events.push_back(x);
    else
      events.push_back(e);
  }
  std::ofstream(dir / "input.json") << json{{"events", events}}.dump();
  auto parsed = rf::ParseArgs({"--headless", "--scene", scene, "--frames", std::to_string(frames), "--input",
                               (dir / "input.json").string(), "--trace", (dir / "trace.jsonl").string(),
                               "--prefs", dir.string()});
  EXPECT_TRUE(parsed.options);
  {
    rf::App app(*parsed.options);
    Boot(app);
    auto start = app.startScene;
    app.startScene = [start, each](rf::App& a) {
      if (!start(a)) return false;
      rf::GameObject* o = a.world().CreateObject("Probe");
      o->dontDestroyOnLoad = true;
      o->AddComponent<Probe>()->each = each;
      return true;
    };
    EXPECT_EQ(app.Run(), 0);
  }
  Trace t;
  std::ifstream in(dir / "trace.jsonl");
  for (std::string line; std::getline(in, line);) t.records.push_back(json::parse(line));
  fs::remove_all(dir);
  return t;
}

rf::GameObject* Hud(rf::World& w, const char* path) {
  rf::GameObject* canvas = w.FindByName("PlayerCanvas");
  return canvas ? canvas->Find(path) : nullptr;
}
bool Shown(rf::World& w, const char* path) {
  rf::GameObject* o = Hud(w, path);
  return o && o->activeSelf();
}

// ---------------------------------------------------------------- pause and resume

TEST(SandboxLevel, EscapePausesAndTheResumeButtonResumes) {
  struct Sample {
    float timeScale;
    bool pause, health, crosshair;
  };
  std::vector<Sample> s(1);
  Trace t = RunGame("sandbox", 100, {Tap(20, "Escape"), Tap(40, "Escape"), Click(60, kResume)}, [&](rf::World& w, long f) {
    s.resize(f + 1);
    s[f] = {w.time().timeScale, Shown(w, "Pause"), Shown(w, "Health"), Shown(w, "Crosshair")};
  });
  // Frame 20 presses Escape: paused in that frame, the HUD hidden, the pause panel up.
  EXPECT_EQ(s[19].timeScale, 1);
  EXPECT_FALSE(s[19].pause);
  EXPECT_TRUE(s[19].health && s[19].crosshair);
  for (long f : {20, 45, 61}) {
    EXPECT_EQ(s[f].timeScale, 0) << f;
    EXPECT_TRUE(s[f].pause) << f;
    EXPECT_FALSE(s[f].health || s[f].crosshair) << f;
  }
  // Escape while paused does nothing; the click on Resume (down at 61, up at 62) resumes.
  EXPECT_EQ(t.Count("GamePaused"), 1);
  EXPECT_EQ(t.Count("GameResumeRequested"), 1);
  EXPECT_EQ(t.Frame("GameResumed"), 62);
  EXPECT_EQ(s[62].timeScale, 1);
  EXPECT_FALSE(s[62].pause);
  EXPECT_TRUE(s[62].health && s[62].crosshair);
  EXPECT_FALSE(GameManager::IsGamePaused);
}

}  // namespace
}  // namespace rimfire
