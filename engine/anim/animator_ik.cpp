// The Animator's IK goals and look-at, solved after the components' OnAnimatorIK.
#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/anim/two_bone_ik.h"
#include "engine/core/object.h"

namespace rf {
namespace {
// Limb chains for the IK goals, in IKGoal order: root, middle, end.
constexpr const char* kChains[kIKGoalCount][3] = {
    {"LeftThigh", "LeftShin", "LeftFoot"},
    {"RightThigh", "RightShin", "RightFoot"},
    {"LeftUpperArm", "LeftForearm", "LeftHand"},
    {"RightUpperArm", "RightForearm", "RightHand"},
};
}  // namespace

void Animator::SetIKPosition(IKGoal g, Vec3 p) { _ik[int(g)].position = p; }
// The stored goal is kept at unit length because SolveIK feeds it straight to Slerp.
void Animator::SetIKRotation(IKGoal g, Quat q) { _ik[int(g)].rotation = glm::normalize(q); }
void Animator::SetIKPositionWeight(IKGoal g, float w) { _ik[int(g)].positionWeight = math::Clamp01(w); }
void Animator::SetIKRotationWeight(IKGoal g, float w) { _ik[int(g)].rotationWeight = math::Clamp01(w); }
void Animator::SetLookAtPosition(Vec3 p) { _lookAt = p; }
void Animator::SetLookAtWeight(float w, float body, float head) {
  _lookWeight = math::Clamp01(w);
  _lookBody = math::Clamp01(body);
  _lookHead = math::Clamp01(head);
}

void Animator::SolveIK() {
  // Both are needed: the controller supplies the rig that maps names to indices, and the bound
  // bones are what GetBone reads.
  if (!ctl() || !_bound) return;
  const Rig& rig = ctl()->rig();
  if (_lookWeight > 0) {
    // Chest comes before Head so that the head, further down the same chain, reads its forward
    // after the chest has turned and only makes up what is left.
    const std::pair<const char*, float> turners[] = {{"Chest", _lookBody}, {"Head", _lookHead}};
    for (auto& [name, share] : turners) {
      GameObject* b = GetBone(rig.Find(name));
      if (!b || share <= 0) continue;
      Transform& t = b->transform();
      Quat turn = math::FromToRotation(t.forward(), _lookAt - t.position());
      // The two weights multiply: a look weight of 0.5 with a head share of 0.8 applies 0.4 of the
      // turn. It goes on the left because it was measured from world-space directions.
      t.SetRotation(math::Slerp(Quat(1, 0, 0, 0), turn, _lookWeight * share) * t.rotation());
    }
  }
  const Vec3 forward = transform().forward();
  for (int g = 0; g < kIKGoalCount; ++g) {
    const Goal& goal = _ik[g];
    if (goal.positionWeight <= 0 && goal.rotationWeight <= 0) continue;
    GameObject* a = GetBone(rig.Find(kChains[g][0]));
    GameObject* b = GetBone(rig.Find(kChains[g][1]));
    GameObject* c = GetBone(rig.Find(kChains[g][2]));
    if (!a || !b || !c) continue;
    // Knees bend forward, elbows back and a little out.
    Vec3 hint = g < 2 ? forward : -forward;
    SolveTwoBoneIK(a->transform(), b->transform(), c->transform(), goal.position, goal.positionWeight, hint);
    // Runs after the limb solve, since turning the upper two bones carries the end bone along and
    // would spoil a rotation set earlier.
    if (goal.rotationWeight > 0)
      c->transform().SetRotation(math::Slerp(c->transform().rotation(), goal.rotation, goal.rotationWeight));
  }
}

}  // namespace rf
