#include "engine/anim/two_bone_ik.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"

namespace rf {
namespace {
float SafeAcos(float x) { return std::acos(std::clamp(x, -1.0f, 1.0f)); }
}  // namespace

void SolveTwoBoneIK(Transform& root, Transform& mid, const Transform& end, Vec3 target, float weight, Vec3 bendHint) {
  weight = math::Clamp01(weight);
  if (weight <= 0) return;
  const Vec3 a = root.position(), b = mid.position(), c = end.position();
  const Vec3 t = math::Lerp(c, target, weight);
  const float lab = math::Length(b - a), lcb = math::Length(c - b);
  if (lab < 1e-5f || lcb < 1e-5f) return;
  // Keep a hair of bend at full stretch so the solution stays stable.
  const float lat = std::clamp(math::Length(t - a), 1e-4f, (lab + lcb) * 0.9999f);

  const Vec3 ac = math::Normalize(c - a), ab = math::Normalize(b - a);
  const Vec3 ba = math::Normalize(a - b), bc = math::Normalize(c - b);
  Vec3 at = math::Normalize(t - a);
  if (math::Length(at) < 0.5f) at = ac;

  const float acAb0 = SafeAcos(glm::dot(ac, ab));
  const float baBc0 = SafeAcos(glm::dot(ba, bc));
  const float acAt0 = SafeAcos(glm::dot(ac, at));
  const float acAb1 = SafeAcos((lcb * lcb - lab * lab - lat * lat) / (-2 * lab * lat));
  const float baBc1 = SafeAcos((lat * lat - lab * lab - lcb * lcb) / (-2 * lab * lcb));

  // The bend plane: the chain's own when it is bent, else the hint's.
  Vec3 axis0 = glm::cross(ac, ab);
  if (math::Length(axis0) < 1e-3f) axis0 = glm::cross(ac, math::Normalize(bendHint));
  if (math::Length(axis0) < 1e-3f) axis0 = glm::cross(ac, std::abs(ac.y) < 0.9f ? math::kUp : math::kRight);
  axis0 = math::Normalize(axis0);
  Vec3 axis1 = glm::cross(ac, at);
  const bool turn = math::Length(axis1) > 1e-6f;
  axis1 = math::Normalize(axis1);

  const Quat aWorld = root.rotation(), bWorld = mid.rotation();
  const Quat aInv = glm::inverse(aWorld), bInv = glm::inverse(bWorld);
  Quat r0 = glm::angleAxis(acAb1 - acAb0, aInv * axis0);
  Quat r1 = glm::angleAxis(baBc1 - baBc0, bInv * axis0);
  Quat r2 = turn ? glm::angleAxis(acAt0, aInv * axis1) : Quat(1, 0, 0, 0);
  // Bend in the chain's plane first, then swing the whole chain onto the target.
  root.SetLocalRotation(root.localRotation() * (r2 * r0));
  mid.SetLocalRotation(mid.localRotation() * r1);
}

}  // namespace rf
