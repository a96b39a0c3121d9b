/*
 * Keeps the process-wide tables of rigs and pose functions and mixes poses by weight. Both lookups
 * run the built-in registration first; the Register calls must not, because they run inside that
 * one-time initialisation and would re-enter it. A weighted mix goes through Clear, then Add for
 * each pose, then Resolve.
 */
#include "engine/anim/pose.h"

#include <map>
#include <memory>

#include "engine/anim/humanoid.h"

namespace rf {
namespace props {
void RegisterPoses();
}
namespace {
struct Registry {
  std::map<std::string, std::unique_ptr<Rig>, std::less<>> rigs;
  std::map<std::string, PoseFn, std::less<>> poses;  // "rig/name"
};
Registry& Reg() {
  static Registry r;
  return r;
}
void EnsureBuiltins() {
  // A magic static: asset loads may reach here first from the loading thread.
  static const bool once = (humanoid::RegisterPoses(), props::RegisterPoses(), true);
  (void)once;
}
std::string Key(std::string_view rig, std::string_view name) {
  std::string k(rig);
  k += '/';
  k += name;
  return k;
}
}  // namespace

int Rig::Find(std::string_view bone) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i] == bone) return int(i);
  return -1;
}

// The name is copied out first because `rig` is moved from. Registering a name again destroys the
// earlier Rig, ending pointers FindRig gave out for it.
void PoseFunctions::RegisterRig(Rig rig) {
  std::string name = rig.name;
  Reg().rigs[name] = std::make_unique<Rig>(std::move(rig));
}

const Rig* PoseFunctions::FindRig(std::string_view name) {
  EnsureBuiltins();
  auto& rigs = Reg().rigs;
  auto it = rigs.find(name);
  return it == rigs.end() ? nullptr : it->second.get();
}

void PoseFunctions::Register(std::string_view rig, std::string name, PoseFn fn) {
  Reg().poses[Key(rig, name)] = fn;
}

PoseFn PoseFunctions::Find(std::string_view rig, std::string_view name) {
  EnsureBuiltins();
  auto& poses = Reg().poses;
  auto it = poses.find(Key(rig, name));
  return it == poses.end() ? nullptr : it->second;
}

void PoseBlender::Clear() {
  _weight = 0;
  for (int i = 0; i < _count; ++i) {
    _rot[size_t(i)] = Vec4(0);
    _off[size_t(i)] = Vec3(0);
  }
}

// Weights need not sum to 1, since Resolve normalises: offsets 0.1 and 0.3 with weights 1 and 3
// sum to 1.0, and 1.0 / 4 gives 0.25.
void PoseBlender::Add(const Pose& p, float w) {
  if (w <= 0) return;
  _weight += w;
  for (int i = 0; i < _count; ++i) {
    const Quat& q = p[i].rotation;
    Vec4 v(q.x, q.y, q.z, q.w);
    // Keep every rotation in the hemisphere of the rest rotation so opposite signs add up.
    if (v.w < 0) v = -v;
    _rot[size_t(i)] += v * w;
    _off[size_t(i)] += p[i].offset * w;
  }
}

void PoseBlender::Resolve(Pose& out) const {
  for (int i = 0; i < _count; ++i) {
    if (_weight <= 0) {
      out[i] = BonePose{};
      continue;
    }
    Vec4 v = _rot[size_t(i)];
    float len = glm::length(v);
    // Scaling to unit length replaces the division by weight. Opposite half turns (w = 0) can
    // cancel to nearly zero, hence the identity. Quat takes w first, Vec4 holds it last.
    out[i].rotation = len > 1e-6f ? Quat(v.w / len, v.x / len, v.y / len, v.z / len) : Quat(1, 0, 0, 0);
    out[i].offset = _off[size_t(i)] / _weight;
  }
}

// Blends `b` into `a` in place. An empty mask selects every bone; otherwise it needs at least
// `boneCount` entries.
void BlendPoses(Pose& a, const Pose& b, float t, int boneCount, const std::vector<char>& mask) {
  if (t <= 0) return;
  for (int i = 0; i < boneCount; ++i) {
    if (!mask.empty() && !mask[size_t(i)]) continue;
    if (t >= 1) {
      a[i] = b[i];
      continue;
    }
    a[i].rotation = math::Lerp(a[i].rotation, b[i].rotation, t);
    a[i].offset = a[i].offset + (b[i].offset - a[i].offset) * t;
  }
}

}  // namespace rf
