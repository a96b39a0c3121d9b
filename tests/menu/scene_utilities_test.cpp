// The level designers' small components: timed removal and the turning sky, on game time.
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/sky.h"
#include "tests/sandbox/game_run.h"

namespace rimfire::test {
namespace {

fs::path UtilityScene(float seconds) {
  json scene = {
      {"objects",
       json::array({
           {{"name", "Sky"},
            {"components", json::array({{{"type", "Sky"}}, {{"type", "rotatesky"}, {"RotateSpeed", 2}}})}},
           {{"id", "spent"}, {"name", "Spent Effect"}},
           {{"name", "Remover"},
            {"components", json::array({{{"type", "DisableObject"}, {"Player", "spent"}, {"seconds", seconds}}})}},
       })}};
  fs::path p = fs::temp_directory_path() / ("rimfire_utilities_" + std::to_string(::getpid()) + ".json");
  std::ofstream(p) << scene.dump();
  return p;
}

TEST(SceneUtilities, DisableObjectDestroysItsTargetOnGameTime) {
  struct Case {
    float seconds;
    long goneBy;  // the first frame it is gone, at 60 frames a second
  };
  for (const Case& c : {Case{0, 2}, Case{1, 62}}) {
    SCOPED_TRACE(c.seconds);
    fs::path scene = UtilityScene(c.seconds);
    long gone = -1;
    RunGame(scene.string(), 90, {}, [&](rf::World& w, long f) {
      if (gone < 0 && !w.FindByName("Spent Effect")) gone = f;
    });
    EXPECT_NEAR(gone, c.goneBy, 2);
    fs::remove(scene);
  }
}

TEST(SceneUtilities, AGrenadesScorchMarkRemovesItself) {
  // The decal template points its DisableObject at its own root; shortened here to half a second.
  json scene = {
      {"objects", json::array({{{"template", "assets/templates/decals/scorch.json"},
                                {"overrides", json::array({{{"type", "DisableObject"}, {"seconds", 0.5}}})}}})}};
  fs::path p = fs::temp_directory_path() / ("rimfire_scorch_" + std::to_string(::getpid()) + ".json");
  std::ofstream(p) << scene.dump();
  long gone = -1;
  bool seen = false;
  RunGame(p.string(), 60, {}, [&](rf::World& w, long f) {
    bool there = w.FindByName("Scorch") != nullptr;
    seen = seen || there;
    if (seen && !there && gone < 0) gone = f;
  });
  EXPECT_TRUE(seen);
  EXPECT_NEAR(gone, 31, 2);
  fs::remove(p);
}

TEST(SceneUtilities, TheSkyTurnsWithGameTimeAndStopsWhenPaused) {
  fs::path scene = UtilityScene(100);
  float at30 = 0, at60 = 0, at90 = 0;
  RunGame(scene.string(), 91, {}, [&](rf::World& w, long f) {
    // The sky component writes in Update; the probe reads in LateUpdate of the same frame.
    float r = rf::Sky::ActiveMaterial(w) ? rf::Sky::ActiveMaterial(w)->GetFloat("_Rotation") : -1;
    if (f == 30) at30 = r;
    if (f == 60) {
      at60 = r;
      rf::Time().timeScale = 0;
    }
    if (f == 90) at90 = r;
  });
  rf::Time().timeScale = 1;
  EXPECT_NEAR(at60 - at30, 2 * 30 / 60.0f, 0.05f);
  EXPECT_NEAR(at90, at60, 1e-4f);
  fs::remove(scene);
}

}  // namespace
}  // namespace rimfire::test
