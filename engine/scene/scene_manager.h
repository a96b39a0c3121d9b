#pragma once
// Scene switching: by build index, by name or by file; at once (start-up), at the next frame
// boundary, or in the background (reading, parsing and preparing on a worker thread, then the
// switch at a frame boundary once activation is allowed). A switch destroys the old scene's
// objects except those marked dontDestroyOnLoad, builds the new one in file order and tells
// the listeners. A load that fails changes nothing: the running scene stays.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/threads.h"
#include "engine/scene/scene_desc.h"
#include "engine/scene/scene_list.h"

namespace rf {

class World;

/// One scene load on its way.
class SceneLoad {
 public:
  ~SceneLoad();
  /// 0 to 0.9 while reading (to 0.4) and preparing (the prepare steps share the rest); 0.9
  /// while waiting for activation; 1 once running.
  float progress() const { return _progress.load(); }
  /// True once the scene runs, or the load failed.
  bool isDone() const { return _done; }
  bool failed() const { return _failed; }
  /// Every error of a failed load ("file: /json/path: message").
  const std::vector<std::string>& errors() const { return _desc.errors; }
  const SceneEntry& scene() const { return _entry; }
  /// While false, a prepared scene waits at 0.9 (a loading screen holds it there).
  std::atomic<bool> allowActivation{true};
  /// Blocks until reading and preparing are over (tests and loading screens that must wait).
  void WaitPrepared();

 private:
  friend class SceneManager;
  SceneEntry _entry;
  SceneDesc _desc;
  std::vector<std::function<void(World&)>> _afterBuild;
  std::atomic<float> _progress{0};
  std::atomic<bool> _prepared{false};
  bool _done = false;
  bool _failed = false;
  std::thread _worker;
  // Without threads a background load is prepared a stage a frame on the main thread.
  int _stage = 0;
  std::function<bool()> _nextStage;
};

class SceneManager {
 public:
  explicit SceneManager(World& world);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  /// The most recently made live manager, or null.
  static SceneManager* Current();

  /// Reads the scene list; false with the errors logged.
  bool LoadSceneList(const std::string& path = SceneList::kDefaultPath);
  const SceneList& sceneList() const { return _list; }

  /// Loads and switches at once (start-up and tests, never from inside a frame). False, with
  /// the errors logged, leaves the running scene as it was.
  bool LoadNow(const SceneEntry& scene);
  /// Reads now, switches at the next frame boundary.
  std::shared_ptr<SceneLoad> LoadScene(int buildIndex);
  std::shared_ptr<SceneLoad> LoadScene(std::string_view name);
  std::shared_ptr<SceneLoad> LoadSceneFile(const std::string& path);
  /// Reads on a worker thread, switches at a frame boundary once prepared and allowed.
  std::shared_ptr<SceneLoad> LoadSceneAsync(int buildIndex);
  std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name);
  std::shared_ptr<SceneLoad> LoadSceneFileAsync(const std::string& path);

  /// Call at every frame boundary (App::frameBoundary): switches to a prepared, allowed scene
  /// and reports failed loads. Loads switch in the order they were asked for.
  void FrameBoundary();

  /// Work done on the loading thread after a scene is read (the navigation bake). It may
  /// return a step for the main thread, run right after the new scene is built. The progress
  /// form reports how far it has come (0..1, from any thread) for the load's progress.
  using Progress = std::function<void(float)>;
  using PrepareStep = std::function<std::function<void(World&)>(const SceneDesc&)>;
  using ProgressPrepareStep = std::function<std::function<void(World&)>(const SceneDesc&, const Progress&)>;
  void AddPrepareStep(PrepareStep step) {
    _prepareSteps.push_back([step = std::move(step)](const SceneDesc& d, const Progress&) { return step(d); });
  }
  void AddPrepareStep(ProgressPrepareStep step) { _prepareSteps.push_back(std::move(step)); }
  /// Background loads on a thread of their own; without one (the browser build) a load is
  /// prepared a stage a frame boundary on the main thread, its progress moving all the same.
  bool loadOnThread = kHaveThreads;

  /// Called after every switch, with the scene now running.
  std::vector<std::function<void(const SceneEntry&)>> sceneLoaded;

  /// The running scene (build index -1 for a scene loaded from a file; none before the first).
  const SceneEntry& activeScene() const { return _active; }
  int activeSceneId() const { return _activeSceneId; }
  /// Loads not yet switched to.
  size_t pendingLoads() const { return _pending.size(); }

  /// The scene entry for a file outside the list (name: the file name without extension).
  static SceneEntry FileEntry(const std::string& path);

 private:
  std::shared_ptr<SceneLoad> Start(const SceneEntry* scene, std::string missing, bool background);
  void Prepare(SceneLoad& load);
  /// Runs the load's next stage (reading, then each prepare step); true once prepared.
  bool PrepareStage(SceneLoad& load);
  void Activate(SceneLoad& load);
  void Fail(SceneLoad& load);

  World& _world;
  SceneList _list;
  SceneEntry _active{-1, "", ""};
  int _activeSceneId = 0;
  int _nextSceneId = 0;
  std::vector<std::shared_ptr<SceneLoad>> _pending;
  std::vector<ProgressPrepareStep> _prepareSteps;
  SceneManager* _previous = nullptr;
};

}  // namespace rf
