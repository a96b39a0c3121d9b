/*
 * Runs a whole headless App on scripted input and reads its trace back, then drives the trace log
 * directly with text that is not UTF-8. In the first test a key press goes from the script file
 * through the App into Input(), is counted by KeyWatcher during Update, and comes out through
 * WriteState in the sampled trace lines. The trace holds one JSON value per line, so both tests
 * parse it line by line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/core/input.h"
#include "engine/core/trace.h"

namespace rf {
namespace {
namespace fs = std::filesystem;

class KeyWatcher : public Component {
 public:
  int downs = 0;
  uint64_t firstDownFrame = 0;
  void Update() override {
    if (Input().GetKeyDown(Key::Space)) {
      // Tested before the increment, so only the first press stores its frame.
      if (!downs) firstDownFrame = Time().frameCount;
      ++downs;
    }
  }
  bool WriteState(nlohmann::json& out) const override {
    out["downs"] = downs;
    return true;
  }
};

TEST(HeadlessRun, ScriptedInputReachesComponentsAndTheTraceSamplesState) {
  fs::path dir = fs::temp_directory_path() / ("rimfire_run_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A key event without "down" counts as a press.
  std::ofstream(dir / "in.json") << R"({"events": [{"frame": 5, "key": "Space"}, {"frame": 6, "key": "Space", "down": false}]})";
  auto parsed = ParseArgs({"--headless", "--frames", "20", "--input", (dir / "in.json").string(), "--trace",
                           (dir / "t.jsonl").string(), "--state-every", "10", "--prefs", dir.string()});
  ASSERT_TRUE(parsed.options);
  // Points into the App's world, so it is read only inside the block below, while the App exists.
  KeyWatcher* watcher = nullptr;
  {
    App app(*parsed.options);
    app.startScene = [&](App& a) {
      watcher = a.world().CreateObject("watcher")->AddComponent<KeyWatcher>();
      a.world().CreateObject("watcher")->AddComponent<KeyWatcher>();  // same name: its own entry
      return true;
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frame(), 20);
    EXPECT_EQ(watcher->downs, 1);
    EXPECT_EQ(watcher->firstDownFrame, 5u);
  }
  std::ifstream in(dir / "t.jsonl");
  std::string line;
  std::vector<nlohmann::json> lines;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  // With 20 frames sampled every 10, lines come from frames 10 and 20, and none from the start.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["frame"], 10);
  EXPECT_NEAR(lines[0]["time"].get<double>(), 10.0 / 60.0, 1e-3);
  EXPECT_EQ(lines[1]["state"]["watcher"]["KeyWatcher"]["downs"], 1);
  // The suffix keeps the second object from overwriting the first one's entry.
  EXPECT_EQ(lines[1]["state"]["watcher#2"]["KeyWatcher"]["downs"], 1);
  fs::remove_all(dir);
}

TEST(HeadlessRun, TraceWritesNamesThatAreNotUtf8WithReplacementCharacters) {
  // A scene file or object named with bytes that are not UTF-8 must not stop the trace writer.
  fs::path file = fs::temp_directory_path() / ("rimfire_trace_" + std::to_string(::getpid()) + ".jsonl");
  ASSERT_TRUE(TraceLog().Open(file.string()));
  // Neither byte can occur in UTF-8, so each becomes its own U+FFFD. The JSON library throws by
  // default when asked to write such a string.
  TraceLog().Record({{"scene", "bad\xff\xfe.json"}});
  // A lead byte with nothing after it, this time in a key, since keys need the same repair as
  // values.
  TraceLog().Event("Hit", nlohmann::json{{"by\xc3", 1}});
  TraceLog().Close();
  std::ifstream in(file);
  std::string line;
  std::vector<nlohmann::json> lines;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["scene"], "bad\xEF\xBF\xBD\xEF\xBF\xBD.json");
  EXPECT_EQ(lines[1]["payload"].begin().key(), "by\xEF\xBF\xBD");
  // Well-formed multi-byte text must pass through unchanged.
  EXPECT_EQ(ValidUtf8("ok \xe2\x82\xac"), "ok \xe2\x82\xac");
  fs::remove(file);
}

}  // namespace
}  // namespace rf
