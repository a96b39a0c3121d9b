#pragma once
// Skeleton poses and the registry of procedural pose functions.
//
// A rig names its bones (scene objects found by name under the animated object). A pose holds,
// per bone, a rotation relative to the bone's rest rotation and an offset from its rest
// position. Clips get their motion from a named pose function of their rig:
//   rf::PoseFunctions::Register("humanoid", "walk", &WalkPose);
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace rf {

inline constexpr int kMaxBones = 24;

/// A named list of bones; `parents[i]` is the index of bone i's parent bone (-1 for the top).
struct Rig {
  std::string name;
  std::vector<std::string> bones;
  std::vector<int> parents;

  /// Index of a bone by name, -1 when the rig has none.
  int Find(std::string_view bone) const;
  int count() const { return int(bones.size()); }
};

struct BonePose {
  Quat rotation{1, 0, 0, 0};  // relative to the rest rotation
  Vec3 offset{0};             // from the rest position, in the parent's space (metres)
};

struct Pose {
  std::array<BonePose, kMaxBones> bones;
  void Reset() { bones.fill(BonePose{}); }
  BonePose& operator[](int i) { return bones[size_t(i)]; }
  const BonePose& operator[](int i) const { return bones[size_t(i)]; }
};

/// Writes a pose for `phase`, the clip's normalised time in [0, 1]; `out` starts at rest.
using PoseFn = void (*)(float phase, Pose& out);

/// The registry of rigs and of their pose functions (main thread).
class PoseFunctions {
 public:
  static void RegisterRig(Rig rig);
  /// The rig of that name, or null.
  static const Rig* FindRig(std::string_view name);
  static void Register(std::string_view rig, std::string name, PoseFn fn);
  /// The pose function of that name for the rig, or null.
  static PoseFn Find(std::string_view rig, std::string_view name);
};

/// Accumulates weighted poses and yields their normalised blend.
class PoseBlender {
 public:
  explicit PoseBlender(int boneCount) : _count(boneCount) { Clear(); }
  void Clear();
  void Add(const Pose& p, float weight);
  float weight() const { return _weight; }
  /// The blend of everything added (the rest pose when nothing was).
  void Resolve(Pose& out) const;

 private:
  int _count;
  float _weight = 0;
  std::array<Vec4, kMaxBones> _rot;
  std::array<Vec3, kMaxBones> _off;
};

/// out = blend of `a` toward `b` by `t` for the bones where mask[i] is set (all when empty).
void BlendPoses(Pose& a, const Pose& b, float t, int boneCount, const std::vector<char>& mask);

}  // namespace rf
