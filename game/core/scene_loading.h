#pragma once
// The game's view of background scene loading.
#include <memory>

namespace rimfire {

/// A background load of a scene that replaces the current one.
class SceneLoadOperation {
 public:
  virtual ~SceneLoadOperation() = default;
  /// 0..1; stays at 0.9 until activation is allowed.
  virtual float progress() const = 0;
  virtual bool isDone() const = 0;
  virtual void AllowSceneActivation() = 0;
};

/// Starts loading the scene of that build index with activation held back.
std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
/// Build index of the running scene (-1 when it was not loaded from the scene list).
int CurrentSceneBuildIndex();

}  // namespace rimfire
