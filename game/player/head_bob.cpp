/*
 * Moves the object's local height along a sine wave around the resting height stored in Start,
 * with the phase carried from frame to frame in _timer.
 */
#include "game/player/head_bob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/time.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

void HeadBob::Start() {
  _playerBehaviour = PlayerBehaviour::GetInstance();
  _startLocalPosition = transform().localPosition();
}

void HeadBob::Update() {
  if (!_playerBehaviour || !_playerBehaviour->IsAiming || rf::Time().deltaTime == 0) return;
  HeadBobPlay();
}

void HeadBob::HeadBobPlay() {
  float h = InputController::HorizontalMovement;
  float v = InputController::VerticalMovement;
  float height = _startLocalPosition.y;
  // Standing still resets the phase and puts the view back at its resting height.
  if (h == 0 && v == 0) {
    _timer = 0;
  } else {
    // The wave uses the phase before this frame's advance: the first moving frame stays level.
    float wave = std::sin(_timer);
    float dt = rf::Time().deltaTime;
    _timer += _bobbingSpeed * dt;
    if (_timer > 2 * std::numbers::pi_v<float>) _timer -= 2 * std::numbers::pi_v<float>;
    // The clamp keeps diagonal input, 1 + 1 = 2, from bobbing more than a single direction at 1.
    if (wave != 0) height += wave * _bobbingAmount * dt * std::clamp(std::abs(h) + std::abs(v), 0.0f, 1.0f);
  }
  Vec3 p = transform().localPosition();
  transform().SetLocalPosition({p.x, height, p.z});
}

}  // namespace rimfire
