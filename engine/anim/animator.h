#pragma once
// The animation controller of a scene object: named parameters drive the state machines of a
// controller asset; the resulting pose is written to the bone objects below the animated
// object, clip events call entry points on the object's components, and IK goals set during
// the IK pass bend the limbs toward targets.
//
// The animation system evaluates every enabled Animator after Update and the routines, before
// LateUpdate, so game code may still turn a bone late in the frame; OnAnimatorIK runs next and
// the goals are solved after it. A disabled Animator leaves its bones where they are.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/controller.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/asset_ref.h"

namespace rf {

enum class AnimatorUpdateMode { Normal, UnscaledTime };
enum class IKGoal { LeftFoot, RightFoot, LeftHand, RightHand };
inline constexpr int kIKGoalCount = 4;

struct AnimatorStateInfo {
  std::string name;
  int nameHash = 0;
  float normalizedTime = 0;  // grows past 1 (the integer part counts the loops)
  float length = 0;          // seconds at speed 1
  float speed = 1;
  bool loop = false;

  bool IsName(std::string_view n) const { return name == n; }
};

/// A parameter value set from the scene file over the controller's default.
struct AnimatorParameterValue {
  std::string name;
  float value = 0;  // bools and triggers: non-zero is set
};

class Animator : public Component {
 public:
  static constexpr const char* kTypeName = "Animator";

  Animator() = default;
  Animator(const Animator& other);

  // Tuning.
  AssetRef<AnimatorController> controller;
  bool applyRootMotion = false;
  float speed = 1;  // playback rate of every layer
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  std::vector<AnimatorParameterValue> parameters;  // applied whenever a controller is taken up
  /// Disabling puts the bones back at rest (a picked-up weapon stops turning square in the
  /// hand); by default they stay as they were (ragdolls take over from there).
  bool restPoseOnDisable = false;

  /// Uses another controller; the state machines restart at their default states.
  void SetController(std::shared_ptr<const AnimatorController> c, std::string path = "");

  // Parameters by name or by AnimatorController::Hash of the name. Unknown names log a
  // warning once per name and read as 0 / false.
  void SetFloat(std::string_view name, float v);
  void SetFloat(int hash, float v);
  float GetFloat(std::string_view name) const;
  float GetFloat(int hash) const;
  void SetInteger(std::string_view name, int v);
  void SetInteger(int hash, int v);
  int GetInteger(std::string_view name) const;
  int GetInteger(int hash) const;
  void SetBool(std::string_view name, bool v);
  void SetBool(int hash, bool v);
  bool GetBool(std::string_view name) const;
  bool GetBool(int hash) const;
  /// A trigger stays set until a transition that tests it is taken (or ResetTrigger).
  void SetTrigger(std::string_view name);
  void SetTrigger(int hash);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int hash);
  bool HasParameter(std::string_view name) const;

  // States.
  int layerCount() const {
    Adopt();
    return int(_layers.size());
  }
  float GetLayerWeight(int layer) const;
  /// Weight 0..1 of an upper layer (the base layer always weighs 1).
  void SetLayerWeight(int layer, float weight);
  AnimatorStateInfo GetCurrentStateInfo(int layer = 0) const;
  /// The state being blended in, when in a transition.
  std::optional<AnimatorStateInfo> GetNextStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  /// Jumps to a state at once (normalised start time 0..1).
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
  /// Blends into a state over `duration` seconds.
  void CrossFade(std::string_view state, float duration, int layer = 0, float normalizedTime = 0);
  /// Finds the bone objects again (after bones were added, renamed or re-parented).
  void Rebind();

  // Root motion of the last evaluation, in world space.
  Vec3 deltaPosition() const { return _deltaPosition; }
  Quat deltaRotation() const { return _deltaRotation; }
  Vec3 velocity() const { return _velocity; }
  /// When set, root motion is handed to this instead of moving the transform (character movers).
  std::function<void(Vec3 deltaPosition, Quat deltaRotation)> onAnimatorMove;

  // IK goals, kept until changed; weights 0..1. Set them in OnAnimatorIK.
  void SetIKPosition(IKGoal goal, Vec3 position);
  void SetIKRotation(IKGoal goal, Quat rotation);
  void SetIKPositionWeight(IKGoal goal, float weight);
  void SetIKRotationWeight(IKGoal goal, float weight);
  Vec3 GetIKPosition(IKGoal goal) const { return _ik[int(goal)].position; }
  float GetIKPositionWeight(IKGoal goal) const { return _ik[int(goal)].positionWeight; }
  float GetIKRotationWeight(IKGoal goal) const { return _ik[int(goal)].rotationWeight; }
  void SetLookAtPosition(Vec3 position);
  Vec3 GetLookAtPosition() const { return _lookAt; }
  /// Overall weight, and the share of the turn taken by the chest and by the head.
  void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1);
  /// A humanoid bone's object (null when unbound or the rig has no such bone).
  GameObject* GetBone(std::string_view name) const;
  GameObject* GetBone(int index) const;

  /// Advances the state machines by `dt` seconds, poses the bones and fires clip events.
  void Evaluate(float dt);
  /// Applies the IK goals and the look-at to the bones (after OnAnimatorIK).
  void SolveIK();

  void OnEnable() override;
  void OnDisable() override;
  bool WriteState(nlohmann::json& out) const override;

  static void Register();

 private:
  struct Goal {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    float positionWeight = 0;
    float rotationWeight = 0;
  };
  struct StatePlay {
    int state = -1;
    double time = 0;      // normalised, unwrapped
    double previous = 0;  // before this frame's advance
    bool fresh = true;   // nothing played yet: events at 0 fire on the first advance
  };
  struct LayerRun {
    StatePlay current;
    StatePlay next;  // state < 0 when not in transition
    float blendElapsed = 0, blendDuration = 0;
    float weight = 1;
  };

  const AnimatorController* ctl() const { return _controller.get(); }
  void Adopt() const;
  int ParamIndex(std::string_view name) const;
  int ParamIndexByHash(int hash, std::string_view nameForWarning) const;
  void Set(int index, float v, ParamType expected);
  float Get(int index) const { return index >= 0 ? _values[size_t(index)] : 0.0f; }
  void ResetRuntime();
  void EnsureBound();
  float StateLength(const StateDef& s) const;
  void MotionWeights(const Motion& m, float* weights) const;
  void SamplePlay(const LayerDef& def, const StatePlay& p, Pose& out, float& influence) const;
  void Advance(const LayerDef& def, StatePlay& p, float dt, Vec3& rootVel, float& rootTurn, float rootWeight);
  void FireEvents(const AnimationClip& clip, double from, double to, bool inclusiveStart);
  bool ConditionsHold(const Transition& t) const;
  bool ExitTimeReached(const LayerDef& def, const StatePlay& p, const Transition& t) const;
  void CheckTransitions(int layerIndex, std::vector<int>& consumed);
  void StartTransition(LayerRun& run, const Transition& t);
  void ApplyPose(const Pose& pose);
  void ApplyRootMotion(Vec3 localVelocity, float turn, float dt);
  AnimatorStateInfo Info(const LayerDef& def, const StatePlay& p) const;

  std::shared_ptr<const AnimatorController> _controller;
  std::vector<float> _values;
  std::vector<LayerRun> _layers;
  std::vector<Handle<GameObject>> _bones;
  std::vector<Vec3> _restPosition;
  std::vector<Quat> _restRotation;
  bool _bound = false;
  mutable std::vector<std::string> _warned;
  Goal _ik[kIKGoalCount];
  Vec3 _lookAt{0};
  float _lookWeight = 0, _lookBody = 0, _lookHead = 1;
  Vec3 _deltaPosition{0};
  Quat _deltaRotation{1, 0, 0, 0};
  Vec3 _velocity{0};
};

}  // namespace rf
