#pragma once
// A line of text that tells the player why a scene did not load (a replay, a return home or
// the home screen's Play). The game stays where it was; the notice clears itself after a while.
#include <string>

#include "engine/ui/text.h"
#include "game/core/base.h"

namespace rimfire {

class LoadErrorNotice : public Base {
 public:
  static constexpr const char* kTypeName = "LoadErrorNotice";
  rf::Handle<rf::Text> text;  // defaults to the text on the same object
  float showSeconds = 8;      // real seconds the notice stays up

  void Awake() override;
  /// Shows the message (real time, so also while the game is paused).
  void Show(const std::string& message);

  /// Shows the message on the scene's notice (logged only when the scene has none).
  static void Report(rf::World& world, const std::string& message);

 private:
  rf::RoutineHandle _clear;
};

void RegisterLoadErrorNotice();

}  // namespace rimfire
