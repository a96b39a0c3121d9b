#pragma once
// The application: command line, window, the main loop in the engine's frame order, scripted
// input, the trace and screenshots. The game fills the hooks before Run.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/options.h"
#include "engine/core/world.h"

namespace rf {

class Window;
class InputScript;

/// Spaces frames at a target rate: how long to wait before the next frame may start.
class FramePacer {
 public:
  /// Seconds to sleep at `now` (seconds on a steady clock); 0 when the target is not positive.
  double Wait(double now, int targetFrameRate);

 private:
  double _deadline = 0;
};

class App {
 public:
  explicit App(AppOptions options);
  ~App();

  /// The running app, or null (tests and tools run without one).
  static App* Current();

  /// Runs until quit or the frame count; returns the process exit code.
  int Run();
  /// Runs `app` the way the platform wants its main loop: on the desktop the same as Run; in
  /// the browser each frame returns to the page, and the app lives on after this returns 0.
  static int RunOwned(std::unique_ptr<App> app);
  void Quit() { _quit = true; }
  /// Desktop fullscreen on or off; nothing headless or offscreen.
  void SetFullscreen(bool on);

  World& world() { return *_world; }
  const AppOptions& options() const { return _options; }
  bool headless() const { return _options.headless; }
  /// True where the screen is the main input (a phone or tablet browser); the desktop build
  /// leaves that to --touch.
  bool touchScreen() const;
  /// False between a focus loss (or minimise) and the focus coming back.
  bool focused() const { return _focused; }
  int width() const;
  int height() const;
  /// Frames completed since start.
  long frame() const { return _frame; }

  // Hooks the game and the engine layers fill in.
  /// Makes the first scene; false ends the run with exit code 1.
  std::function<bool(App&)> startScene;
  /// Draws the world into the current GL context (absent headless).
  std::function<void(World&, int width, int height)> render;
  /// Run between frames (scene switches happen here).
  std::vector<std::function<void(App&)>> frameBoundary;
  /// Focus lost (or minimised, or sent to the background) and regained; called on each change.
  std::vector<std::function<void(bool focused)>> focusChanged;
  /// Called before the window closes (release GL resources here).
  std::vector<std::function<void()>> shutdown;

  /// Writes a state sample of every component that publishes one.
  void WriteStateSample();

 private:
  bool Setup(int& exitCode);
  void RunOneFrame(float dt);
  /// One frame unless the run is over (quit or the frame count); false when it is.
  bool Step(double& last);
  void Finish();
  void Pace();

  AppOptions _options;
  std::unique_ptr<World> _world;
  std::unique_ptr<Window> _window;
  std::unique_ptr<InputScript> _script;
  long _frame = 0;
  bool _quit = false;
  bool _screenshotTaken = false;
  bool _focused = true;
  FramePacer _pacer;
};

}  // namespace rf
