/*
 * Moves the match between running, paused and finished, using two static flags and the engine's
 * time scale. Hub requests reach the handlers, and flags change before the outcome event is
 * raised, so subscribers already read the new state. Replay and home run LoadScene as a routine,
 * and a failed load leads back to play or to the finish panel.
 */
#include "game/core/game_manager.h"

#include "engine/core/world.h"
#include "game/core/events.h"
#include "game/core/scene_loading.h"
#include "game/core/load_error_notice.h"

namespace rimfire {

void GameManager::Wire(bool on) {
  Link(Events::GamePauseRequested, Bind<&GameManager::OnGamePauseRequested>(this), on);
  Link(Events::GameResumeRequested, Bind<&GameManager::OnGameResumeRequested>(this), on);
  Link(Events::GameReplayRequested, Bind<&GameManager::OnGameReplayRequested>(this), on);
  Link(Events::GameLoadHomeSceneRequested, Bind<&GameManager::OnGameLoadHomeSceneRequested>(this), on);
  Link(Events::PlayerDied, Bind<&GameManager::OnPlayerDied>(this), on);
  Link(Events::ApplicationPaused, Bind<&GameManager::OnApplicationPaused>(this), on);
}

// The flags are static and outlive the previous level's manager, so they are cleared before any
// request can arrive.
void GameManager::Awake() {
  IsGamePaused = false;
  IsGameFinished = false;
  Wire(true);
}

void GameManager::OnDestroy() {
  // The hub holds a raw pointer to this object, so the links must go before it does.
  Wire(false);
  Base::OnDestroy();
}

void GameManager::OnGamePauseRequested() {
  if (!IsGamePaused) PauseGame();
}
void GameManager::OnGameResumeRequested() {
  if (IsGamePaused) ResumeGame();
}
void GameManager::OnGameReplayRequested() { Replay(); }
void GameManager::OnGameLoadHomeSceneRequested() { LoadHomeScene(); }
void GameManager::OnPlayerDied() { FinishGame(); }
void GameManager::OnApplicationPaused() {
  if (!IsGamePaused) PauseGame();
}

void GameManager::PauseGame() {
  if (IsGameFinished) return;  // after death the pause panel never opens
  rf::Time().timeScale = 0;
  IsGamePaused = true;
  Events::GamePaused.Call();
}

void GameManager::ResumeGame() {
  rf::Time().timeScale = 1;
  IsGamePaused = false;
  Events::GameResumed.Call();
}

// IsGamePaused is left as it was: a replay from pause runs at scale 1 with the flag still true
// until the load succeeds or recovery resumes.
void GameManager::Replay() {
  rf::Time().timeScale = 1;
  Events::GameReplay.Call();
  StartRoutine(LoadScene(std::nullopt));
}

void GameManager::LoadHomeScene() {
  rf::Time().timeScale = 1;
  Events::GameLoadHomeScene.Call();
  StartRoutine(LoadScene(0));
}

void GameManager::FinishGame() {
  if (IsGameFinished) return;
  IsGameFinished = true;  // the world keeps running behind the finish panel
  Events::GameFinished.Call();
}

rf::Routine GameManager::LoadScene(std::optional<int> buildIndex) {
  Events::SceneUnload.Call();
  co_await rf::WaitSeconds(0.1f);
  std::string error;
  // Tests whether an index is present, not its value, so home's index 0 loads scene 0 rather than
  // reloading.
  std::shared_ptr<SceneLoadOperation> op = buildIndex ? LoadSceneAsync(*buildIndex, &error) : ReloadSceneAsync(&error);
  while (op && !op->isDone()) {
    // From 0.9 on activation is allowed, and allowed again each frame until the operation is done.
    if (op->progress() >= 0.9f) op->AllowSceneActivation();
    co_await rf::WaitNextFrame();
  }
  // Without an operation the reason is in the local string; otherwise the operation carries its
  // own.
  if (!op || op->failed()) RecoverFromFailedLoad(op ? op->error() : error);
}

void GameManager::RecoverFromFailedLoad(const std::string& error) {
  LoadErrorNotice::Report(world(), error);
  if (IsGameFinished) {
    // Raised directly, because FinishGame returns early once the flag is set.
    Events::GameFinished.Call();  // the finish panel again, with replay and home
    return;
  }
  IsGamePaused = true;  // left paused by a replay from the pause panel, or not
  ResumeGame();
}

void ApplicationManager::OnSceneLoaded() { Events::SceneLoaded.Call(); }

// Losing focus pauses the match through OnApplicationPaused, but GameManager has no link to
// ApplicationResumed, so the match stays paused until a resume request.
void ApplicationManager::OnFocusChanged(bool focused) {
  if (focused)
    Events::ApplicationResumed.Call();
  else
    Events::ApplicationPaused.Call();
}

}  // namespace rimfire
