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
  void AllowSceneActivation() override { _load->allowActivation = true; }

 private:
  std::shared_ptr<rf::SceneLoad> _load;
};
}  // namespace

std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex) {
  rf::SceneManager* scenes = rf::SceneManager::Current();
  if (!scenes) {
    rf::log::Error("scene " + std::to_string(buildIndex) + " cannot be loaded: no scene manager");
    return nullptr;
  }
  std::shared_ptr<rf::SceneLoad> load = scenes->LoadSceneAsync(buildIndex);
  load->allowActivation = false;
  return std::make_shared<EngineSceneLoad>(std::move(load));
}

int CurrentSceneBuildIndex() {
  rf::SceneManager* scenes = rf::SceneManager::Current();
  return scenes ? scenes->activeScene().buildIndex : -1;
}

}  // namespace rimfire
