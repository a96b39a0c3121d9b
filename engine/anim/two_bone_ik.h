#pragma once
// Two-bone inverse kinematics (upper arm, forearm, hand; thigh, shin, foot).
#include "engine/core/math.h"

namespace rf {

class Transform;

/// Turns `root` and `mid` so that `end` reaches `target` (or gets as close as the chain's
/// length allows), blended by `weight` 0..1. `bendHint` is a world direction the middle joint
/// should bend toward when the chain is straight (knees forward, elbows back).
void SolveTwoBoneIK(Transform& root, Transform& mid, const Transform& end, Vec3 target, float weight, Vec3 bendHint);

}  // namespace rf
