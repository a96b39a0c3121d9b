/*
 * Starts background scene loads through the engine's scene manager and hands back an operation the
 * caller polls and finally releases. Both ways of starting a load go through Wrap, which holds
 * activation back and records the operation as the newest. PendingLoadProgress reads that shared
 * record without keeping the load alive.
 */
#include "game/core/scene_loading.h"

#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"

namespace rimfire {
namespace {
class EngineSceneLoad final : public SceneLoadOperation {
 public:
  explicit EngineSceneLoad(std::shared_ptr<rf::SceneLoad> load) : _load(std::move(load)) {}
  float progress() const override { return _load->progress(); }
  bool isDone() const override { return _load->isDone(); }
  bool failed() const override { return _load->failed(); }
  // With three errors the text is the first one plus " (and 2 more)"; a failure that left no
  // details names the scene instead.
  std::string error() const override {
    if (!_load->failed()) return "";
    const auto& errors = _load->errors();
    if (errors.empty()) return "scene '" + _load->scene().name + "' could not be loaded";
    std::string first = errors.front();
    if (errors.size() > 1) first += " (and " + std::to_string(errors.size() - 1) + " more)";
    return first;
  }
  void AllowSceneActivation() override { _load->allowActivation = true; }

 private:
  std::shared_ptr<rf::SceneLoad> _load;
};

// Weak on purpose: once the callers let go of an operation, it no longer counts as pending.
std::weak_ptr<SceneLoadOperation> g_latest;

std::shared_ptr<SceneLoadOperation> Wrap(std::shared_ptr<rf::SceneLoad> load) {
  load->allowActivation = false;
  auto op = std::make_shared<EngineSceneLoad>(std::move(load));
  g_latest = op;
  return op;
}

// A missing manager is logged even when the caller passes no `error`; both load functions then
// return null.
rf::SceneManager* Scenes(std::string* error) {
  rf::SceneManager* scenes = rf::SceneManager::Current();
  if (!scenes) {
    rf::log::Error("no scene can be loaded: no scene manager");
    if (error) *error = "no scene can be loaded: no scene manager";
  }
  return scenes;
}
}  // namespace

std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex, std::string* error) {
  rf::SceneManager* scenes = Scenes(error);
  return scenes ? Wrap(scenes->LoadSceneAsync(buildIndex)) : nullptr;
}

std::shared_ptr<SceneLoadOperation> ReloadSceneAsync(std::string* error) {
  rf::SceneManager* scenes = Scenes(error);
  if (!scenes) return nullptr;
  const rf::SceneEntry& active = scenes->activeScene();
  // A level started with --scene-file has no place in the list: its file is loaded again.
  if (active.buildIndex < 0 && !active.path.empty()) return Wrap(scenes->LoadSceneFileAsync(active.path));
  return Wrap(scenes->LoadSceneAsync(active.buildIndex));
}

int CurrentSceneBuildIndex() {
  rf::SceneManager* scenes = rf::SceneManager::Current();
  // The same -1 is returned when there is no scene manager.
  return scenes ? scenes->activeScene().buildIndex : -1;
}

std::optional<float> PendingLoadProgress() {
  std::shared_ptr<SceneLoadOperation> op = g_latest.lock();
  // A failed load is done as well, so it reports no progress.
  if (!op || op->isDone()) return std::nullopt;
  return op->progress();
}

}  // namespace rimfire
