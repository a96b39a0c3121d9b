// The player's link to its animation controller: parameters by name, root motion and the
// left-hand goal. Without a controller (bare test rigs) the calls do nothing.
#include "engine/anim/animator.h"
#include "engine/physics/character_controller.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

void PlayerBehaviour::SetFloat(const std::string& name, float v) const {
  if (_animationController) _animationController->SetFloat(name, v);
}
void PlayerBehaviour::SetBool(const std::string& name, bool v) const {
  if (_animationController) _animationController->SetBool(name, v);
}
void PlayerBehaviour::SetInteger(const std::string& name, int v) const {
  if (_animationController) _animationController->SetInteger(name, v);
}
void PlayerBehaviour::SetTrigger(const std::string& name) const {
  if (_animationController) _animationController->SetTrigger(name);
}
float PlayerBehaviour::GetFloat(const std::string& name) const {
  return _animationController ? _animationController->GetFloat(name) : 0.0f;
}

void PlayerBehaviour::SetRootMotion(bool on) const {
  auto* animator = _animationController;
  if (!animator) return;
  animator->applyRootMotion = on;
  if (!on) {
    animator->onAnimatorMove = nullptr;
    return;
  }
  // The animation's steps go through the capsule mover, so walls still stop the character.
  auto* capsule = _capsule;
  animator->onAnimatorMove = [capsule](Vec3 delta, Quat) {
    if (capsule) capsule->Move(delta);
  };
}

void PlayerBehaviour::SetLeftHandGoal(float weight, Vec3 position, Quat rotation) const {
  auto* animator = _animationController;
  if (!animator) return;
  animator->SetIKPositionWeight(rf::IKGoal::LeftHand, weight);
  animator->SetIKRotationWeight(rf::IKGoal::LeftHand, weight);
  if (weight <= 0) return;
  animator->SetIKPosition(rf::IKGoal::LeftHand, position);
  animator->SetIKRotation(rf::IKGoal::LeftHand, rotation);
}

}  // namespace rimfire
