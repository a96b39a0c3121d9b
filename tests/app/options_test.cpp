/*
 * Checks the steps that turn launch arguments and a script file into what the game runs on.
 * ParseArgs yields either options or an error text, and EnterAssetRoot then takes those options
 * and may change the working folder, rewriting their relative paths so that they still name the
 * same files. InputScript::Parse builds a script from JSON, and its Apply feeds the events that
 * have come due into an InputState, once per frame after BeginFrame. The working folder belongs to
 * the whole process, so the test that changes it puts it back at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/app/input_script.h"
#include "engine/app/options.h"

namespace rf {
namespace {

TEST(Options, ParsesEveryFlag) {
  auto r = ParseArgs({"--headless", "--frames", "120", "--dt", "0.02", "--scene", "sandbox", "--input", "in.json",
                      "--trace", "t.jsonl", "--state-every", "10", "--prefs", "/tmp/p", "--seed", "42"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_TRUE(r.options->headless);
  EXPECT_EQ(r.options->frames, 120);
  EXPECT_FLOAT_EQ(r.options->dt, 0.02f);
  EXPECT_EQ(r.options->scene, "sandbox");
  EXPECT_EQ(r.options->stateEvery, 10);
  EXPECT_EQ(r.options->seed, 42u);
  // Headless defaults: 600 frames at 1/60 s.
  auto h = ParseArgs({"--headless"});
  EXPECT_EQ(h.options->frames, 600);
  EXPECT_FLOAT_EQ(h.options->dt, 1.0f / 60.0f);
}

TEST(Options, RejectsUnknownFlagsAndBadValues) {
  // The last two rows test combinations: --headless and --screenshot are each accepted elsewhere
  // in these tests, but not together.
  const std::vector<std::vector<std::string>> bad = {
      {"--nope"},          {"--frames"},         {"--frames", "-1"},    {"--frames", "ten"},
      {"--dt", "0"},       {"--dt", "2"},        {"--state-every", "0"}, {"--at-frame", "x"},
      {"--seed", "-3"},    {"--size", "10x10"},  {"--headless", "--offscreen"},
      {"--headless", "--screenshot", "a.png"},
  };
  for (auto& args : bad) {
    SCOPED_TRACE(args[0]);
    auto r = ParseArgs(args);
    EXPECT_FALSE(r.options);
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(Options, AStartFromAnotherFolderFindsTheAssetRootAboveTheExecutable) {
  namespace fs = std::filesystem;
  const fs::path start = fs::current_path();
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path top = fs::temp_directory_path() / ("rimfire_root_" + std::to_string(::getpid()));
  const fs::path marker = "assets/scenes/scene_list.json";
  for (const char* dir : {"game", "other"}) {
    fs::create_directories(top / dir / marker.parent_path());
    std::ofstream(top / dir / marker) << "{}";
  }
  fs::create_directories(top / "elsewhere");
  struct Case {
    const char* cwd;
    const char* exe;
    bool entered;
    const char* cwdAfter;
  };
  // Rows one and two start where there are no assets, so the search climbs from the executable's
  // folder, through build/default in the first, up to game. In the third the working folder wins
  // although the executable also has assets above it.
  const Case cases[] = {
      {"elsewhere", "game/build/default/rimfire", true, "game"},
      {"elsewhere", "game/rimfire", true, "game"},
      {"other", "game/build/default/rimfire", false, "other"},  // the working folder has assets
      {"elsewhere", "elsewhere/rimfire", false, "elsewhere"},   // nothing above has them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cwd) + " " + c.exe);
    // Set afresh for each case, because the case before may have moved the process.
    fs::current_path(top / c.cwd);
    auto parsed = ParseArgs({"--trace", "t.jsonl", "--input", "../in.json", "--prefs", "/tmp/p", "--scene-file",
                             "s.json", "--screenshot", "shots/a.png"});
    ASSERT_TRUE(parsed.options);
    AppOptions o = *parsed.options;
    EXPECT_EQ(EnterAssetRoot(o, top / c.exe, marker), c.entered);
    EXPECT_EQ(fs::current_path(), top / c.cwdAfter);
    // An empty base leaves a joined path as it was, so the same expectations cover the cases where
    // nothing is rewritten.
    const fs::path from = c.entered ? top / c.cwd : fs::path();
    EXPECT_EQ(o.trace, (from / "t.jsonl").lexically_normal().string());
    // Seen from top/elsewhere, ../in.json is top/in.json.
    EXPECT_EQ(o.input, c.entered ? (top / "in.json").string() : "../in.json");
    // An absolute path means the same from any folder, so it stays.
    EXPECT_EQ(o.prefs, "/tmp/p");
    EXPECT_EQ(o.sceneFile, (from / "s.json").lexically_normal().string());
    EXPECT_EQ(o.screenshot, (from / "shots/a.png").lexically_normal().string());
    // An option that was not given must stay empty and not become the path of the old folder.
    EXPECT_TRUE(o.scene.empty());
  }
  // Leave the temporary tree before deleting it, so the process is not left in a folder that no
  // longer exists.
  fs::current_path(start);
  fs::remove_all(top);
}

TEST(InputScript, AppliesEventsWhenTheirMomentComes) {
  std::string err;
  auto s = InputScript::Parse(R"({"events": [
      {"t": 0.5, "key": "W", "down": true},
      {"frame": 2, "mouse_button": "left", "down": true},
      {"t": 0.5, "mouse_move": [12, -3]},
      {"t": 1.0, "key": "W", "down": false},
      {"t": 1.0, "touch": {"id": 3, "x": 0.25, "y": 0.5, "phase": "down"}}]})",
                              err);
  ASSERT_TRUE(s) << err;
  InputState in;
  in.screenSize = {800, 600};
  in.BeginFrame();
  s->Apply(1, 0.1, in);
  EXPECT_FALSE(in.GetKey(Key::W));
  in.BeginFrame();
  // Events keyed by time and by frame come due together here: t 0.5 is reached exactly, and this
  // is frame 2.
  s->Apply(2, 0.5, in);
  EXPECT_TRUE(in.GetKeyDown(Key::W));
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_EQ(in.mouseDelta(), Vec2(12, -3));
  in.BeginFrame();
  s->Apply(3, 0.6, in);
  // BeginFrame ends the one-frame down edge, while the key stays held until its own up event.
  EXPECT_TRUE(in.GetKey(Key::W));
  EXPECT_FALSE(in.GetKeyDown(Key::W));
  in.BeginFrame();
  s->Apply(4, 1.0, in);
  EXPECT_TRUE(in.GetKeyUp(Key::W));
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].id, 3);
  // Script touches are fractions of the screen: 0.25 of 800 is 200 and 0.5 of 600 is 300.
  EXPECT_EQ(in.touches()[0].position, Vec2(200, 300));
  EXPECT_TRUE(s->finished());
}

TEST(InputScript, ErrorsNameTheEvent) {
  // Messages are compared whole. The first row includes the JSON parser's own wording, so a change
  // of that library can alter it. The row with two events shows that the index is that of the
  // failing event, not the first.
  const std::pair<const char*, const char*> cases[] = {
      {"nonsense", "invalid JSON: parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'no'"},
      {"{}", "/events: expected an array"},
      {R"({"events": [{"key": "W"}]})", "/events/0: needs \"t\" or \"frame\""},
      {R"({"events": [{"t": 0, "key": "W"}, {"t": 1, "key": "Nope"}]})", "/events/1/key: unknown key name"},
      {R"({"events": [{"t": 0, "mouse_button": "side"}]})", "/events/0/mouse_button: expected left, right or middle"},
      {R"({"events": [{"t": -1, "key": "W"}]})", "/events/0/t: expected seconds >= 0"},
  };
  for (auto& [text, msg] : cases) {
    std::string err;
    EXPECT_FALSE(InputScript::Parse(text, err));
    EXPECT_EQ(err, msg);
  }
}

}  // namespace
}  // namespace rf
