/*
 * Carries scene loads from request to running scene. Start queues a load and prepares it at once,
 * on a worker thread, or one stage per frame boundary; FrameBoundary then takes loads from the
 * front of the queue and activates or fails them. The worker fills the load's description and
 * after-build steps, and setting _prepared hands them to the main thread. LoadNow goes through the
 * same preparing and activating without the queue.
 */
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/scene/asset_ref.h"

namespace rf {
namespace {
SceneManager* g_current = nullptr;
// Progress marks: the file is read by 0.05, the objects by 0.4, the prepare steps (the
// navigation bake takes most of a level's load) by 0.9.
constexpr float kRead = 0.05f, kObjects = 0.4f, kPrepared = 0.9f;
}  // namespace

// Destroying a thread that is still joinable would terminate the program.
SceneLoad::~SceneLoad() {
  if (_worker.joinable()) _worker.join();
}

// Finishes the preparing by joining the worker or by running the remaining stages here. The switch
// itself still waits for FrameBoundary.
void SceneLoad::WaitPrepared() {
  if (_worker.joinable()) _worker.join();
  while (_nextStage && !_prepared) _nextStage();
}

SceneManager::SceneManager(World& world) : _world(world), _previous(g_current) { g_current = this; }

SceneManager::~SceneManager() {
  for (auto& load : _pending) {
    // The worker uses this manager and its prepare steps, so it must end before they are
    // destroyed. The load may live on in a caller's shared_ptr.
    if (load->_worker.joinable()) load->_worker.join();
    load->_nextStage = nullptr;  // it would prepare with this manager's steps
  }
  if (g_current == this) g_current = _previous;
}

SceneManager* SceneManager::Current() { return g_current; }

bool SceneManager::LoadSceneList(const std::string& path) {
  std::vector<std::string> errors;
  bool ok = _list.Load(path, errors);
  for (auto& e : errors) log::Error(e);
  return ok;
}

SceneEntry SceneManager::FileEntry(const std::string& path) {
  return {-1, std::filesystem::path(path).stem().string(), path};
}

// Runs on the loading thread for background loads: it touches no world and no handles.
void SceneManager::Prepare(SceneLoad& load) {
  while (!PrepareStage(load)) {
  }
}

// Stage 0 reads the file and stage n runs prepare step n - 1. With two steps the calls return
// false, false, true; a failed read returns true at once, with the errors in the description.
bool SceneManager::PrepareStage(SceneLoad& load) {
  const int stage = load._stage++;
  if (stage == 0) {
    std::string text, error;
    if (!Assets::ReadText(load._entry.path, text, error)) {
      load._desc.file = load._entry.path;
      load._desc.errors.push_back(error);
    } else {
      load._progress = kRead;
      load._desc = ReadSceneText(text, load._entry.path, [&load](float f) {
        load._progress = kRead + (kObjects - kRead) * f;
      });
    }
  } else if (load._desc.ok() && size_t(stage) <= _prepareSteps.size()) {
    const size_t i = size_t(stage - 1);
    // Each step gets an equal part of the range: with two steps the share is 0.25, so they cover
    // 0.4 to 0.65 and 0.65 to 0.9.
    const float share = (kPrepared - kObjects) / float(std::max<size_t>(_prepareSteps.size(), 1));
    const float from = kObjects + share * float(i);
    Progress progress = [&load, from, share](float f) {
      // Workers may report out of order: the load's progress never goes back.
      float want = from + share * std::clamp(f, 0.0f, 1.0f);
      float now = load._progress.load();
      // A failed exchange reloads `now`, so the loop also ends when another thread has stored a
      // higher value.
      while (want > now && !load._progress.compare_exchange_weak(now, want)) {
      }
    };
    if (auto after = _prepareSteps[i](load._desc, progress)) load._afterBuild.push_back(std::move(after));
    // Completes the step's share even if the step reported no progress, as with the plain
    // PrepareStep form.
    progress(1);
  }
  const bool more = load._desc.ok() && size_t(load._stage) <= _prepareSteps.size();
  if (more) return false;
  load._progress = load._desc.ok() ? kPrepared : 0.0f;
  // Must come last: once this is true the main thread may read what the worker wrote.
  load._prepared = true;
  return true;
}

std::shared_ptr<SceneLoad> SceneManager::Start(const SceneEntry* scene, std::string missing, bool background) {
  auto load = std::make_shared<SceneLoad>();
  _pending.push_back(load);
  // An unknown scene still gives the caller a load, already prepared but with an error, so it
  // fails in its turn at a frame boundary.
  if (!scene) {
    load->_entry = {-1, missing, ""};
    load->_desc.errors.push_back("no scene " + missing + " in the scene list " + _list.path());
    load->_prepared = true;
    return load;
  }
  load->_entry = *scene;
  if (!background) {
    Prepare(*load);
    return load;
  }
  // The closures take a raw pointer because a shared_ptr stored inside the load would keep it
  // alive for ever. The queue holds the load until it is done.
  SceneLoad* raw = load.get();
  if (!loadOnThread) {
    // No threads: a stage each frame boundary, so the loading screen still draws and moves.
    raw->_nextStage = [this, raw] { return PrepareStage(*raw); };
    return load;
  }
  raw->_worker = std::thread([this, raw] {
    detail::t_deferHandles = true;
    Prepare(*raw);
  });
  return load;
}

std::shared_ptr<SceneLoad> SceneManager::LoadScene(int buildIndex) {
  return Start(_list.ByIndex(buildIndex), "number " + std::to_string(buildIndex), false);
}
std::shared_ptr<SceneLoad> SceneManager::LoadScene(std::string_view name) {
  return Start(_list.ByNameOrIndex(name), "'" + std::string(name) + "'", false);
}
std::shared_ptr<SceneLoad> SceneManager::LoadSceneFile(const std::string& path) {
  SceneEntry e = FileEntry(path);
  return Start(&e, "", false);
}
std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(int buildIndex) {
  return Start(_list.ByIndex(buildIndex), "number " + std::to_string(buildIndex), true);
}
std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(std::string_view name) {
  return Start(_list.ByNameOrIndex(name), "'" + std::string(name) + "'", true);
}
std::shared_ptr<SceneLoad> SceneManager::LoadSceneFileAsync(const std::string& path) {
  SceneEntry e = FileEntry(path);
  return Start(&e, "", true);
}

bool SceneManager::LoadNow(const SceneEntry& scene) {
  SceneLoad load;
  load._entry = scene;
  Prepare(load);
  if (!load._desc.ok()) {
    Fail(load);
    return false;
  }
  Activate(load);
  return true;
}

void SceneManager::Fail(SceneLoad& load) {
  // _prepared is set shortly before the thread function returns, so the worker can still need
  // joining here.
  if (load._worker.joinable()) load._worker.join();
  for (auto& e : load._desc.errors) log::Error(e);
  log::Error("scene '" + load._entry.name + "' was not loaded; the running scene stays");
  load._failed = true;
  load._done = true;
}

// The order matters: the old scene is destroyed and flushed before the new one is built, the
// after-build steps need the built objects, and the listeners come last, when the load already
// counts as done.
void SceneManager::Activate(SceneLoad& load) {
  if (load._worker.joinable()) load._worker.join();
  for (auto& w : load._desc.warnings) log::Warning(w);
  if (_activeSceneId > 0) _world.DestroyScene(_activeSceneId);
  _world.FlushDestroyed();
  // Ids start at 1 and rise with each switch, so 0 means that no scene has been activated yet.
  _activeSceneId = ++_nextSceneId;
  _active = load._entry;
  _world.SetCurrentSceneId(_activeSceneId);
  BuildScene(_world, load._desc);
  for (auto& step : load._afterBuild) step(_world);
  load._progress = 1.0f;
  load._done = true;
  TraceLog().Record({{"sceneLoaded", _active.name}, {"buildIndex", _active.buildIndex}});
  // Goes over a copy, so a listener may add or remove listeners without upsetting the loop.
  for (auto& f : std::vector(sceneLoaded)) f(_active);
}

void SceneManager::FrameBoundary() {
  while (!_pending.empty()) {
    std::shared_ptr<SceneLoad> load = _pending.front();
    if (!load->_prepared) {
      // One stage per call, then back to the frame. Even after the last stage the switch waits for
      // the next boundary.
      if (load->_nextStage) load->_nextStage();
      return;
    }
    if (!load->_desc.ok()) {
      Fail(*load);
    } else {
      // A load held back here also holds up those queued behind it.
      if (!load->allowActivation) return;
      Activate(*load);
    }
    // Erased only after the switch: loads requested by a listener join the back, so the front is
    // still this one.
    _pending.erase(_pending.begin());
  }
}

}  // namespace rf
