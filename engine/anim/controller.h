#pragma once
// Animator controller assets: parameters, layers of states with clips or blend trees, and the
// transitions between them. A file (assets/animation/*.controller.json):
//
//   {"name": "player", "rig": "humanoid", "clips": ["humanoid.clips.json"],
//    "parameters": [{"name": "Forward", "type": "float"}, {"name": "Reload", "type": "trigger"}],
//    "layers": [{
//      "name": "Base", "defaultState": "Locomotion",
//      "states": [
//        {"name": "Locomotion", "blend": {"type": "2d", "x": "Strafe", "y": "Forward",
//                                         "children": [{"clip": "idle", "pos": [0, 0]}, ...]}},
//        {"name": "Die", "clip": "death", "speed": 1}],
//      "transitions": [
//        {"from": "*", "to": "Die", "duration": 0.2,
//         "conditions": [{"param": "Died", "mode": "if"}]}]},
//     {"name": "UpperBody", "weight": 1, "mask": ["Spine", "Chest", ...], ...}]}
//
// A 2D blend with "normalize" blends by direction only (a walk that turns toward a strafe,
// whatever the stick's deflection). Clip library paths are relative to the controller's folder; a library may also be written
// inline as an object. A state with neither "clip" nor
// "blend" is empty: on an upper layer it leaves the bones to the layers below. Condition modes:
// "greater", "less" (float, int), "equals", "notEqual" (int, bool), "if", "ifNot" (bool, trigger).
// A transition has "duration" (seconds of blend), optional "exitTime" (normalised time of the
// source state), "offset" (normalised start time of the target) and "canTransitionToSelf"
// (any-state transitions only). Any-state transitions are checked before the state's own, each
// list in file order; they may list "notFrom" states and may "interrupt" a blend under way
// (deaths do). Other transitions wait for a blend to finish.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/clip.h"

namespace rf {

enum class ParamType { Float, Int, Bool, Trigger };
enum class ConditionMode { Greater, Less, Equals, NotEqual, If, IfNot };

struct ParamDef {
  std::string name;
  ParamType type = ParamType::Float;
  float defaultValue = 0;
};

struct Condition {
  int param = -1;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
};

struct Transition {
  int to = -1;
  std::vector<Condition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;
  float duration = 0.1f;  // seconds
  float offset = 0;
  bool canTransitionToSelf = false;
  bool interrupts = false;     // any-state only: may cut into a blend under way
  std::vector<int> notFrom;    // any-state only: states it is not taken from
};

struct BlendChild {
  const AnimationClip* clip = nullptr;
  float threshold = 0;  // 1D
  Vec2 position{0};     // 2D
};

struct Motion {
  enum class Kind { Empty, Clip, Blend1D, Blend2D };
  Kind kind = Kind::Empty;
  const AnimationClip* clip = nullptr;
  int paramX = -1, paramY = -1;
  bool normalize = false;  // 2D: blend by the direction of (x, y) only, whatever its length
  std::vector<BlendChild> children;  // 1D: sorted by threshold
};

struct StateDef {
  std::string name;
  Motion motion;
  float speed = 1;
  int speedParam = -1;  // a float parameter that multiplies `speed`, or -1
  std::vector<Transition> transitions;
};

struct LayerDef {
  std::string name;
  float weight = 1;
  std::vector<char> mask;  // per rig bone; empty means every bone
  int defaultState = 0;
  std::vector<StateDef> states;
  std::vector<Transition> anyState;

  int FindState(std::string_view name) const;
};

class AnimatorController {
 public:
  /// Reads a controller; clip libraries load through `Load`. Null with `error` (file and JSON
  /// path) on a bad file.
  static std::shared_ptr<AnimatorController> Parse(const nlohmann::json& j, const std::string& file, std::string& error);
  /// Loads a controller file through the asset registry (cached by path).
  static std::shared_ptr<const AnimatorController> Load(const std::string& path, std::string& error);

  /// A stable id of a parameter name (the same for every controller).
  static int Hash(std::string_view name);

  const std::string& name() const { return _name; }
  const Rig& rig() const { return *_rig; }
  const std::vector<ParamDef>& parameters() const { return _params; }
  const std::vector<LayerDef>& layers() const { return _layers; }
  /// Index of a parameter, -1 when the controller has none of that name.
  int FindParameter(std::string_view name) const;
  int FindParameterByHash(int hash) const;
  const AnimationClip* FindClip(std::string_view name) const;

 private:
  friend class ControllerReader;
  std::string _name;
  const Rig* _rig = nullptr;
  std::vector<std::shared_ptr<const ClipLibrary>> _libraries;
  std::vector<ParamDef> _params;
  std::unordered_map<int, int> _paramByHash;
  std::vector<LayerDef> _layers;
};

}  // namespace rf
