#pragma once
// Lets a first-person weapon view lag behind the look input while the player aims.
#include "game/core/base.h"

namespace rimfire {

class PlayerBehaviour;

class WeaponSway : public Base {
 public:
  static constexpr const char* kTypeName = "WeaponSway";

  float _amount = 0.005f;  // metres of offset per unit of look input
  float _maxAmount = 0.03f;  // metres, per axis
  float _smooth = 6;  // smoothing time in frames
  bool onceSet = false;

  void Start() override;
  void LateUpdate() override;

  static void Register();

 private:
  Vec3 _initialPosition{0};
  Vec3 _currentVelocity{0};
  PlayerBehaviour* _playerBehaviour = nullptr;
};

}  // namespace rimfire
