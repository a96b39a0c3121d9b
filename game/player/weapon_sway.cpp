/*
 * While the player aims, eases the object's local position toward an offset opposite to the look
 * input, measured from the pose saved at start; otherwise it rests in that pose.
 */
#include "game/player/weapon_sway.h"

#include <algorithm>

#include "engine/core/time.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

void WeaponSway::Start() {
  _initialPosition = transform().localPosition();
  _playerBehaviour = PlayerBehaviour::GetInstance();
}

void WeaponSway::LateUpdate() {
  if (!_playerBehaviour || !_playerBehaviour->IsAiming) {
    // Back in place once when aiming ends; later frames leave the object alone.
    if (!onceSet) {
      transform().SetLocalPosition(_initialPosition);
      onceSet = true;
    }
    return;
  }
  onceSet = false;
  // At the default amount of 0.005, look input beyond 6 units either way is held at the 0.03 m
  // limit.
  float x = std::clamp(-InputController::HorizontalRotation * _amount, -_maxAmount, _maxAmount);
  float y = std::clamp(-InputController::VerticalRotation * _amount, -_maxAmount, _maxAmount);
  Vec3 target = _initialPosition + Vec3(x, y, 0);
  float dt = rf::Time().deltaTime;
  transform().SetLocalPosition(
      rf::math::SmoothDamp(transform().localPosition(), target, _currentVelocity, dt * _smooth, dt));
}

}  // namespace rimfire
