// The SDL event pump of the window, fed real SDL events on the offscreen video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/app/window.h"
#include "engine/core/input.h"

namespace rf {
namespace {

class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!window.Open("test", 320, 200, true, false, error)) GTEST_SKIP() << "no offscreen GL: " << error;
    window.Pump(input);  // whatever SDL queued while opening
    input.BeginFrame();
  }
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Push(e);
  }
  void WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    Push(e);
  }
  WindowEvents Frame() {
    input.BeginFrame();
    return window.Pump(input);
  }
  Window window;
  InputState input;
};

TEST_F(WindowEventsTest, KeysMouseFingersPadAndFocusReachTheInputState) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_LSHIFT;
  Push(key);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_RIGHT;
  button.button.x = 40;
  button.button.y = 50;
  Push(button);
  SDL_Event pad{};
  pad.type = SDL_CONTROLLERBUTTONDOWN;
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_START;
  Push(pad);
  // Fingers with the huge ids some devices use become touches 0 and 1.
  Finger(SDL_FINGERDOWN, 90000000001, 0.25f, 0.5f);
  Finger(SDL_FINGERDOWN, 90000000007, 0.75f, 0.25f);
  WindowEvents ev = Frame();
  EXPECT_FALSE(ev.focus);
  EXPECT_TRUE(input.GetKeyDown(Key::LeftShift));
  EXPECT_TRUE(input.GetMouseButtonDown(1));
  EXPECT_EQ(input.mousePosition(), Vec2(40, 150));  // origin bottom-left
  EXPECT_TRUE(input.GetGamepadButtonDown(GamepadButton::Start));
  EXPECT_TRUE(input.GetKeyDown(Key::Escape));  // Start pauses, like Escape
  ASSERT_EQ(input.touches().size(), 2u);
  EXPECT_EQ(input.touches()[0].id, 0);
  EXPECT_EQ(input.touches()[0].position, Vec2(80, 100));
  EXPECT_EQ(input.touches()[1].id, 1);
  EXPECT_EQ(input.touches()[1].position, Vec2(240, 150));

  // The first finger lifts and a new one lands: it reuses the free id 0.
  Finger(SDL_FINGERUP, 90000000001, 0.25f, 0.5f);
  Frame();
  Finger(SDL_FINGERDOWN, 90000000003, 0.5f, 0.5f);
  Frame();
  ASSERT_NE(input.GetTouch(0), nullptr);
  EXPECT_EQ(input.GetTouch(0)->phase, TouchPhase::Began);
  EXPECT_EQ(input.GetTouch(0)->position, Vec2(160, 100));
  EXPECT_EQ(input.GetTouch(1)->phase, TouchPhase::Stationary);

  // Minimising reports the loss once; a focus event later in the same pump wins.
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  ev = Frame();
  ASSERT_TRUE(ev.focus);
  EXPECT_FALSE(*ev.focus);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  ev = Frame();
  ASSERT_TRUE(ev.focus);
  EXPECT_TRUE(*ev.focus);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_TRUE(Frame().quit);
}

}  // namespace
}  // namespace rf
