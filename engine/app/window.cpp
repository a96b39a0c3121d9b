/*
 * Wraps one SDL window, its GL context and at most one open game controller, and feeds device
 * input to the game. Open has to succeed first, since Pump, Swap and Screenshot rely on the window
 * and context it creates. Pump moves queued SDL events into InputState and reports quit, focus and
 * resize to its caller; ApplyCursor goes the other way and carries the cursor state out to SDL.
 * Positions reach the game in drawable pixels with y pointing up, so SDL's downward y is flipped
 * on the way in.
 */
#include "engine/app/window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/log.h"

namespace rf {
namespace {
// Letters, digits and F1 to F12 are mapped by offset, so those runs in Key must stay unbroken and
// in order: SDLK_c lies 2 past SDLK_a and becomes Key::A + 2. A key not covered here gives
// nullopt, which Pump drops.
std::optional<Key> FromSdl(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return Key(uint16_t(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return Key(uint16_t(Key::Num0) + (k - SDLK_0));
  switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN: return Key::Return;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftCtrl;
    case SDLK_RCTRL: return Key::RightCtrl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    default: break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F12) return Key(uint16_t(Key::F1) + (k - SDLK_F1));
  return std::nullopt;
}
// The two triggers have no case here because SDL reports them as axes; Pump turns those into
// buttons itself.
std::optional<GamepadButton> PadButton(uint8_t b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DPadRight;
    default: return std::nullopt;
  }
}
// SDL counts left, middle and right as 1, 2 and 3, while the input state gets 0 for left, 1 for
// right and 2 for middle. Other buttons give -1 and are ignored by Pump.
int ButtonIndex(uint8_t b) {
  if (b == SDL_BUTTON_LEFT) return 0;
  if (b == SDL_BUTTON_RIGHT) return 1;
  if (b == SDL_BUTTON_MIDDLE) return 2;
  return -1;
}
}  // namespace

// The context goes before its window, and the SDL subsystems last. A Window that was never opened
// skips SDL_QuitSubSystem, since SDL counts starts and stops and this would cancel a start made
// elsewhere.
Window::~Window() {
  if (_controller) SDL_GameControllerClose((SDL_GameController*)_controller);
  if (_context) SDL_GL_DeleteContext((SDL_GLContext)_context);
  if (_window) SDL_DestroyWindow((SDL_Window*)_window);
  if (_window || _context) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool Window::Open(const std::string& title, int width, int height, bool offscreen, bool fullscreen,
                  std::string& error) {
#ifdef __EMSCRIPTEN__
  // The page's canvas is the window: WebGL2, which is OpenGL ES 3.0.
  (void)offscreen;
  const bool browser = true;
#else
  const bool browser = false;
#endif
  if (offscreen && !browser) {
    // SDL chooses its video driver when the video subsystem starts, so the hint has to come first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  } else if (!browser) {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    // Stops early with a helpful text when neither variable names a display; empty counts as
    // unset. Setting SDL_VIDEODRIVER skips this test and leaves the decision to SDL.
    if ((!d || !*d) && (!w || !*w) && !(forced && *forced)) {
      error = "no display to open a window on; run with --headless (no rendering) or --offscreen (render without a display)";
      return false;
    }
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return false;
  }
  // These attributes must be set before SDL_CreateWindow, which already uses them to pick the
  // window's pixel format.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, browser ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, browser ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width, height, flags);
  if (!win) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    return false;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  if (!ctx) {
    error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    return false;
  }
  // Stored only when both exist, so after a failed first Open isOpen() is false and the destructor
  // has nothing to release.
  _window = win;
  _context = ctx;
  // On a high-density display this can be larger than the size asked for, such as 2560x1440 for a
  // 1280x720 window.
  SDL_GL_GetDrawableSize(win, &_width, &_height);
  SetVsync(true);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) {
      _controller = SDL_GameControllerOpen(i);
      break;
    }
  return true;
}

void Window::SetVsync(bool on) {
  // Zero means the interval was accepted; a refusal leaves vsync() false.
  int r = SDL_GL_SetSwapInterval(on ? 1 : 0);
  _vsync = on && r == 0;
}

void Window::ToggleFullscreen() { SetFullscreen(!fullscreen()); }

bool Window::fullscreen() const {
  return _window && (SDL_GetWindowFlags((SDL_Window*)_window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::SetFullscreen(bool on) {
  if (!_window || on == fullscreen()) return;
  SDL_SetWindowFullscreen((SDL_Window*)_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

WindowEvents Window::Pump(InputState& input) {
  WindowEvents out;
  SDL_Event e;
  input.screenSize = Vec2(float(_width), float(_height));
  // Mouse events come in window coordinates; on high-density displays the drawable has more
  // pixels than that, and the game works in drawable pixels.
  int windowW = 1, windowH = 1;
  SDL_GetWindowSize((SDL_Window*)_window, &windowW, &windowH);
  Vec2 scale{float(_width) / float(std::max(1, windowW)), float(_height) / float(std::max(1, windowH))};
  // With a 1280x720 window on a 2560x1440 drawable the scale is 2, so a click at (100, 50) becomes
  // (200, 1440 - 100) = (200, 1340).
  auto pixel = [&](int x, int y) { return Vec2(float(x) * scale.x, float(_height) - float(y) * scale.y); };
  bool stopPumping = false;
  while (!stopPumping && SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: out.quit = true; break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Auto-repeat is dropped, so holding a key gives one press, and holding F11 toggles once.
        if (e.key.repeat) break;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
        if (auto k = FromSdl(e.key.keysym.sym)) input.OnKey(*k, e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // real touches arrive as fingers
        if (int b = ButtonIndex(e.button.button); b >= 0) {
          input.OnMousePosition(pixel(e.button.x, e.button.y));
          input.OnMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // Movement is passed on even while the cursor is locked; the position isn't, as it is
        // pinned to the middle after the loop.
        input.OnMouseMove({float(e.motion.xrel) * scale.x, float(-e.motion.yrel) * scale.y});
        if (!input.cursorLocked()) input.OnMousePosition(pixel(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEWHEEL: input.OnScroll(float(e.wheel.y)); break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger coordinates are fractions of the window from 0 to 1, so they scale by the
        // drawable size directly: y 0.25 at height 1440 gives 0.75 * 1440 = 1080.
        Vec2 p{e.tfinger.x * _width, (1.0f - e.tfinger.y) * _height};
        TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                        : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                 : TouchPhase::Moved;
        // Game code sees small ids: the lowest free one from the finger's touch to its lift.
        auto it = _fingers.find(int64_t(e.tfinger.fingerId));
        if (it == _fingers.end()) {
          // A move or lift whose start was not seen has no id and is dropped.
          if (ph != TouchPhase::Began) break;
          // If two fingers hold ids 0 and 1 and the first lifts, the next finger to land gets 0
          // while the other keeps 1.
          int id = 0;
          while (std::any_of(_fingers.begin(), _fingers.end(), [id](auto& f) { return f.second == id; })) ++id;
          it = _fingers.emplace(int64_t(e.tfinger.fingerId), id).first;
        }
        input.OnTouch(it->second, p, ph);
        if (ph == TouchPhase::Ended) _fingers.erase(it);
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (auto b = PadButton(e.cbutton.button)) input.OnGamepadButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        // This event carries an instance id, whereas the added event below carries a device index,
        // so the open controller's instance id is what gets compared. Unplugging a different
        // controller changes nothing.
        if (_controller && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick((SDL_GameController*)_controller)) == e.cdevice.which) {
          SDL_GameControllerClose((SDL_GameController*)_controller);
          _controller = nullptr;
          // Forgotten so that a trigger already held on the next controller is reported as a new
          // press.
          _triggers[0] = _triggers[1] = false;
          input.OnGamepadConnected(false);
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND: out.focus = _focused = false; break;
      case SDL_APP_DIDENTERFOREGROUND: out.focus = _focused = true; break;
      case SDL_APP_TERMINATING: out.quit = true; break;
      case SDL_CONTROLLERDEVICEADDED:
        if (!_controller) _controller = SDL_GameControllerOpen(e.cdevice.which);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED: out.focus = _focused = false; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: out.focus = _focused = true; break;
#ifdef __EMSCRIPTEN__
          // The browser tab was hidden (another tab, the phone's home screen) or shown again.
          // The page stops drawing while hidden, so both arrive together on its return: the
          // rest waits for the next frame, and the game sees the loss (and pauses) first.
          case SDL_WINDOWEVENT_HIDDEN:
            out.focus = _focused = false;
            stopPumping = true;
            break;
          case SDL_WINDOWEVENT_SHOWN: out.focus = _focused = true; break;
#endif
          case SDL_WINDOWEVENT_RESTORED:
            // Restoring a minimised window gives focus back (un-maximising keeps it as it was).
            if (!_focused) out.focus = _focused = (SDL_GetWindowFlags((SDL_Window*)_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            SDL_GL_GetDrawableSize((SDL_Window*)_window, &_width, &_height);
            out.resized = true;
            break;
        }
        break;
    }
  }
  if (_controller) {
    auto* c = (SDL_GameController*)_controller;
    input.OnGamepadConnected(true);
    const SDL_GameControllerAxis triggerAxes[2] = {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
    const GamepadButton triggerButtons[2] = {GamepadButton::LeftTrigger, GamepadButton::RightTrigger};
    for (int i = 0; i < 2; ++i) {
      // Triggers run from 0 to 32767, so they count as pulled past about half. Only a change is
      // sent: a pull to 20000 gives one press, and falling back to 10000 gives one release.
      bool pulled = SDL_GameControllerGetAxis(c, triggerAxes[i]) > 16384;
      if (pulled != _triggers[i]) input.OnGamepadButton(triggerButtons[i], _triggers[i] = pulled);
    }
    auto axis = [c](SDL_GameControllerAxis a) {
      float v = SDL_GameControllerGetAxis(c, a) / 32767.0f;
      // Readings under 0.15 count as a stick at rest: 4000 / 32767 is about 0.12 and becomes 0.
      // The lower clamp is for -32768, which divides to slightly below -1.
      return std::abs(v) < 0.15f ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    };
    input.gamepadMove = Vec2(axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY));
    input.gamepadLook = Vec2(axis(SDL_CONTROLLER_AXIS_RIGHTX), -axis(SDL_CONTROLLER_AXIS_RIGHTY));
  }
  // A locked cursor sits in the middle of the window, as UI code expects.
  if (input.cursorLocked()) input.OnMousePosition({_width * 0.5f, _height * 0.5f});
  // Set again because a resize handled in the loop may have changed the size since the start.
  input.screenSize = Vec2(float(_width), float(_height));
  return out;
}

void Window::ApplyCursor(const InputState& input) {
  if (input.cursorLocked() != _cursorLockedApplied) {
    SDL_SetRelativeMouseMode(input.cursorLocked() ? SDL_TRUE : SDL_FALSE);
    _cursorLockedApplied = input.cursorLocked();
  }
  // A locked cursor stays hidden even when cursorVisible() is true.
  SDL_ShowCursor(input.cursorVisible() && !input.cursorLocked() ? SDL_ENABLE : SDL_DISABLE);
}

void Window::Swap() { SDL_GL_SwapWindow((SDL_Window*)_window); }

// Call it before Swap, since the back buffer's content is undefined after a swap, and with the
// default framebuffer bound for reading, which GL_BACK requires.
bool Window::Screenshot(const std::string& path) const {
  std::vector<unsigned char> px(size_t(_width) * _height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // Alpha left by rendering is overwritten so that the PNG is opaque.
  for (auto i = 0u; i < px.size(); i += 4) px[i + 3] = 255;
  // GL returns the bottom row first, while PNG stores the top row first. The setting is global to
  // stb_image_write and stays on for later writes.
  stbi_flip_vertically_on_write(1);
  if (!stbi_write_png(path.c_str(), _width, _height, 4, px.data(), _width * 4)) {
    log::Error("screenshot " + path + " cannot be written");
    return false;
  }
  return true;
}

}  // namespace rf
