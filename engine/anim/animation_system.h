#pragma once
// Drives every enabled Animator of a world: evaluation after Update and the routines, the IK
// goals after OnAnimatorIK.
#include <vector>

#include "engine/core/world.h"

namespace rf {

class Animator;

class AnimationSystem : public WorldSystem {
 public:
  /// The world's animation system, added on first use. Add it at start-up (Install) when
  /// animators may first appear inside another system's hook.
  static AnimationSystem& Of(World& world);
  static void Install(World& world) { Of(world); }

  int order() const override { return 100; }  // after tweens
  void Animate(float dt) override;
  void SolveIK() override;

  void Add(Animator* a);
  void Remove(Animator* a);
  size_t animatorCount() const { return _animators.size() - _holes; }

 private:
  void Compact();
  std::vector<Animator*> _animators;
  size_t _holes = 0;
  bool _iterating = false;
};

}  // namespace rf
