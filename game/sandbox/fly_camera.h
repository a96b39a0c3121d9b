#pragma once
// A free camera for looking round test scenes: hold the right mouse button to look, WASD (or
// the arrows) to fly, Q and E down and up, Shift to go faster.
#include "engine/core/component.h"

namespace rimfire {

class FlyCamera : public rf::Component {
 public:
  static constexpr const char* kTypeName = "FlyCamera";
  float lookDegreesPerPixel = 0.15f;
  float speed = 6;  // metres per second

  void Start() override;
  void Update() override;

 private:
  float _yaw = 0, _pitch = 0;
};

void RegisterFlyCamera();

}  // namespace rimfire
