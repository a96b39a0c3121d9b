/*
 * Turns clip library JSON into clips that can be sampled, and samples them. Parse resolves the rig
 * first, then builds each clip, binds its pose function by rig and name, and sorts its events.
 * Errors collect in one Reader, whose ok() state stops the loops, so a library comes back complete
 * or not at all. Load reaches libraries through the asset registry instead.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_types.h"
#include "engine/anim/json_read.h"
#include "engine/scene/asset_ref.h"

namespace rf {

// The pose is reset before the null check, so a clip without a pose function yields the reset pose
// and not leftovers from the caller.
void AnimationClip::Sample(float phase, Pose& out) const {
  out.Reset();
  if (!pose) return;
  if (loop) {
    // Subtracting the floor also wraps negative phases: 2.25 becomes 0.25 and -0.25 becomes 0.75.
    // A phase of exactly 1 becomes 0.
    phase -= std::floor(phase);
  } else {
    phase = std::clamp(phase, 0.0f, 1.0f);
  }
  pose(phase, out);
}

// The pointer belongs to the library, so it is valid only while the library lives.
const AnimationClip* ClipLibrary::Find(std::string_view name) const {
  for (auto& c : _clips)
    if (c->name == name) return c.get();
  return nullptr;
}

namespace {
bool ReadEvent(animjson::Reader& r, const nlohmann::json& e, const std::string& path, ClipEvent& out) {
  if (!r.Object(e, path)) return false;
  out.time = r.Number(e, "t", path, 0, 0, 1);
  out.function = r.String(e, "fn", path, true);
  if (r.ok() && out.function.empty()) r.Fail(path + "/fn", "empty entry point name");
  if (auto a = e.find("arg"); a != e.end()) {
    // Integers are tested before numbers in general because is_number() is true for them too; 3
    // stays an int while 3.0 becomes a float.
    if (a->is_boolean())
      out.arg = a->get<bool>();
    else if (a->is_number_integer())
      out.arg = a->get<int>();
    else if (a->is_number())
      out.arg = a->get<float>();
    else if (a->is_string())
      out.arg = a->get<std::string>();
    else
      r.Fail(path + "/arg", "expected a number, a flag or a text");
  }
  return r.ok();
}

bool ReadVec3(animjson::Reader& r, const nlohmann::json& j, const char* key, const std::string& path, Vec3& out) {
  auto it = j.find(key);
  // A missing key counts as success and leaves the caller's default in place.
  if (it == j.end()) return true;
  if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number()) {
    r.Fail(path + "/" + key, "expected [x, y, z]");
    return false;
  }
  out = Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
  return true;
}
}  // namespace

std::shared_ptr<ClipLibrary> ClipLibrary::Parse(const nlohmann::json& j, const std::string& file, std::string& error,
                                                const std::string& pointer) {
  animjson::Reader r(file);
  auto lib = std::make_shared<ClipLibrary>();
  const std::string& at = pointer;
  if (r.Object(j, at)) {
    std::string rig = r.String(j, "rig", at, true);
    if (r.ok()) {
      lib->_rig = PoseFunctions::FindRig(rig);
      if (!lib->_rig) r.Fail(at + "/rig", "unknown rig '" + rig + "'");
    }
    const nlohmann::json* clips = r.ok() ? r.Array(j, "clips", at, true) : nullptr;
    for (size_t i = 0; clips && r.ok() && i < clips->size(); ++i) {
      std::string path = at + "/clips/" + std::to_string(i);
      const nlohmann::json& c = (*clips)[i];
      if (!r.Object(c, path)) break;
      auto clip = std::make_unique<AnimationClip>();
      clip->name = r.String(c, "name", path, true);
      // Without "pose" the clip's own name is used, so a clip named "walk" looks for the pose
      // function "walk".
      clip->poseName = r.String(c, "pose", path, false, clip->name);
      clip->length = r.Number(c, "length", path, 1, 0.01f, 3600);
      clip->loop = r.Bool(c, "loop", path, false);
      clip->rootTurn = r.Number(c, "rootTurn", path, 0);
      ReadVec3(r, c, "rootMotion", path, clip->rootVelocity);
      if (!r.ok()) break;
      // Checked before the clip is added, otherwise it would find itself.
      if (lib->Find(clip->name)) {
        r.Fail(path + "/name", "a second clip named '" + clip->name + "'");
        break;
      }
      clip->pose = PoseFunctions::Find(rig, clip->poseName);
      if (!clip->pose) {
        r.Fail(path + "/pose", "the " + rig + " rig has no pose function '" + clip->poseName + "'");
        break;
      }
      if (const nlohmann::json* events = r.Array(c, "events", path)) {
        for (size_t k = 0; k < events->size() && r.ok(); ++k) {
          ClipEvent e;
          if (ReadEvent(r, (*events)[k], path + "/events/" + std::to_string(k), e)) clip->events.push_back(std::move(e));
        }
      }
      // The sort is stable, so events at the same time keep their file order.
      std::stable_sort(clip->events.begin(), clip->events.end(),
                       [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
      lib->_clips.push_back(std::move(clip));
    }
  }
  if (!r.ok()) {
    error = r.error();
    return nullptr;
  }
  return lib;
}

std::shared_ptr<const ClipLibrary> ClipLibrary::Load(const std::string& path, std::string& error) {
  RegisterAnimationAssets();
  return Assets::Load<ClipLibrary>(path, error).shared();
}

}  // namespace rf
