// The touch controls in the sandbox, driven by scripted fingers at 1280 x 720 (the HUD canvas at
// 2/3 of its 1920 x 1080 reference): the stick walks and runs, the look area turns the camera,
// and a second finger fires while the first walks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/core/events.h"
#include "game/player/player_behaviour.h"
#include "game/ui/hud/touch_controls.h"
#include "tests/sandbox/game_run.h"

namespace rimfire {
namespace {
using namespace rimfire::test;

constexpr float kW = 1280, kH = 720, kScale = 2.0f / 3.0f;
// Screen points (0..1 from the bottom left) of controls laid out from the bottom corners.
json FromBottomLeft(float x, float y) { return json::array({x * kScale / kW, y * kScale / kH}); }
json FromBottomRight(float x, float y) { return json::array({1 + x * kScale / kW, y * kScale / kH}); }
const json kStick = FromBottomLeft(300, 350);
const json kFire = FromBottomRight(-250, 330);
const json kLook = json::array({0.75, 0.75});

json Offset(const json& at, float dxPx, float dyPx) {
  return json::array({at[0].get<float>() + dxPx / kW, at[1].get<float>() + dyPx / kH});
}
// A first tap wakes the touch layout (the game starts on the desktop controls here).
json Wake() { return json::array({Finger(5, 3, json::array({0.5, 0.9}), "down"), Finger(6, 3, json::array({0.5, 0.9}), "up")}); }

TEST(TouchControls, TheStickWalksAndPushedPastItsTopRuns) {
  struct Sample {
    float z = 0, vertical = 0;
    bool running = false;
  };
  std::vector<Sample> s(1);
  // The stick's radius is 110 px here: 60 px up walks, 150 px up (past the top edge) runs.
  RunGame("sandbox", 160,
          {Wake(), Finger(40, 0, kStick, "down"), Finger(41, 0, Offset(kStick, 0, 60), "move"),
           Finger(100, 0, Offset(kStick, 0, 150), "move"), Finger(140, 0, Offset(kStick, 0, 150), "up")},
          [&](rf::World&, long f) {
            s.resize(f + 1);
            if (PlayerBehaviour* p = PlayerBehaviour::GetInstance())
              s[f] = {p->transform().position().z, InputController::VerticalMovement, p->IsRunning};
          });
  EXPECT_NEAR(s[60].vertical, 60.0f / 110.0f, 0.02f);
  EXPECT_FALSE(s[90].running);
  EXPECT_GT(s[95].z - s[45].z, 1.0f) << "walked forward";
  EXPECT_NEAR(s[120].vertical, 1.0f, 1e-3f) << "the knob stops at the rim";
  EXPECT_TRUE(s[120].running);
  EXPECT_FLOAT_EQ(s[145].vertical, 0) << "lifting the finger lets go at once";
  EXPECT_FALSE(s[150].running);
}

TEST(TouchControls, TheLookAreaTurnsTheCameraByTheStoredSensitivity) {
  std::vector<float> rotation(1), yaw(1);
  RunGame("sandbox", 120, {Wake(), Finger(40, 1, kLook, "down"), Finger(50, 1, Offset(kLook, 10, 0), "move"),
                           Finger(100, 1, Offset(kLook, 10, 0), "up")},
          [&](rf::World&, long f) {
            rotation.resize(f + 1);
            yaw.resize(f + 1);
            rotation[f] = InputController::HorizontalRotation;
            if (PlayerBehaviour* p = PlayerBehaviour::GetInstance()) yaw[f] = p->transform().eulerAngles().y;
          });
  // Ten pixels at the default stored sensitivity of 30: 30 x 10 x 0.0061 for one frame, then
  // nothing while the finger rests.
  EXPECT_NEAR(rotation[50], 1.83f, 1e-3f);
  EXPECT_FLOAT_EQ(rotation[51], 0);
  EXPECT_FLOAT_EQ(rotation[70], 0);
  EXPECT_GT(std::remainder(yaw[90] - yaw[45], 360.0f), 0.5f) << "turned right";
}

TEST(TouchControls, ASecondFingerFiresWhileTheFirstWalks) {
  float zAtFire = 0, zAtEnd = 0;
  Trace t = RunGame("sandbox", 130,
                    {Wake(), Finger(40, 0, kStick, "down"), Finger(41, 0, Offset(kStick, 0, 70), "move"),
                     Finger(60, 1, kFire, "down"), Finger(110, 1, kFire, "up"), Finger(115, 0, kStick, "up")},
                    [&](rf::World&, long f) {
                      PlayerBehaviour* p = PlayerBehaviour::GetInstance();
                      if (!p) return;
                      if (f == 60) zAtFire = p->transform().position().z;
                      if (f == 110) zAtEnd = p->transform().position().z;
                    });
  // 50 frames of fire at the rifle's 0.14 s: five or six shots, walking all the while.
  EXPECT_GE(t.Count("PlayerFire"), 5);
  EXPECT_LE(t.Count("PlayerFire"), 7);
  EXPECT_GT(zAtEnd - zAtFire, 1.0f);
}

TEST(TouchControls, ATouchShowsTheTouchLayoutAndTheMouseOrAKeyHidesIt) {
  std::vector<int> shown(1);
  RunGame("sandbox", 80, {Wake(), json{{"frame", 30}, {"mouse_move", {5, 0}}}, Finger(40, 0, kLook, "down"),
                          Finger(41, 0, kLook, "up"), Tap(60, "W")},
          [&](rf::World& w, long f) {
            shown.resize(f + 1);
            rf::GameObject* panels = Hud(w, "Touch Controls/Panels");
            shown[f] = panels && panels->activeSelf() ? 1 : 0;
          });
  EXPECT_EQ(shown[3], 0) << "a desktop start shows no touch controls";
  EXPECT_EQ(shown[10], 1);
  EXPECT_EQ(shown[35], 0);
  EXPECT_EQ(shown[45], 1);
  EXPECT_EQ(shown[65], 0);
}

}  // namespace
}  // namespace rimfire
