#include "game/core/scene_loading.h"

#include "engine/core/log.h"

namespace rimfire {

// Bound to the engine's background loader once it exists; until then a load request is refused.
std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex) {
  rf::log::Error("scene " + std::to_string(buildIndex) + " cannot be loaded: no scene loader");
  return nullptr;
}

int CurrentSceneBuildIndex() { return -1; }

}  // namespace rimfire
