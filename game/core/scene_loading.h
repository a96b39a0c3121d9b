#pragma once
// The game's view of background scene loading.
#include <memory>
#include <optional>
#include <string>

namespace rimfire {

/// A background load of a scene that replaces the current one.
class SceneLoadOperation {
 public:
  virtual ~SceneLoadOperation() = default;
  /// 0..1; stays at 0.9 until activation is allowed.
  virtual float progress() const = 0;
  /// True once the scene runs, or the load failed.
  virtual bool isDone() const = 0;
  virtual bool failed() const = 0;
  /// What went wrong, for the player ("file: /json/path: message"); empty unless failed.
  virtual std::string error() const = 0;
  virtual void AllowSceneActivation() = 0;
};

/// Starts loading the scene of that build index with activation held back; null with the
/// reason in `error` when no load could start.
std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex, std::string* error = nullptr);
/// Starts loading the running scene again (by its build index, or by its file when it was
/// started from one), activation held back.
std::shared_ptr<SceneLoadOperation> ReloadSceneAsync(std::string* error = nullptr);
/// Build index of the running scene (-1 when it was not loaded from the scene list).
int CurrentSceneBuildIndex();
/// Progress (0..1) of the newest load started here that is still on its way; none otherwise.
std::optional<float> PendingLoadProgress();

}  // namespace rimfire
