#pragma once
// The SDL window with its OpenGL 3.3 core context, and the device event pump.
#include <memory>
#include <string>

#include "engine/core/input.h"

namespace rf {

struct WindowEvents {
  bool quit = false;
  bool focusLost = false;
  bool focusGained = false;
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
  void SetVsync(bool on);
  void ToggleFullscreen();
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
};

}  // namespace rf
