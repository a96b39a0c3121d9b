// The player in the sandbox level, driven by scripted keyboard and mouse input through the app
// (headless, 1/60 s) and checked through the trace: its announcements and its state samples.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "game/boot.h"

namespace rimfire {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

json Key(int frame, const char* key, bool down) { return {{"frame", frame}, {"key", key}, {"down", down}}; }
json Button(int frame, const char* button, bool down) {
  return {{"frame", frame}, {"mouse_button", button}, {"down", down}};
}

struct RunTrace {
  std::vector<json> records;
  /// The player's announcements (events named Player...), in order.
  std::vector<std::string> PlayerEvents() const {
    std::vector<std::string> out;
    for (auto& r : records)
      if (r.contains("event") && r["event"].get<std::string>().rfind("Player", 0) == 0 &&
          r["event"] != "PlayerFire")
        out.push_back(r["event"]);
    return out;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (auto& r : records) n += r.value("event", "") == name;
    return n;
  }
  /// Frames at which the event was raised, in order.
  std::vector<long> Frames(const std::string& name) const {
    std::vector<long> out;
    for (auto& r : records)
      if (r.value("event", "") == name) out.push_back(r["frame"]);
    return out;
  }
  /// The player's state sample at a frame (null when there is none).
  json Player(long frame) const {
    for (auto& r : records)
      if (r.contains("state") && r["frame"] == frame) return r["state"]["Player"]["PlayerBehaviour"];
    return nullptr;
  }
};

// Ends the run a number of frames after the sandbox (build index 1) has become the active
// scene: a level loaded from the home screen arrives after a real-time background load.
class QuitInTheLevel : public rf::Component {
 public:
  int frames = 0;
  void LateUpdate() override {
    if (rf::SceneManager::Current()->activeScene().buildIndex == 1 && --frames == 0) rf::App::Current()->Quit();
  }
};

/// Runs `scene` headless with the scripted input; `atEnd` looks at the world after the last
/// frame. Started from another scene, the run goes on until `frames` frames into the sandbox.
RunTrace RunSandbox(int frames, const std::vector<json>& events, const std::string& scene = "sandbox",
                    int stateEvery = 10, const std::function<void(rf::World&)>& atEnd = {}) {
  fs::path dir = fs::temp_directory_path() / ("rimfire_player_run_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "input.json") << json{{"events", events}}.dump();
  bool fromElsewhere = scene != "sandbox";
  auto parsed =
      rf::ParseArgs({"--headless", "--scene", scene, "--frames", std::to_string(fromElsewhere ? 100000 : frames),
                     "--input", (dir / "input.json").string(), "--trace", (dir / "trace.jsonl").string(),
                     "--state-every", std::to_string(stateEvery), "--prefs", dir.string()});
  EXPECT_TRUE(parsed.options);
  // Each run starts with untouched devices, as a fresh process does.
  rf::Input() = rf::InputState{};
  {
    rf::App app(*parsed.options);
    Boot(app);
    if (fromElsewhere) {
      auto start = app.startScene;
      app.startScene = [start, frames](rf::App& a) {
        if (!start(a)) return false;
        rf::GameObject* o = a.world().CreateObject("QuitInTheLevel");
        o->dontDestroyOnLoad = true;
        o->AddComponent<QuitInTheLevel>()->frames = frames;
        return true;
      };
    }
    EXPECT_EQ(app.Run(), 0);
    if (atEnd) atEnd(app.world());
  }
  RunTrace t;
  std::ifstream in(dir / "trace.jsonl");
  for (std::string line; std::getline(in, line);) t.records.push_back(json::parse(line));
  fs::remove_all(dir);
  return t;
}

TEST(PlayerInTheSandbox, WalksRunsFiresReloadsSwapsAimsJumpsAndCrouches) {
  RunTrace t = RunSandbox(700, {
                            Key(60, "W", true), Key(120, "Left Shift", true),              // walk, then run
                            Key(180, "Left Shift", false), Key(180, "W", false),           //
                            Button(200, "left", true), Button(260, "left", false),         // a second of fire
                            Key(280, "R", true), Key(281, "R", false),                     // reload
                            Key(420, "2", true), Key(421, "2", false),                     // slot 1: the pistol
                            Button(480, "right", true), Button(481, "right", false),       // aim
                            Key(520, "Space", true), Key(521, "Space", false),             // a jump ends it
                            Key(600, "C", true), Key(601, "C", false),                     // crouch
                            Key(640, "C", true), Key(641, "C", false),                     // and stand
                        });
  EXPECT_EQ(t.PlayerEvents(),
            (std::vector<std::string>{"PlayerShowWeapon", "PlayerReloaded", "PlayerShowWeapon", "PlayerAimActivated",
                                      "PlayerAimDeactivated", "PlayerCrouch", "PlayerStand"}));
  // Held for 60 frames (1 s) at 0.14 s a shot: at 0, 0.14 ... 0.98 s, each on the first frame
  // at or past its moment.
  EXPECT_EQ(t.Count("PlayerFire"), 8);
  EXPECT_EQ(t.Count("PlayerDied"), 0);

  json walking = t.Player(110), running = t.Player(170), reloading = t.Player(300), reloaded = t.Player(410);
  json pistol = t.Player(500), airborne = t.Player(540), crouched = t.Player(620), standing = t.Player(690);
  for (const json* s : {&walking, &running, &reloading, &reloaded, &pistol, &airborne, &crouched, &standing})
    ASSERT_TRUE(s->is_object());
  EXPECT_FALSE(walking["IsRunning"]);
  EXPECT_EQ(walking["Noise"], 5);
  EXPECT_TRUE(running["IsRunning"]);
  EXPECT_GT(running["position"][2].get<float>(), walking["position"][2].get<float>() + 2.5f);  // 7 m/s
  EXPECT_TRUE(reloading["IsReloading"]);
  EXPECT_EQ(reloading["BulletsInMag"], 22);
  EXPECT_EQ(reloaded["BulletsInMag"], 30);
  EXPECT_EQ(reloaded["BulletsAmount"], 22);
  EXPECT_EQ(pistol["weapon"], "Pistol");
  EXPECT_EQ(pistol["CurrentWeaponIndex"], 1);
  EXPECT_TRUE(pistol["IsAiming"]);
  EXPECT_FALSE(airborne["IsGrounded"]);
  EXPECT_FALSE(airborne["IsAiming"]);
  EXPECT_GT(airborne["position"][1].get<float>(), 0.5f);
  EXPECT_TRUE(crouched["IsCrouching"]);
  EXPECT_FALSE(standing["IsCrouching"]);
  EXPECT_TRUE(standing["IsGrounded"]);
  EXPECT_FALSE(standing["IsJumping"]);
  EXPECT_EQ(standing["hp"], 100);
}

// Requests that arrive while a weapon is being changed or before one is drawn, as players have
// sent them: each row is a script a player would recognise and what must be seen after it, in
// the trace and in the world after the last of its 300 frames.
TEST(PlayerInTheSandbox, RequestsAroundAWeaponChangeLeaveASoundState) {
  json playX = json::array({408.0 / 1920, 480.0 / 1080});  // the home screen's Play
  struct Case {
    const char* name;
    const char* scene;
    std::vector<json> events;
    std::function<void(const RunTrace&)> trace;
    std::function<void(rf::World&)> world;
  };
  const Case cases[] = {
      {"aim in the frame after asking for the pistol, again later, then back to the rifle",
       "sandbox",
       {Key(60, "2", true), Key(61, "2", false), Button(61, "right", true), Button(62, "right", false),
        Button(150, "right", true), Button(151, "right", false), Key(200, "1", true), Key(201, "1", false)},
       [](const RunTrace& t) {
         json end = t.Player(290);
         EXPECT_EQ(end["weapon"], "Rifle");
         EXPECT_FALSE(end["IsAiming"]);
         EXPECT_EQ(t.Count("PlayerAimActivated"), t.Count("PlayerAimDeactivated"));
       },
       [](rf::World& w) {
         // The rifle is back in the hand, not in the scope pose; the body is shown, the reticle not.
         auto* rifle = w.FindByName("Rifle");
         ASSERT_TRUE(rifle && rifle->parent());
         EXPECT_EQ(rifle->parent()->name, "WeaponSocket");
         EXPECT_TRUE(w.FindByName("Hips")->activeSelf());
         EXPECT_FALSE(w.FindByName("ScopeReticle")->activeInHierarchy());
       }},
      {"reload asked for while the pistol comes out, fire held after",
       "sandbox",
       {Button(60, "left", true), Button(85, "left", false), Key(120, "2", true), Key(121, "2", false),
        Key(125, "R", true), Key(126, "R", false), Button(150, "left", true), Button(290, "left", false)},
       [](const RunTrace& t) {
         json pistol = t.Player(290);
         EXPECT_EQ(pistol["weapon"], "Pistol");
         EXPECT_EQ(pistol["BulletsAmount"], 48);  // nothing of the rifle's reload reached it
         std::vector<long> shots = t.Frames("PlayerFire");
         for (size_t i = 1; i < shots.size(); ++i) {
           if (shots[i] > 150) {
             EXPECT_GE(shots[i] - shots[i - 1], 17) << shots[i];  // 0.3 s a shot
           }
         }
         for (long f : shots) EXPECT_FALSE(t.Player(f)["IsReloading"]) << f;
       },
       {}},
      {"drop three frames after asking for the pistol",
       "sandbox",
       {Key(60, "2", true), Key(61, "2", false), Key(63, "K", true), Key(64, "K", false)},
       [](const RunTrace& t) {
         EXPECT_EQ(t.Count("PlayerDropWeapon"), 0);
         json end = t.Player(290);
         EXPECT_EQ(end["weapon"], "Pistol");
         EXPECT_FALSE(end["IsUnarmedMode"]);
       },
       [](rf::World& w) { EXPECT_FALSE(w.FindByName("Rifle")->activeSelf()); }},  // put away, not left in hand
      {"a click before the rifle is drawn, then fire held while asking for the pistol",
       "sandbox",
       {Button(5, "left", true), Button(6, "left", false), Key(100, "2", true), Key(101, "2", false),
        Button(101, "left", true), Button(200, "left", false)},
       [](const RunTrace& t) {
         std::vector<long> shown = t.Frames("PlayerShowWeapon");
         ASSERT_EQ(shown.size(), 2u);
         std::vector<long> shots = t.Frames("PlayerFire");
         ASSERT_FALSE(shots.empty());
         EXPECT_GT(shots.front(), shown[1]);  // the first shot is the pistol's
         for (long f : shots) EXPECT_EQ(t.Player(f)["weapon"], "Pistol") << f;
       },
       {}},
      {"a triple click as the level starts",
       "sandbox",
       {Button(1, "left", true), Button(2, "left", false), Button(4, "left", true), Button(5, "left", false),
        Button(7, "left", true), Button(8, "left", false)},
       [](const RunTrace& t) {
         EXPECT_EQ(t.Count("PlayerShowWeapon"), 1);
         EXPECT_EQ(t.Count("PlayerFire"), 0);
       },
       {}},
      {"Play clicked, then the button pressed again and held on into the level",
       "home",
       {{{"frame", 2}, {"mouse_at", playX}},
        Button(10, "left", true),
        Button(12, "left", false),
        Button(14, "left", true)},
       [](const RunTrace& t) {
         EXPECT_EQ(t.Count("PlayerShowWeapon"), 1);
         EXPECT_EQ(t.Count("PlayerFire"), 0);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunTrace trace = RunSandbox(300, c.events, c.scene, 1, c.world);
    c.trace(trace);
  }
}

}  // namespace
}  // namespace rimfire
