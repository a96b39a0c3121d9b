#pragma once
// Bobs a first-person view up and down while the aiming player moves.
#include "game/core/base.h"

namespace rimfire {

class PlayerBehaviour;

class HeadBob : public Base {
 public:
  static constexpr const char* kTypeName = "HeadBob";

  float _bobbingSpeed = 12;  // radians of bob phase per second
  float _bobbingAmount = 0.1f;

  void Start() override;
  void Update() override;

  static void Register();

 private:
  void HeadBobPlay();

  float _timer = 0;  // bob phase, radians
  Vec3 _startLocalPosition{0};
  PlayerBehaviour* _playerBehaviour = nullptr;
};

}  // namespace rimfire
