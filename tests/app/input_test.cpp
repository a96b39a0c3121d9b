// The input layer driven by scripts, exactly as a replayed run feeds it: keys, axes, touches
// and a gamepad.
#include <gtest/gtest.h>

#include "engine/app/input_script.h"
#include "engine/core/input.h"

namespace rf {
namespace {

constexpr float kDt = 0.05f;

// Runs a script frame by frame the way the app does, calling `check` after each frame's input.
template <class F>
void Replay(const std::string& json, int frames, InputState& in, F check) {
  std::string error;
  auto script = InputScript::Parse(json, error);
  ASSERT_TRUE(script) << error;
  for (int frame = 1; frame <= frames; ++frame) {
    in.BeginFrame();
    script->Apply(frame, frame * double(kDt), in);
    in.UpdateAxes(kDt);
    check(frame);
  }
}

TEST(InputTest, KeyEdgesLastOneFrameAndATapInOneFrameShowsBoth) {
  InputState in;
  Replay(R"({"events": [{"frame": 3, "key": "W"}, {"frame": 5, "key": "W", "down": false},
                        {"frame": 7, "key": "Space"}, {"frame": 7, "key": "Space", "down": false},
                        {"frame": 8, "mouse_button": "right"}, {"frame": 9, "mouse_button": "right", "down": false}]})",
         10, in, [&](int f) {
           EXPECT_EQ(in.GetKeyDown(Key::W), f == 3) << f;
           EXPECT_EQ(in.GetKey(Key::W), f == 3 || f == 4) << f;
           EXPECT_EQ(in.GetKeyUp(Key::W), f == 5) << f;
           EXPECT_EQ(in.GetKeyDown(Key::Space), f == 7) << f;
           EXPECT_EQ(in.GetKeyUp(Key::Space), f == 7) << f;
           EXPECT_FALSE(in.GetKey(Key::Space)) << f;
           EXPECT_EQ(in.GetMouseButtonDown(1), f == 8) << f;
           EXPECT_EQ(in.GetMouseButton(1), f == 8) << f;
           EXPECT_EQ(in.GetMouseButtonUp(1), f == 9) << f;
         });
}

TEST(InputTest, MovementAxesEaseToFullAndBackAndFlipThroughZero) {
  InputState in;
  // D held frames 1-8, then A frames 9-12, then nothing. 3 units a second at 0.05 s a frame.
  std::vector<float> horizontal;
  Replay(R"({"events": [{"frame": 1, "key": "D"}, {"frame": 9, "key": "D", "down": false},
                        {"frame": 9, "key": "Left"}, {"frame": 13, "key": "Left", "down": false}]})",
         18, in, [&](int f) {
           horizontal.push_back(in.GetAxis("Horizontal"));
           EXPECT_FLOAT_EQ(in.GetAxisRaw("Horizontal"), f <= 8 ? 1.0f : f <= 12 ? -1.0f : 0.0f) << f;
           EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0) << f;
         });
  const float expected[] = {0.15f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f, 1, 1,  // up to full and held
                            -0.15f, -0.3f, -0.45f, -0.6f,                 // flipped: from zero
                            -0.45f, -0.3f, -0.15f, 0, 0, 0};              // back to rest
  ASSERT_EQ(horizontal.size(), std::size(expected));
  for (size_t i = 0; i < horizontal.size(); ++i) EXPECT_NEAR(horizontal[i], expected[i], 1e-5) << "frame " << i + 1;

  // Opposite keys cancel; the mouse axes read the frame's motion, 0.1 a pixel.
  InputState both;
  Replay(R"({"events": [{"frame": 1, "key": "W"}, {"frame": 1, "key": "S"}, {"frame": 2, "mouse_move": [30, -10]}]})",
         3, both, [&](int f) {
           EXPECT_FLOAT_EQ(both.GetAxis("Vertical"), 0);
           EXPECT_FLOAT_EQ(both.GetAxis("Mouse X"), f == 2 ? 3.0f : 0.0f) << f;
           EXPECT_FLOAT_EQ(both.GetAxis("Mouse Y"), f == 2 ? -1.0f : 0.0f) << f;
         });
}

TEST(InputTest, SeveralTouchesKeepTheirIdsAndPhases) {
  InputState in;
  in.screenSize = {1000, 500};
  Replay(R"({"events": [
      {"frame": 1, "touch": {"id": 0, "x": 0.1, "y": 0.2, "phase": "down"}},
      {"frame": 2, "touch": {"id": 1, "x": 0.8, "y": 0.5, "phase": "down"}},
      {"frame": 3, "touch": {"id": 0, "x": 0.2, "y": 0.2, "phase": "move"}},
      {"frame": 4, "touch": {"id": 0, "x": 0.2, "y": 0.2, "phase": "up"}},
      {"frame": 6, "touch": {"id": 2, "x": 0.5, "y": 0.5, "phase": "down"}},
      {"frame": 6, "touch": {"id": 2, "x": 0.5, "y": 0.5, "phase": "up"}}]})",
         7, in, [&](int f) {
           const Touch* a = in.GetTouch(0);
           const Touch* b = in.GetTouch(1);
           const Touch* tap = in.GetTouch(2);
           switch (f) {
             case 1:
               ASSERT_TRUE(a);
               EXPECT_EQ(a->phase, TouchPhase::Began);
               EXPECT_EQ(a->position, Vec2(100, 100));
               EXPECT_EQ(in.touches().size(), 1u);
               break;
             case 2:
               ASSERT_TRUE(a && b);
               EXPECT_EQ(a->phase, TouchPhase::Stationary);
               EXPECT_EQ(b->phase, TouchPhase::Began);
               break;
             case 3:
               ASSERT_TRUE(a && b);
               EXPECT_EQ(a->phase, TouchPhase::Moved);
               EXPECT_EQ(a->delta, Vec2(100, 0));
               EXPECT_EQ(b->phase, TouchPhase::Stationary);
               break;
             case 4:
               ASSERT_TRUE(a);
               EXPECT_EQ(a->phase, TouchPhase::Ended);
               break;
             case 5:
               EXPECT_FALSE(a);
               EXPECT_EQ(in.touches().size(), 1u);
               break;
             case 6:  // a tap inside one frame still begins...
               ASSERT_TRUE(tap);
               EXPECT_EQ(tap->phase, TouchPhase::Began);
               break;
             case 7:  // ...and ends on the next
               ASSERT_TRUE(tap);
               EXPECT_EQ(tap->phase, TouchPhase::Ended);
               break;
           }
         });

  // With --touch the left mouse button is finger 0.
  InputState mouse;
  mouse.mouseAsTouch = true;
  mouse.screenSize = {1000, 500};
  Replay(R"({"events": [{"frame": 1, "mouse_at": [0.5, 0.5]}, {"frame": 2, "mouse_button": "left"},
                        {"frame": 3, "mouse_move": [10, 5]}, {"frame": 4, "mouse_button": "left", "down": false}]})",
         5, mouse, [&](int f) {
           const Touch* t = mouse.GetTouch(0);
           if (f == 1 || f == 5) {
             EXPECT_FALSE(t) << f;
             return;
           }
           ASSERT_TRUE(t) << f;
           const TouchPhase phase[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended};
           EXPECT_EQ(t->phase, phase[f - 2]) << f;
           if (f == 3) {
             EXPECT_EQ(t->position, Vec2(510, 255));
           }
         });
}

TEST(InputTest, GamepadDrivesTheSameAxesKeysAndButtons) {
  InputState in;
  Replay(R"({"events": [
      {"frame": 1, "pad_stick": "left", "value": [0.5, -0.25]},
      {"frame": 2, "pad_stick": "right", "value": [1, 0]},
      {"frame": 2, "pad_button": "a"},
      {"frame": 3, "key": "Space"},
      {"frame": 4, "pad_button": "a", "down": false},
      {"frame": 5, "key": "Space", "down": false},
      {"frame": 6, "pad_button": "right_trigger"},
      {"frame": 7, "pad_button": "right_trigger", "down": false},
      {"frame": 7, "key": "D"}]})",
         7, in, [&](int f) {
           EXPECT_TRUE(in.gamepadConnected());
           // The stick is analogue: it reads as it is, not eased to full.
           if (f < 7) {
             EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.5f) << f;
           }
           EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), -0.25f) << f;
           // The right stick turns at a rate per second: 45 units a second at full tilt.
           EXPECT_NEAR(in.GetAxis("Mouse X"), f >= 2 ? 45 * kDt : 0.0f, 1e-5) << f;
           // A holds Space; the key and the pad share it, so it goes up when both let go.
           EXPECT_EQ(in.GetKeyDown(Key::Space), f == 2) << f;
           EXPECT_EQ(in.GetKey(Key::Space), f >= 2 && f <= 4) << f;
           EXPECT_EQ(in.GetKeyUp(Key::Space), f == 5) << f;
           EXPECT_EQ(in.GetGamepadButtonUp(GamepadButton::A), f == 4) << f;
           // The right trigger holds the left mouse button (fire).
           EXPECT_EQ(in.GetMouseButton(0), f == 6) << f;
           // Keys win over the stick once pressed.
           if (f == 7) {
             EXPECT_NEAR(in.GetAxis("Horizontal"), 0.15f, 1e-5);
           }
         });
  in.ReleaseAll();
  EXPECT_FALSE(in.GetKey(Key::D));
}

TEST(InputTest, ScriptErrorsNameTheEvent) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"events": [{"frame": 1, "pad_button": "z"}]})", "/events/0/pad_button: unknown gamepad button"},
      {R"({"events": [{"t": 0, "key": "W"}, {"frame": 2, "pad_stick": "middle", "value": [0, 0]}]})",
       "/events/1/pad_stick: expected left or right"},
      {R"({"events": [{"frame": 1, "focus": 1}]})", "/events/0/focus: expected true or false"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.json, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace rf
