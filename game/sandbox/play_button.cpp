#include "game/sandbox/play_button.h"

#include "engine/core/entry_points.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/load_error_notice.h"
#include "game/core/scene_loading.h"

namespace rimfire {

void PlayButton::Play() {
  if (_loading) return;
  _loading = true;
  if (rf::Text* t = statusLabel.Get()) {
    _idleLabel = t->text;
    t->SetText("LOADING");
  }
  StartRoutine(LoadLevel());
}

rf::Routine PlayButton::LoadLevel() {
  std::string error;
  std::shared_ptr<SceneLoadOperation> op = LoadSceneAsync(buildIndex, &error);
  // Activation is held back until the data is in, as the game's own level loads do.
  while (op && !op->isDone()) {
    if (op->progress() >= 0.9f) op->AllowSceneActivation();
    co_await rf::WaitNextFrame();
  }
  if (op && !op->failed()) co_return;
  // The home screen stays: the button reads as before and takes the next press.
  _loading = false;
  if (rf::Text* t = statusLabel.Get()) t->SetText(_idleLabel);
  LoadErrorNotice::Report(world(), op ? op->error() : error);
}

void RegisterPlayButton() {
  rf::RegisterComponent<PlayButton>()
      .Field("buildIndex", &PlayButton::buildIndex)
      .Field("statusLabel", &PlayButton::statusLabel)
      .Validate([](PlayButton& b, rf::Validation& v) {
        if (b.buildIndex < 0) v.Error("buildIndex", "must be a build index of the scene list (0 or more)");
      });
  rf::EntryPoints::Register<PlayButton>("Play", &PlayButton::Play);
}

}  // namespace rimfire
