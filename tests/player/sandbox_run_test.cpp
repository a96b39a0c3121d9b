// The player in the sandbox level, driven by scripted keyboard and mouse input through the app
// (headless, 1/60 s) and checked through the trace: its announcements and its state samples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/app/app.h"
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
  /// The player's state sample at a frame (null when there is none).
  json Player(long frame) const {
    for (auto& r : records)
      if (r.contains("state") && r["frame"] == frame) return r["state"]["Player"]["PlayerBehaviour"];
    return nullptr;
  }
};

RunTrace RunSandbox(int frames, const std::vector<json>& events) {
  fs::path dir = fs::temp_directory_path() / ("rimfire_player_run_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "input.json") << json{{"events", events}}.dump();
  auto parsed = rf::ParseArgs({"--headless", "--scene", "sandbox", "--frames", std::to_string(frames), "--input",
                               (dir / "input.json").string(), "--trace", (dir / "trace.jsonl").string(),
                               "--state-every", "10", "--prefs", dir.string()});
  EXPECT_TRUE(parsed.options);
  {
    rf::App app(*parsed.options);
    Boot(app);
    EXPECT_EQ(app.Run(), 0);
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
  // Held for 60 frames at one shot per 10 frames (0.14 s rounded up, then the next request).
  EXPECT_EQ(t.Count("PlayerFire"), 6);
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
  EXPECT_EQ(reloading["BulletsInMag"], 24);
  EXPECT_EQ(reloaded["BulletsInMag"], 30);
  EXPECT_EQ(reloaded["BulletsAmount"], 24);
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

}  // namespace
}  // namespace rimfire
