// The application around the frame: focus changes, quitting, pacing and the sound device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/app.h"
#include "engine/audio/audio_system.h"
#include "engine/core/input.h"

namespace rf {
namespace {
namespace fs = std::filesystem;

TEST(AppTest, FocusChangesReachTheHookOnceEachAndReleaseHeldKeys) {
  fs::path dir = fs::temp_directory_path() / ("rimfire_app_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in.json") << R"({"events": [
      {"frame": 2, "key": "W"},
      {"frame": 4, "focus": false}, {"frame": 5, "focus": false},
      {"frame": 7, "focus": true}, {"frame": 9, "quit": true}]})";
  auto parsed = ParseArgs({"--headless", "--frames", "50", "--input", (dir / "in.json").string()});
  ASSERT_TRUE(parsed.options);
  App app(*parsed.options);
  std::vector<std::pair<long, bool>> calls;
  bool releasedOnLoss = false;
  app.focusChanged.push_back([&](bool focused) {
    calls.push_back({app.frame() + 1, focused});
    if (!focused) releasedOnLoss = Input().GetKeyUp(Key::W) && !Input().GetKey(Key::W);
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.frame(), 9);  // quit ends the run after that frame
  EXPECT_EQ(calls, (std::vector<std::pair<long, bool>>{{4, false}, {7, true}}));
  EXPECT_TRUE(releasedOnLoss);
  EXPECT_TRUE(app.focused());
  // Headless: the world has its audio system, on the silent device.
  auto* audio = app.world().GetSystem<AudioSystem>();
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->device().kind(), AudioDeviceKind::Null);
  fs::remove_all(dir);
}

TEST(AppTest, FramePacerKeepsTheAverageRateAndStartsOverAfterAStall) {
  FramePacer pacer;
  EXPECT_EQ(pacer.Wait(10.0, -1), 0);
  // 50 frames a second: deadlines every 20 ms from the first frame, however long each frame took.
  double now = 100.0;
  double first = pacer.Wait(now, 50);
  EXPECT_NEAR(first, 0.02, 1e-9);
  now += first + 0.003;  // woke 3 ms late
  EXPECT_NEAR(pacer.Wait(now + 0.005, 50), 0.04 - 0.023 - 0.005, 1e-9);
  // A stall longer than a frame: no burst of catch-up frames, just the next period.
  EXPECT_NEAR(pacer.Wait(now + 1.0, 50), 0.02, 1e-9);
}

}  // namespace
}  // namespace rf
