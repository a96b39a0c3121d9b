#pragma once
// The match: running, paused or finished. Turns pause, resume, replay and home requests into
// the state events the rest of the game follows, finishes the match when the player dies and
// reloads the level or returns home through background loading.
#include <memory>
#include <optional>
#include <string>

#include "game/core/base.h"

namespace rimfire {

class GameManager : public Base {
 public:
  static constexpr const char* kTypeName = "GameManager";
  static inline bool IsGamePaused = false;
  static inline bool IsGameFinished = false;

  void Awake() override;
  void OnDestroy() override;

  void OnGamePauseRequested();
  void OnGameResumeRequested();
  void OnGameReplayRequested();
  void OnGameLoadHomeSceneRequested();
  void OnPlayerDied();
  /// The window lost focus or the app went to the background: a running match pauses, so the
  /// player comes back to the pause panel rather than to a fight that went on without them.
  void OnApplicationPaused();

  void PauseGame();
  void ResumeGame();
  void Replay();
  void LoadHomeScene();
  void FinishGame();

 private:
  void Wire(bool on);
  /// Loads the scene of that build index, or (none) the running scene again.
  rf::Routine LoadScene(std::optional<int> buildIndex);
  void RecoverFromFailedLoad(const std::string& error);
};

/// The framework service that lives for the whole application on an object named
/// "ApplicationManager": reports scene loads and the application going to and returning from
/// the background.
class ApplicationManager : public rf::Component {
 public:
  static constexpr const char* kTypeName = "ApplicationManager";
  /// Reports a finished scene load (raises SceneLoaded).
  void OnSceneLoaded();
  /// Focus lost or system pause (false) and their return (true).
  void OnFocusChanged(bool focused);
};

}  // namespace rimfire
