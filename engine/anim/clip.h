#pragma once
// Animation clips: a named procedural pose over a length of time, looping or not, with events
// at normalised times and an optional root displacement. Clips come in library files:
//
//   {"rig": "humanoid", "clips": [
//     {"name": "walk", "pose": "walk", "length": 1.0, "loop": true,
//      "rootMotion": [0, 0, 1.6],
//      "events": [{"t": 0.25, "fn": "PlayFootstepSound"}, {"t": 0.75, "fn": "PlayFootstepSound"}]}]}
//
// "rootMotion" is metres per second in the animated object's own axes; "rootTurn" is degrees
// per second about its up axis. An event may carry an argument ("arg": number, bool or text).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/pose.h"
#include "engine/core/entry_points.h"

namespace rf {

struct ClipEvent {
  float time = 0;  // normalised, 0..1
  std::string function;
  EntryArg arg;
};

struct AnimationClip {
  std::string name;
  std::string poseName;
  PoseFn pose = nullptr;
  float length = 1;  // seconds
  bool loop = false;
  Vec3 rootVelocity{0};  // metres per second, object axes
  float rootTurn = 0;    // degrees per second about up
  std::vector<ClipEvent> events;  // sorted by time

  /// Writes the pose at normalised time `phase` (wrapped when looping, clamped otherwise).
  void Sample(float phase, Pose& out) const;
};

/// The clips of one file, by name.
class ClipLibrary {
 public:
  /// Reads a library from JSON; null with `error` naming `file` and the JSON path otherwise
  /// (`pointer` is where the library sits in its file, for libraries inside another file).
  static std::shared_ptr<ClipLibrary> Parse(const nlohmann::json& j, const std::string& file, std::string& error,
                                            const std::string& pointer = "");
  /// Loads a library file through the asset registry (cached by path).
  static std::shared_ptr<const ClipLibrary> Load(const std::string& path, std::string& error);

  const Rig* rig() const { return _rig; }
  const AnimationClip* Find(std::string_view name) const;
  const std::vector<std::unique_ptr<AnimationClip>>& clips() const { return _clips; }

 private:
  const Rig* _rig = nullptr;
  std::vector<std::unique_ptr<AnimationClip>> _clips;
};

}  // namespace rf
