#pragma once
// Configures the tween service once when the application starts and pauses every tween while
// the application is in the background.
#include "engine/core/world.h"

namespace rimfire {

class TweenManager {
 public:
  /// Capacity 500 tweens and 100 sequences, linear easing, game-time updates; subscribes to the
  /// application's pause and resume.
  static void Setup(rf::World& world);
  void OnApplicationPaused();
  void OnApplicationResumed();
};

}  // namespace rimfire
