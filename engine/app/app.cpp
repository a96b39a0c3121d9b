#include "engine/app/app.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/app/input_script.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/app/window.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/store.h"
#include "engine/core/trace.h"

namespace rf {
namespace {
App* g_app = nullptr;
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

App::App(AppOptions options) : _options(std::move(options)) {
  g_app = this;
  _world = std::make_unique<World>();
}

App::~App() {
  for (auto& f : shutdown) f();
  _world.reset();
  _window.reset();
  TraceLog().Close();
  if (g_app == this) g_app = nullptr;
}

App* App::Current() { return g_app; }

int App::width() const { return _window ? _window->width() : _options.width; }
int App::height() const { return _window ? _window->height() : _options.height; }

void App::SetFullscreen(bool on) {
  if (_window && !_options.offscreen) _window->SetFullscreen(on);
}

bool App::Setup(int& exitCode) {
  Rng().Seed(_options.seed);
  if (!_options.prefs.empty()) SetPrefsFolder(_options.prefs);
  if (!_options.trace.empty() && !TraceLog().Open(_options.trace)) {
    exitCode = 1;
    return false;
  }
  if (!_options.input.empty()) {
    std::string err;
    auto s = InputScript::Load(_options.input, err);
    if (!s) {
      log::Error("input script " + err);
      exitCode = 1;
      return false;
    }
    for (auto& w : s->warnings()) log::Warning("input script " + w);
    _script = std::make_unique<InputScript>(std::move(*s));
  }
  Input().mouseAsTouch = _options.touch;
  Input().screenSize = Vec2(float(_options.width), float(_options.height));
  if (!_options.headless) {
    _window = std::make_unique<Window>();
    std::string err;
    if (!_window->Open("Rimfire", _options.width, _options.height, _options.offscreen,
                       _options.fullscreen, err)) {
      log::Error(err);
      _window.reset();
      exitCode = 1;
      return false;
    }
    // A scripted run with a fixed frame time goes as fast as it can.
    if (_options.dt > 0) _window->SetVsync(false);
    Input().screenSize = Vec2(float(_window->width()), float(_window->height()));
  }
  RegisterAudioTypes();
  // Headless runs never touch a sound device; sources keep their state all the same. The
  // window comes first, so a run with no display stops before the sound device is probed.
  _world->AddSystem(std::make_unique<AudioSystem>(
      *_world, AudioDevice::Open(_options.headless ? AudioDeviceKind::Null : AudioDeviceKind::Default)));
  if (startScene && !startScene(*this)) {
    exitCode = 1;
    return false;
  }
  return true;
}

int App::Run() {
  int exitCode = 0;
  if (!Setup(exitCode)) return exitCode;
  double last = Now();
  while (Step(last)) {
  }
  Finish();
  return exitCode;
}

bool App::Step(double& last) {
  if (_quit || (_options.frames >= 0 && _frame >= _options.frames)) return false;
  double start = Now();
  float dt = _options.dt > 0 ? _options.dt : float(std::min(start - last, 0.25));
  last = start;
  RunOneFrame(dt);
  if (_options.dt == 0 || !_options.headless) Pace();
  return true;
}

void App::Finish() {
  if (_window && !_options.screenshot.empty() && !_screenshotTaken) {
    // No --at-frame (or the run ended first): the last frame drawn.
    _window->Screenshot(_options.screenshot);
  }
}

#ifdef __EMSCRIPTEN__
// The browser owns the loop: each frame returns to it (requestAnimationFrame paces them), and
// the app lives on after main returns until the game quits.
namespace {
struct BrowserRun {
  std::unique_ptr<App> app;
  double last;
};
}  // namespace

int App::RunOwned(std::unique_ptr<App> app) {
  int exitCode = 0;
  if (!app->Setup(exitCode)) return exitCode;
  auto* run = new BrowserRun{std::move(app), Now()};
  emscripten_set_main_loop_arg(
      [](void* arg) {
        auto* r = static_cast<BrowserRun*>(arg);
        if (r->app->Step(r->last)) {
          // The page (and its tests) can follow the game's frames.
          EM_ASM({ Module.gameFrame = $0; }, double(r->app->frame()));
          return;
        }
        r->app->Finish();
        emscripten_cancel_main_loop();
        delete r;
        EM_ASM(if (Module.onGameExit) Module.onGameExit(););
      },
      run, 0, 0);
  return 0;
}

bool App::touchScreen() const {
  return EM_ASM_INT(return (window.matchMedia && matchMedia('(pointer: coarse)').matches) ? 1 : 0;) != 0;
}
#else
int App::RunOwned(std::unique_ptr<App> app) { return app->Run(); }

bool App::touchScreen() const { return false; }
#endif

void App::RunOneFrame(float dt) {
  InputState& input = Input();
  input.BeginFrame();
  std::optional<bool> focus;
  if (_window) {
    WindowEvents ev = _window->Pump(input);
    if (ev.quit) _quit = true;
    focus = ev.focus;
  }
  World& w = *_world;
  if (_script) {
    _script->Apply(_frame + 1, w.time().unscaledTime + dt, input);
    if (_script->quitRequested()) _quit = true;
    if (auto f = _script->TakeFocusChange()) focus = f;
  }
  if (focus && *focus != _focused) {
    _focused = *focus;
    // Keys held when the window went away would never see their release.
    if (!_focused) input.ReleaseAll();
    for (auto& f : focusChanged) f(_focused);
  }
  input.UpdateAxes(dt);
  w.BeginFrame(dt);
  w.RunFrame();
  if (_window) {
    if (render) {
      render(w, _window->width(), _window->height());
    } else {
      glViewport(0, 0, _window->width(), _window->height());
      glClearColor(0.45f, 0.62f, 0.85f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (!_options.screenshot.empty() && _options.atFrame == _frame + 1) {
      _window->Screenshot(_options.screenshot);
      _screenshotTaken = true;
    }
  }
  w.EndFrame();
  if (_window) {
    _window->ApplyCursor(input);
    _window->Swap();
  }
  ++_frame;
  if (_options.stateEvery > 0 && _frame % _options.stateEvery == 0) WriteStateSample();
  for (auto& f : frameBoundary) f(*this);
}

double FramePacer::Wait(double now, int targetFrameRate) {
  if (targetFrameRate <= 0) {
    _deadline = 0;
    return 0;
  }
  double period = 1.0 / targetFrameRate;
  // Deadlines step by whole periods so sleeping late once does not slow the average; after a
  // long stall the schedule starts over instead of rushing frames to catch up.
  _deadline = _deadline == 0 || now - _deadline > period ? now + period : _deadline + period;
  return std::max(0.0, _deadline - now);
}

void App::Pace() {
#ifdef __EMSCRIPTEN__
  return;  // requestAnimationFrame paces the browser's frames
#endif
  // With vsync the display paces the frames; the target frame rate applies when it is off.
  if (_window && _window->vsync()) return;
  double wait = _pacer.Wait(Now(), _world->time().targetFrameRate);
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

void App::WriteStateSample() {
  if (!TraceLog().isOpen()) return;
  nlohmann::json state = nlohmann::json::object();
  std::vector<GameObject*> stack(_world->roots().rbegin(), _world->roots().rend());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    nlohmann::json mine = nlohmann::json::object();
    for (auto& c : o->components()) {
      nlohmann::json out = nlohmann::json::object();
      bool wrote = c->WriteState(out) || (c->type().writeState && c->type().writeState(*c, out));
      if (wrote) mine[c->type().name] = out;
    }
    if (!mine.empty()) {
      // Objects that share a name keep their own entries: "Crate", "Crate#2", "Crate#3" ...
      std::string key = o->name;
      for (int n = 2; state.contains(key); ++n) key = o->name + "#" + std::to_string(n);
      state[key] = std::move(mine);
    }
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
  }
  TraceLog().State(state);
}

}  // namespace rf
