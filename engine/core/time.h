#pragma once
// Game time. Scaled time drives game logic; pausing sets the scale to 0.
#include <cstdint>

namespace rf {

struct TimeState {
  float deltaTime = 0;          // scaled seconds of this frame (the fixed step inside a step)
  float unscaledDeltaTime = 0;  // real seconds of this frame
  double time = 0;              // scaled seconds since start
  double unscaledTime = 0;      // real seconds since start
  float timeScale = 1;          // 0 pauses
  uint64_t frameCount = 0;      // frames begun since start
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 0.3333f;  // most scaled catch-up the fixed steps do in one frame
  double fixedTime = 0;
  bool inFixedStep = false;
  int targetFrameRate = -1;  // -1: as fast as the display allows
};

/// The running world's clock (a default clock when no world exists).
TimeState& Time();

}  // namespace rf
