/*
 * Keeps one list of animators per world and drives it in two passes, Animate for evaluation and
 * SolveIK for IK. An animator removed during Animate leaves a null slot, which Compact erases once
 * the walk is over.
 */
#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/anim/animator.h"

namespace rf {

AnimationSystem& AnimationSystem::Of(World& world) {
  if (auto* s = world.GetSystem<AnimationSystem>()) return *s;
  auto s = std::make_unique<AnimationSystem>();
  AnimationSystem* raw = s.get();
  world.AddSystem(std::move(s));
  return *raw;
}

void AnimationSystem::Add(Animator* a) {
  if (std::find(_animators.begin(), _animators.end(), a) == _animators.end()) _animators.push_back(a);
}

void AnimationSystem::Remove(Animator* a) {
  auto it = std::find(_animators.begin(), _animators.end(), a);
  if (it == _animators.end()) return;
  // Events may disable animators while the list is walked: leave a hole, close it afterwards.
  *it = nullptr;
  ++_holes;
  if (!_iterating) Compact();
}

void AnimationSystem::Compact() {
  if (_holes == 0) return;
  std::erase(_animators, nullptr);
  _holes = 0;
}

void AnimationSystem::Animate(float dt) {
  const TimeState& time = Time();
  // Capped, so a long stall cannot throw unscaled animators far ahead.
  const float unscaled = std::min(time.unscaledDeltaTime, time.maximumDeltaTime);
  _iterating = true;
  // Walked by index with the size read afresh, because an Add from within Evaluate may reallocate
  // the list; the newcomer is evaluated in this same pass.
  for (size_t i = 0; i < _animators.size(); ++i)
    if (Animator* a = _animators[i]) a->Evaluate(a->updateMode == AnimatorUpdateMode::UnscaledTime ? unscaled : dt);
  _iterating = false;
  Compact();
}

void AnimationSystem::SolveIK() {
  for (Animator* a : _animators)
    if (a) a->SolveIK();
}

}  // namespace rf
