#pragma once
// The home scene's way into a level until the menu exists: its Play entry point (bound to a
// button's onClick in the scene) loads a level in the background and swaps it in when ready.
#include "engine/core/routine.h"
#include "engine/ui/text.h"
#include "game/core/base.h"

namespace rimfire {

class PlayButton : public Base {
 public:
  static constexpr const char* kTypeName = "PlayButton";
  int buildIndex = 1;                // the level to load (1: the sandbox)
  rf::Handle<rf::Text> statusLabel;  // optional: reads "LOADING" while the level loads

  /// Starts loading the level; further presses while it loads are ignored. A load that fails
  /// says why on screen and leaves the button ready for another press.
  void Play();
  bool loading() const { return _loading; }

 private:
  rf::Routine LoadLevel();
  bool _loading = false;
  std::string _idleLabel;  // what the label read before "LOADING"
};

void RegisterPlayButton();

}  // namespace rimfire
