#pragma once
// Fixes the application's target frame rate when the scene starts.
#include "engine/core/component.h"

namespace rimfire {

class DesiredFrameRate : public rf::Component {
 public:
  static constexpr const char* kTypeName = "DesiredFrameRate";
  /// Frames a second; 0 or less leaves the pace to the display.
  int frameRate = 60;
  void Awake() override;
};

void RegisterDesiredFrameRate();

}  // namespace rimfire
