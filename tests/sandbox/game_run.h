#pragma once
// Runs the whole game headless from a scene of the list, as the executable does: scripted
// keyboard, mouse and touch input through the app, the trace read back, and a probe that looks
// at the world every frame. Shared by the end-to-end tests of every level.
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
#include "engine/scene/scene_list.h"
#include "game/boot.h"

namespace rimfire::test {
namespace fs = std::filesystem;
using nlohmann::json;

/// Input script events.
inline json Key(int frame, const char* key, bool down) { return {{"frame", frame}, {"key", key}, {"down", down}}; }
inline json Tap(int frame, const char* key) { return json::array({Key(frame, key, true), Key(frame + 1, key, false)}); }
/// A finger `id` at a point of the screen (0..1 from the bottom left); `phase` down, move or up.
inline json Finger(int frame, int id, const json& at, const char* phase) {
  return {{"frame", frame}, {"touch", {{"id", id}, {"x", at[0]}, {"y", at[1]}, {"phase", phase}}}};
}
inline json Click(int frame, const json& at) {
  return json::array({{{"frame", frame}, {"mouse_at", at}},
                      {{"frame", frame + 1}, {"mouse_button", "left"}, {"down", true}},
                      {{"frame", frame + 2}, {"mouse_button", "left"}, {"down", false}}});
}

// Calls a function every frame, after the scene's own updates; survives scene loads. With
// `until`, the run ends a few frames after it first holds.
class Probe : public rf::Component {
 public:
  std::function<void(rf::World&, long frame)> each;
  std::function<bool(rf::World&)> until;
  void LateUpdate() override {
    long frame = long(rf::Time().frameCount);
    if (each) each(world(), frame);
    if (until && _stopAt < 0 && until(world())) _stopAt = frame + 3;
    if (frame == _stopAt) rf::App::Current()->Quit();
  }

 private:
  long _stopAt = -1;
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

/// Runs the game from `scene` (a name of the scene list, or a path ending in .json for
/// --scene-file) for `frames` frames with the scripted input (or, with `until`, up to that
/// many: background scene loads take real time, so a run that waits for one ends on what it
/// waits for rather than on a frame count).
inline Trace RunGame(const std::string& scene, int frames, json script, std::function<void(rf::World&, long)> each,
              std::function<bool(rf::World&)> until = {}, std::vector<std::string> extraArgs = {}) {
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
  bool file = scene.size() > 5 && scene.ends_with(".json");
  std::vector<std::string> args = {"--headless", file ? "--scene-file" : "--scene", scene, "--frames", std::to_string(frames), "--input",
                                   (dir / "input.json").string(), "--trace", (dir / "trace.jsonl").string(),
                                   "--prefs", dir.string()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  auto parsed = rf::ParseArgs(args);
  EXPECT_TRUE(parsed.options);
  // Each run starts with untouched devices, as a fresh process does (the cursor lock and held
  // keys of an earlier run would otherwise carry over).
  rf::Input() = rf::InputState{};
  {
    rf::App app(*parsed.options);
    Boot(app);
    auto start = app.startScene;
    app.startScene = [start, each, until](rf::App& a) {
      if (!start(a)) return false;
      rf::GameObject* o = a.world().CreateObject("Probe");
      o->dontDestroyOnLoad = true;
      auto* probe = o->AddComponent<Probe>();
      probe->each = each;
      probe->until = until;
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

/// Build index of a scene of the list (the quick-play home screen moved behind the levels when
/// the main menu took index 0).
inline int BuildIndexOf(const char* name) {
  rf::SceneList list;
  std::vector<std::string> errors;
  list.Load(rf::SceneList::kDefaultPath, errors);
  const rf::SceneEntry* e = list.ByNameOrIndex(name);
  return e ? e->buildIndex : -1;
}

inline rf::GameObject* Hud(rf::World& w, const char* path) {
  rf::GameObject* canvas = w.FindByName("PlayerCanvas");
  return canvas ? canvas->Find(path) : nullptr;
}
inline bool Shown(rf::World& w, const char* path) {
  rf::GameObject* o = Hud(w, path);
  return o && o->activeSelf();
}

}  // namespace rimfire::test
