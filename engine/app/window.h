#pragma once
// The SDL window with its OpenGL 3.3 core context, and the device event pump.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/input.h"

namespace rf {

struct WindowEvents {
  bool quit = false;
  /// Set when the window lost focus (or was minimised, or the app went to the background) or
  /// got it back during the pump: the state it ended in.
  std::optional<bool> focus;
  bool resized = false;
};

class Window {
 public:
  ~Window();
  /// Opens a window (or an offscreen surface). Returns false with `error` set on failure.
  bool Open(const std::string& title, int width, int height, bool offscreen, bool fullscreen,
            std::string& error);
  /// Reads SDL events into the input state.
  WindowEvents Pump(InputState& input);
  void Swap();
  int width() const { return _width; }
  int height() const { return _height; }
  /// Asks for vsync; `vsync()` tells whether the driver gave it.
  void SetVsync(bool on);
  bool vsync() const { return _vsync; }
  void ToggleFullscreen();
  /// Desktop fullscreen on or off (nothing on an offscreen surface).
  void SetFullscreen(bool on);
  bool fullscreen() const;
  /// Locks or frees the mouse as the input state asks.
  void ApplyCursor(const InputState& input);
  /// Saves the current back buffer as a PNG.
  bool Screenshot(const std::string& path) const;
  bool isOpen() const { return _window != nullptr; }

 private:
  void* _window = nullptr;   // SDL_Window
  void* _context = nullptr;  // SDL_GLContext
  void* _controller = nullptr;  // SDL_GameController
  int _width = 0, _height = 0;
  bool _cursorLockedApplied = false;
  bool _vsync = false;
  bool _focused = true;
  bool _triggers[2] = {};
  std::map<int64_t, int> _fingers;  // SDL finger id -> touch id
};

}  // namespace rf
