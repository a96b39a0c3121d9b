// The input layer driven by scripts, exactly as a replayed run feeds it: keys, axes, touches
// and a gamepad.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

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
  // A script that does not parse ends Replay at once without a single check call, but not the
  // calling test, because ASSERT returns from this function only.
  ASSERT_TRUE(script) << error;
  for (int frame = 1; frame <= frames; ++frame) {
    // BeginFrame has to come first: it clears the previous frame's edges and motion, and after
    // Apply it would wipe out the new ones. UpdateAxes comes last so that the axes see this
    // frame's keys.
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
           // Held means the state at the end of the frame's input. W goes down in 3 and up in 5,
           // so it is held in 3 and 4; Space does both in 7, so it shows both edges and is not
           // held.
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
  // A frame moves the value by 3 * 0.05 = 0.15. The seventh would give 1.05 and is held at 1. In
  // frame 9 the direction turns, and the value drops to zero before it moves, giving -0.15 rather
  // than 0.85. From -0.6 the way back takes four frames and stops at 0 without overshooting.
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
           // 30 pixels give 3.0 in frame 2 alone; frame 3 reads 0 because the motion is not
           // carried over.
           EXPECT_FLOAT_EQ(both.GetAxis("Mouse X"), f == 2 ? 3.0f : 0.0f) << f;
           EXPECT_FLOAT_EQ(both.GetAxis("Mouse Y"), f == 2 ? -1.0f : 0.0f) << f;
         });
}

TEST(InputTest, SeveralTouchesKeepTheirIdsAndPhases) {
  InputState in;
  // Set before the replay, since script positions are fractions of the screen: 0.1 of 1000 and 0.2
  // of 500 both give 100.
  in.screenSize = {1000, 500};
  Replay(R"({"events": [
      {"frame": 1, "touch": {"id": 0, "x": 0.1, "y": 0.2, "phase": "down"}},
      {"frame": 2, "touch": {"id": 1, "x": 0.8, "y": 0.5, "phase": "down"}},
      {"frame": 3, "touch": {"id": 0, "x": 0.2, "y": 0.2, "phase": "move"}},
      {"frame": 4, "touch": {"id": 0, "x": 0.2, "y": 0.2, "phase": "up"}},
      {"frame": 6, "touch": {"id": 2, "x": 0.5, "y": 0.5, "phase": "down"}},
      {"frame": 6, "touch": {"id": 2, "x": 0.5, "y": 0.5, "phase": "up"}}]})",
         7, in, [&](int f) {
           // The argument is the touch's id, not its place in the list: in frame 6 the list holds
           // fingers 1 and 2, and GetTouch(2) finds the tap.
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
               // A lifted finger stays in the list for the frame that reports Ended and leaves it
               // with the next one, so the game gets a frame to see the end.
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
  // Moving the pointer without the button is no touch, so frame 1 has none. The press comes at the
  // centre, (500, 250), and the motion of (10, 5) takes it to (510, 255).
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
  // Both sticks keep their last value until another event changes it, which is why one event
  // drives the axes over several frames.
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
           // The pad presses in 2, the key joins in 3 without a second down edge, the pad lets go
           // in 4 while the key still holds, and the key's release in 5 ends it. The pad's own
           // button has its up edge already in 4.
           EXPECT_EQ(in.GetKey(Key::Space), f >= 2 && f <= 4) << f;
           EXPECT_EQ(in.GetKeyUp(Key::Space), f == 5) << f;
           EXPECT_EQ(in.GetGamepadButtonUp(GamepadButton::A), f == 4) << f;
           // The right trigger holds the left mouse button (fire).
           EXPECT_EQ(in.GetMouseButton(0), f == 6) << f;
           // Keys win over the stick once pressed.
           if (f == 7) {
             // The key's eased value starts from zero, 0.15 after one frame, and replaces the
             // stick's 0.5 instead of adding to it.
             EXPECT_NEAR(in.GetAxis("Horizontal"), 0.15f, 1e-5);
           }
         });
  in.ReleaseAll();
  EXPECT_FALSE(in.GetKey(Key::D));
}

TEST(InputTest, ScriptErrorsNameTheEvent) {
  // The whole message is compared, not a part of it. Events are counted from 0, so a fault in the
  // second one is reported under /events/1.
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

TEST(InputTest, ScriptValuesOfTheWrongTypeAreErrorsWithTheirPath) {
  // A wrong type is refused rather than replaced by a default: down set to null is not taken for a
  // missing down. The large frame number is 2^64 - 1, beyond a signed 64-bit integer, where a
  // plain conversion could make it negative. The last case is broken JSON: the bare W stands in
  // column 11, after three blanks, the six characters of the quoted key with its colon, and one
  // more blank.
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"events": [{"frame": 1, "key": "W", "down": "yes"}]})", "/events/0/down: expected true or false"},
      {R"({"events": [{"frame": 1, "key": "W"}, {"frame": 2, "mouse_button": "left", "down": null}]})",
       "/events/1/down: expected true or false"},
      {R"({"events": [{"t": 0, "touch": {"id": "a", "x": 0.5, "y": 0.5}}]})", "/events/0/touch/id: expected a touch number >= 0"},
      {R"({"events": [{"t": 0, "touch": {"id": 0, "x": 0.5, "y": 0.5, "phase": 3}}]})",
       "/events/0/touch/phase: expected down, move or up"},
      {R"({"events": [{"t": 0, "pad_button": "a", "down": 1}]})", "/events/0/down: expected true or false"},
      {R"({"events": [{"t": 0, "mouse_move": [1, "x"]}]})", "/events/0/mouse_move/1: expected [dx, dy]"},
      {R"({"events": [{"frame": 18446744073709551615, "key": "W"}]})", "/events/0/frame: expected a frame number >= 1"},
      {"{\"events\": [\n  {\"frame\": 1,\n   \"key\": W}]}",
       "invalid JSON: parse error at line 3, column 11: syntax error while parsing value - invalid literal; last read: '\"key\": W'"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.json, error)) << c.json;
    EXPECT_EQ(error, c.error);
  }
}

TEST(InputTest, UnknownScriptKeysWarnWithTheirPath) {
  std::string error;
  auto s = InputScript::Parse(
      R"({"events": [{"frame": 1, "key": "W", "dwn": false}, {"t": 0, "touch": {"x": 0, "y": 0, "pressure": 1}}], "speed": 2})",
      error);
  ASSERT_TRUE(s) << error;
  // Unknown keys do not fail the script, they are listed. The vector is compared as a whole, so
  // the order counts too: the events come first and the top-level speed last.
  EXPECT_EQ(s->warnings(), (std::vector<std::string>{"/events/0/dwn: unknown key, ignored",
                                                     "/events/1/touch/pressure: unknown key, ignored",
                                                     "/speed: unknown key, ignored"}));
}

TEST(InputTest, DeviceValuesStayFiniteAndBounded) {
  // A script (or a broken driver) sends motion of 1e300 pixels, NaN and infinities: what reaches
  // the game is finite and bounded, and later motion still works.
  std::string error;
  // 1e300 is a valid double but far above the largest float, about 3.4e38, so narrowing it
  // unbounded would give infinity.
  auto s = InputScript::Parse(R"({"events": [{"frame": 1, "mouse_move": [1e300, -1e300]},
      {"frame": 2, "pad_stick": "right", "value": [1e300, 0]},
      {"frame": 3, "touch": {"id": 0, "x": 1e300, "y": 0.5}}]})",
                              error);
  ASSERT_TRUE(s) << error;
  InputState in;
  for (long f = 1; f <= 3; ++f) {
    in.BeginFrame();
    s->Apply(f, 0, in);
    in.UpdateAxes(kDt);
    for (const char* axis : {"Mouse X", "Mouse Y"}) {
      EXPECT_TRUE(std::isfinite(in.GetAxis(axis))) << f;
      // Motion is limited to 10000 pixels, as the direct OnMouseMove call further down shows, and
      // at 0.1 a pixel this gives 1000.
      EXPECT_LE(std::abs(in.GetAxis(axis)), 1000.0f) << f;
    }
  }
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_TRUE(std::isfinite(in.touches()[0].position.x));
  const float nan = std::nanf(""), inf = INFINITY;
  in.BeginFrame();
  in.OnMouseMove({nan, inf});
  EXPECT_EQ(in.mouseDelta(), Vec2(0, 10000));
  in.BeginFrame();
  in.OnMouseMove({3, -4});
  in.OnScroll(nan);
  in.OnTouch(0, {nan, 2}, TouchPhase::Moved);
  in.gamepadMove = {nan, 5};
  // Even the time step is NaN here. The stick's NaN reads as 0 and its 5 as full tilt, 1.
  in.UpdateAxes(nan);
  EXPECT_EQ(in.mouseDelta(), Vec2(3, -4));
  EXPECT_EQ(in.scrollDelta(), 0);
  EXPECT_TRUE(std::isfinite(in.touches()[0].position.x));
  EXPECT_EQ(in.GetAxis("Horizontal"), 0);
  EXPECT_EQ(in.GetAxis("Vertical"), 1);
  EXPECT_TRUE(std::isfinite(in.mousePosition().x) && std::isfinite(in.mousePosition().y));
}

TEST(InputTest, EventsOutOfOrderInTheFileApplyAtTheirMomentInFileOrder) {
  // Frame and time events mixed, later ones first in the file: each applies once when due, and
  // the events due in one frame go in file order (W up after W down in frame 3).
  std::string error;
  auto s = InputScript::Parse(R"({"events": [
      {"frame": 3, "key": "W"}, {"t": 0.1, "key": "W", "down": false}, {"frame": 1, "key": "A"},
      {"t": 0.0, "key": "S"}, {"frame": 900000, "key": "D"}]})",
                              error);
  ASSERT_TRUE(s) << error;
  InputState in;
  in.BeginFrame();
  // At 0.05 s just the event at t 0.0 and the one for frame 1 are due; the one at t 0.1 has to
  // wait.
  s->Apply(1, 0.05, in);
  EXPECT_TRUE(in.GetKeyDown(Key::A));
  EXPECT_TRUE(in.GetKeyDown(Key::S));
  EXPECT_FALSE(in.GetKey(Key::W));
  in.BeginFrame();
  // Frame 2 is skipped, and the event at t 0.1 is applied late, together with that of frame 3. The
  // file lists W down first; the other way round W would still be held at the end.
  s->Apply(3, 0.15, in);
  EXPECT_TRUE(in.GetKeyDown(Key::W));
  EXPECT_TRUE(in.GetKeyUp(Key::W));
  EXPECT_FALSE(in.GetKey(Key::W));
  EXPECT_FALSE(s->finished());
  in.BeginFrame();
  // The jump leaves just D to apply, and the script counts as finished once nothing is waiting.
  s->Apply(900000, 1e6, in);
  EXPECT_TRUE(in.GetKeyDown(Key::D));
  EXPECT_TRUE(s->finished());
}

TEST(InputTest, AScriptThatIsNoRegularFileIsRefusedAtOnce) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("rimfire_script_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::string error;
  // Opening a FIFO for reading used to wait for a writer for good.
  EXPECT_FALSE(InputScript::Load((dir / "fifo").string(), error));
  EXPECT_EQ(error, (dir / "fifo").string() + ": is not a regular file");
  EXPECT_FALSE(InputScript::Load(dir.string(), error));
  EXPECT_EQ(error, dir.string() + ": is a folder, not a file");
  // The unnamed stream closes at the end of the statement, so the file is complete before Load
  // reads it.
  std::ofstream(dir / "bad.json") << "{\"events\": [{\"frame\": 1, \"key\": \"W\", \"down\": null}]}";
  EXPECT_FALSE(InputScript::Load((dir / "bad.json").string(), error));
  // Load puts the path before the message that Parse gives.
  EXPECT_EQ(error, (dir / "bad.json").string() + ": /events/0/down: expected true or false");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rf
