/*
 * Runs layered state machines over normalised time and turns their motions into bone transforms.
 * Evaluate takes up the controller, binds the bones, advances each layer while firing clip events
 * and summing root motion, and checks transitions; it then blends the layers into one pose for
 * ApplyPose, and ApplyRootMotion comes last. Parameter setters and CrossFade write _values and the
 * layer records, which later evaluations read. Indices into both belong to the controller in
 * _controller, so both are rebuilt when it changes. Events run game code in the middle of the
 * advance, which may swap the controller or disable the animator.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace rf {
namespace {
// Size of the weight arrays on the stack. Each loop over blend children must stop here as well;
// children past this count get no weight and are not sampled.
constexpr int kMaxBlendChildren = 32;
// A long frame still fires every pass of an event, but not without end (a stalled debugger).
constexpr int kMaxLoopsPerFrame = 64;

// A blend takes its looping from its first child; a state without clips counts as looping.
bool MotionLoops(const Motion& m) {
  if (m.kind == Motion::Kind::Clip) return m.clip->loop;
  if (!m.children.empty()) return m.children.front().clip->loop;
  return true;
}

}  // namespace

// A copy keeps the current parameter values, but its layers start over at their default states and
// weights. IK goals, the list of warned names and onAnimatorMove are not carried over, and _bound
// stays false so that the first evaluation searches below the copy.
Animator::Animator(const Animator& o)
    : Component(o),
      controller(o.controller),
      applyRootMotion(o.applyRootMotion),
      speed(o.speed),
      updateMode(o.updateMode),
      parameters(o.parameters),
      restPoseOnDisable(o.restPoseOnDisable),
      _controller(o._controller),
      _values(o._values),
      _restPosition(o._restPosition),
      _restRotation(o._restRotation) {
  // The copy's bones are found again by name; their rest pose is the original's (the copied
  // bones may be caught mid-animation).
  if (_controller) _layers.assign(_controller->layers().size(), LayerRun{});
  for (size_t i = 0; i < _layers.size(); ++i) {
    _layers[i].current.state = _controller->layers()[i].defaultState;
    _layers[i].weight = _controller->layers()[i].weight;
  }
}

void Animator::SetController(std::shared_ptr<const AnimatorController> c, std::string path) {
  // The field and _controller are set together because Adopt compares them: if they differed, the
  // next parameter access would restart the state machines.
  controller.Set(std::move(path), c);
  _controller = std::move(c);
  ResetRuntime();
  _bound = false;
}

// Sizes _values and _layers to the controller, which is what lets the rest of the class index them
// without checks. Defaults go in first, then the overrides by name, so for a name listed twice the
// later entry wins. An Int override is rounded: 2.6 is stored as 3.
void Animator::ResetRuntime() {
  _values.clear();
  _layers.clear();
  _warned.clear();
  if (!_controller) return;
  for (auto& p : _controller->parameters()) _values.push_back(p.defaultValue);
  for (auto& v : parameters) {
    int i = _controller->FindParameter(v.name);
    if (i < 0) {
      log::Warning("Animator on " + (gameObject() ? gameObject()->name : std::string("?")) + ": parameter '" + v.name +
                   "' does not exist");
      continue;
    }
    _values[size_t(i)] = _controller->parameters()[size_t(i)].type == ParamType::Int ? std::round(v.value) : v.value;
  }
  for (auto& l : _controller->layers()) {
    LayerRun run;
    run.current.state = l.defaultState;
    run.weight = l.weight;
    _layers.push_back(run);
  }
}

// ---------------------------------------------------------------- parameters

void Animator::Adopt() const {
  // A controller given through the field (scene files, edits) is taken up on first use.
  if (controller.shared() != _controller) {
    // The const getters come through here too, hence the cast. SetController does not call Adopt,
    // so this can't recurse.
    auto* self = const_cast<Animator*>(this);
    self->SetController(controller.shared(), controller.path());
  }
}

// Gives -1 for an unknown name or when there is no controller; Get reads that as 0 and Set ignores
// it, so callers pass the result straight on.
int Animator::ParamIndex(std::string_view name) const {
  Adopt();
  int i = ctl() ? ctl()->FindParameter(name) : -1;
  if (i < 0 && std::find(_warned.begin(), _warned.end(), name) == _warned.end()) {
    _warned.emplace_back(name);
    log::Warning("Animator on " + (gameObject() ? gameObject()->name : std::string("?")) + ": parameter '" +
                 std::string(name) + "' does not exist");
  }
  return i;
}

int Animator::ParamIndexByHash(int hash, std::string_view label) const {
  Adopt();
  int i = ctl() ? ctl()->FindParameterByHash(hash) : -1;
  // The label, such as #123, goes through the lookup by name only to share its once-per-name
  // warning.
  if (i < 0) return ParamIndex(label);
  return i;
}

// Bool and Trigger are interchangeable here, and so are Float and Int; crossing between the two
// groups logs a warning and leaves the value alone. Everything is stored as float, so an Int
// parameter set through SetFloat is rounded.
void Animator::Set(int index, float v, ParamType expected) {
  if (index < 0) return;
  ParamType t = ctl()->parameters()[size_t(index)].type;
  bool boolish = t == ParamType::Bool || t == ParamType::Trigger;
  bool wantBoolish = expected == ParamType::Bool || expected == ParamType::Trigger;
  if (boolish != wantBoolish) {
    log::Warning("Animator on " + gameObject()->name + ": parameter '" + ctl()->parameters()[size_t(index)].name +
                 "' is set as the wrong type");
    return;
  }
  _values[size_t(index)] = t == ParamType::Int ? std::round(v) : v;
}

void Animator::SetFloat(std::string_view n, float v) { Set(ParamIndex(n), v, ParamType::Float); }
void Animator::SetFloat(int h, float v) { Set(ParamIndexByHash(h, "#" + std::to_string(h)), v, ParamType::Float); }
float Animator::GetFloat(std::string_view n) const { return Get(ParamIndex(n)); }
float Animator::GetFloat(int h) const { return Get(ParamIndexByHash(h, "#" + std::to_string(h))); }
void Animator::SetInteger(std::string_view n, int v) { Set(ParamIndex(n), float(v), ParamType::Int); }
void Animator::SetInteger(int h, int v) { Set(ParamIndexByHash(h, "#" + std::to_string(h)), float(v), ParamType::Int); }
int Animator::GetInteger(std::string_view n) const { return int(std::lround(Get(ParamIndex(n)))); }
int Animator::GetInteger(int h) const { return int(std::lround(Get(ParamIndexByHash(h, "#" + std::to_string(h))))); }
void Animator::SetBool(std::string_view n, bool v) { Set(ParamIndex(n), v ? 1.0f : 0.0f, ParamType::Bool); }
void Animator::SetBool(int h, bool v) { Set(ParamIndexByHash(h, "#" + std::to_string(h)), v ? 1.0f : 0.0f, ParamType::Bool); }
bool Animator::GetBool(std::string_view n) const { return Get(ParamIndex(n)) != 0; }
bool Animator::GetBool(int h) const { return Get(ParamIndexByHash(h, "#" + std::to_string(h))) != 0; }
void Animator::SetTrigger(std::string_view n) { Set(ParamIndex(n), 1, ParamType::Trigger); }
void Animator::SetTrigger(int h) { Set(ParamIndexByHash(h, "#" + std::to_string(h)), 1, ParamType::Trigger); }
void Animator::ResetTrigger(std::string_view n) { Set(ParamIndex(n), 0, ParamType::Trigger); }
void Animator::ResetTrigger(int h) { Set(ParamIndexByHash(h, "#" + std::to_string(h)), 0, ParamType::Trigger); }
bool Animator::HasParameter(std::string_view n) const { return ctl() && ctl()->FindParameter(n) >= 0; }

// ---------------------------------------------------------------- states

float Animator::GetLayerWeight(int layer) const {
  // layerCount() adopts a pending controller, so the range test has to come before _layers is
  // indexed.
  return layer >= 0 && layer < layerCount() ? _layers[size_t(layer)].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float w) {
  if (layer <= 0 || layer >= layerCount()) return;
  _layers[size_t(layer)].weight = math::Clamp01(w);
}

// The state index must be valid. For a blend the length follows the present parameter values, so
// it can change from frame to frame, and the speed given leaves out the state's speed parameter.
AnimatorStateInfo Animator::Info(const LayerDef& def, const StatePlay& p) const {
  AnimatorStateInfo info;
  const StateDef& s = def.states[size_t(p.state)];
  info.name = s.name;
  info.nameHash = AnimatorController::Hash(s.name);
  info.normalizedTime = float(p.time);
  info.length = StateLength(s);
  info.speed = s.speed;
  info.loop = MotionLoops(s.motion);
  return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return Info(ctl()->layers()[size_t(layer)], _layers[size_t(layer)].current);
}

std::optional<AnimatorStateInfo> Animator::GetNextStateInfo(int layer) const {
  // IsInTransition also rejects a layer out of range, which covers the indexing below.
  if (!IsInTransition(layer)) return std::nullopt;
  return Info(ctl()->layers()[size_t(layer)], _layers[size_t(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && _layers[size_t(layer)].next.state >= 0;
}

void Animator::Play(std::string_view state, int layer, float t) { CrossFade(state, 0, layer, t); }

// Builds a transition without conditions, so no trigger is used up. Called during a blend, it
// replaces the incoming state and restarts the blend from the current one.
void Animator::CrossFade(std::string_view state, float duration, int layer, float t) {
  if (layer < 0 || layer >= layerCount()) return;
  int s = ctl()->layers()[size_t(layer)].FindState(state);
  if (s < 0) {
    log::Warning("Animator on " + gameObject()->name + ": no state '" + std::string(state) + "' in layer " +
                 std::to_string(layer));
    return;
  }
  Transition tr;
  tr.to = s;
  tr.duration = duration;
  tr.offset = math::Clamp01(t);
  StartTransition(_layers[size_t(layer)], tr);
}

void Animator::StartTransition(LayerRun& run, const Transition& t) {
  StatePlay p;
  p.state = t.to;
  // With both times at the offset, events before it don't fire and no exit time counts as crossed.
  // The new play is still fresh, so an event exactly at the offset fires on the first advance.
  p.time = p.previous = t.offset;
  // A zero duration switches at once and drops any blend under way. So while next holds a state,
  // blendDuration is above zero, and Evaluate can divide by it.
  if (t.duration <= 0) {
    run.current = p;
    run.next = StatePlay{};
    return;
  }
  run.next = p;
  run.blendElapsed = 0;
  run.blendDuration = t.duration;
}

// ---------------------------------------------------------------- bones

void Animator::Rebind() { _bound = false; }

void Animator::EnsureBound() {
  if (_bound || !ctl() || !gameObject()) return;
  // Set before the search, so missing bones are not looked for, or warned about, every frame;
  // Rebind or a new controller clears it.
  _bound = true;
  const Rig& rig = ctl()->rig();
  // A rest pose already recorded for this number of bones is kept. Bones found again after Rebind
  // may be in the middle of an animation, and reading them now would make that pose the rest.
  bool keepRest = int(_restRotation.size()) == rig.count();
  _bones.assign(size_t(rig.count()), nullptr);
  if (!keepRest) {
    _restPosition.assign(size_t(rig.count()), Vec3(0));
    _restRotation.assign(size_t(rig.count()), Quat(1, 0, 0, 0));
  }
  int found = 0;
  for (int i = 0; i < rig.count(); ++i) {
    GameObject* b = gameObject()->Find(rig.bones[size_t(i)]);
    _bones[size_t(i)] = b;
    found += b != nullptr;
    if (b && !keepRest) {
      _restPosition[size_t(i)] = b->transform().localPosition();
      _restRotation[size_t(i)] = b->transform().localRotation();
    }
  }
  if (found == 0)
    log::Warning("Animator on " + gameObject()->name + ": no bones of the " + rig.name + " rig below it (first: " +
                 rig.bones.front() + ")");
}

GameObject* Animator::GetBone(int i) const {
  return i >= 0 && size_t(i) < _bones.size() ? _bones[size_t(i)].Get() : nullptr;
}

GameObject* Animator::GetBone(std::string_view name) const {
  const_cast<Animator*>(this)->EnsureBound();
  return ctl() ? GetBone(ctl()->rig().Find(name)) : nullptr;
}

// ---------------------------------------------------------------- evaluation

float Animator::StateLength(const StateDef& s) const {
  switch (s.motion.kind) {
    case Motion::Kind::Empty: return 1;
    case Motion::Kind::Clip: return s.motion.clip->length;
    default: break;
  }
  float w[kMaxBlendChildren];
  MotionWeights(s.motion, w);
  float len = 0;
  for (size_t i = 0; i < s.motion.children.size() && i < kMaxBlendChildren; ++i) len += w[i] * s.motion.children[i].clip->length;
  return std::max(len, 0.01f);
}

// Writes only as many weights as there are children, up to the limit, and leaves the rest of the
// array unset, so callers must use the same bound.
void Animator::MotionWeights(const Motion& m, float* w) const {
  const size_t n = std::min<size_t>(m.children.size(), kMaxBlendChildren);
  std::fill(w, w + n, 0.0f);
  if (n == 0) return;
  if (m.kind == Motion::Kind::Blend1D) {
    float x = Get(m.paramX);
    if (x <= m.children.front().threshold) {
      w[0] = 1;
      return;
    }
    // Thresholds must ascend for this search. With thresholds 0, 2 and 6 and x = 3, the second
    // pair matches and t = 0.25, giving weights 0, 0.75 and 0.25. Equal thresholds would divide by
    // zero, so there the later child takes all.
    for (size_t i = 0; i + 1 < n; ++i) {
      float a = m.children[i].threshold, b = m.children[i + 1].threshold;
      if (x <= b) {
        float t = b - a > 1e-6f ? (x - a) / (b - a) : 1.0f;
        w[i] = 1 - t;
        w[i + 1] = t;
        return;
      }
    }
    w[n - 1] = 1;
    return;
  }
  // 2D: gradient bands over the children's positions.
  Vec2 p(Get(m.paramX), Get(m.paramY));
  if (m.normalize && glm::dot(p, p) > 1e-8f) p = glm::normalize(p);
  float sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 pi = m.children[i].position;
    float wi = 1;
    // Each other child lowers the weight by how far the point has moved toward it, and the
    // smallest result counts. With children at (0,0) and (0,2) and the point at (0,0.5), the
    // weights are 0.75 and 0.25. Children at the same position skip each other, as the distance
    // between them is the divisor.
    for (size_t j = 0; j < n && wi > 0; ++j) {
      if (j == i) continue;
      const Vec2 pij = m.children[j].position - pi;
      float len2 = glm::dot(pij, pij);
      if (len2 < 1e-8f) continue;
      wi = std::min(wi, math::Clamp01(1 - glm::dot(p - pi, pij) / len2));
    }
    w[i] = wi;
    sum += wi;
  }
  if (sum > 1e-6f) {
    for (size_t i = 0; i < n; ++i) w[i] /= sum;
    return;
  }
  size_t best = 0;
  for (size_t i = 1; i < n; ++i)
    if (glm::dot(p - m.children[i].position, p - m.children[i].position) <
        glm::dot(p - m.children[best].position, p - m.children[best].position))
      best = i;
  w[best] = 1;
}

// Influence tells the caller how much this play counts: 0 for an Empty state, so an upper layer
// resting in one leaves the layers below showing, otherwise 1.
void Animator::SamplePlay(const LayerDef& def, const StatePlay& p, Pose& out, float& influence) const {
  const Motion& m = def.states[size_t(p.state)].motion;
  // Looping clips are sampled at the fraction of the time, so 2.3 becomes 0.3; other clips get the
  // unwrapped time.
  const float phase = float(p.time - std::floor(p.time));
  const int bones = ctl()->rig().count();
  influence = 1;
  switch (m.kind) {
    case Motion::Kind::Empty:
      out.Reset();
      influence = 0;
      return;
    case Motion::Kind::Clip: m.clip->Sample(m.clip->loop ? phase : float(p.time), out); return;
    default: break;
  }
  float w[kMaxBlendChildren];
  MotionWeights(m, w);
  PoseBlender blend(bones);
  Pose tmp;
  for (size_t i = 0; i < m.children.size() && i < kMaxBlendChildren; ++i) {
    if (w[i] < 1e-3f) continue;
    const AnimationClip* c = m.children[i].clip;
    c->Sample(c->loop ? phase : float(p.time), tmp);
    blend.Add(tmp, w[i]);
  }
  blend.Resolve(out);
}

// Fires the events in the half-open span from (excluded) to to (included), so an event on a frame
// boundary fires once. inclusiveStart adds the start itself for a state just entered. Time running
// backwards fires nothing.
void Animator::FireEvents(const AnimationClip& clip, double from, double to, bool inclusiveStart) {
  if (clip.events.empty() || to < from) return;
  auto passes = [&](double t) { return (t > from || (inclusiveStart && t >= from)) && t <= to; };
  if (!clip.loop) {
    for (auto& e : clip.events) {
      if (!passes(e.time)) continue;
      EntryPoints::InvokeOnObject(*gameObject(), e.function, e.arg);
      if (!isActiveAndEnabled()) return;
    }
    return;
  }
  const long k0 = long(std::floor(from));
  const long k1 = std::min(long(std::floor(to)), k0 + kMaxLoopsPerFrame);
  // Each pass shifts the events by a whole loop. Going from 0.9 to 1.2 covers passes 0 and 1, and
  // an event at 0.1 fires as 1.1 but not as 0.1.
  for (long k = k0; k <= k1; ++k)
    for (auto& e : clip.events) {
      if (!passes(double(k) + e.time)) continue;
      EntryPoints::InvokeOnObject(*gameObject(), e.function, e.arg);
      // The event may have disabled the animator or its object; the remaining events are then
      // dropped.
      if (!isActiveAndEnabled()) return;
    }
}

void Animator::Advance(const LayerDef& def, StatePlay& p, float dt, Vec3& rootVel, float& rootTurn, float rootWeight) {
  const StateDef& s = def.states[size_t(p.state)];
  const float len = StateLength(s);
  // A speed parameter scales the state's pace (a walk that slows with the body's real speed).
  const float speed = s.speed * (s.speedParam >= 0 ? std::clamp(Get(s.speedParam), -100.0f, 100.0f) : 1.0f);
  p.previous = p.time;
  // Seconds become normalised time: 0.1 s in a state of 0.5 s at speed 1 adds 0.2. The animator's
  // own speed is already in dt; the local variable of that name hides the member.
  p.time += double(dt * speed / len);
  const bool fresh = p.fresh;
  p.fresh = false;
  const Motion& m = s.motion;
  if (m.kind == Motion::Kind::Empty) return;
  if (m.kind == Motion::Kind::Clip) {
    rootVel += m.clip->rootVelocity * (rootWeight * speed);
    rootTurn += m.clip->rootTurn * rootWeight * speed;
    // Firing comes last, after the root motion is summed, because an event may restart the layers
    // and p must not be touched after that.
    FireEvents(*m.clip, p.previous, p.time, fresh);
    return;
  }
  float w[kMaxBlendChildren];
  MotionWeights(m, w);
  size_t dominant = 0;
  for (size_t i = 0; i < m.children.size() && i < kMaxBlendChildren; ++i) {
    rootVel += m.children[i].clip->rootVelocity * (w[i] * rootWeight * speed);
    rootTurn += m.children[i].clip->rootTurn * w[i] * rootWeight * speed;
    if (w[i] > w[dominant]) dominant = i;
  }
  // The children share one normalised time; only the strongest one's events fire, so a walk
  // blending into a run does not step twice.
  FireEvents(*m.children[dominant].clip, p.previous, p.time, fresh);
}

// A transition without conditions holds. Equals and NotEqual split at half a unit, which suits
// whole numbers stored as float; If and IfNot ignore the threshold.
bool Animator::ConditionsHold(const Transition& t) const {
  for (auto& c : t.conditions) {
    float v = Get(c.param);
    bool ok = true;
    switch (c.mode) {
      case ConditionMode::Greater: ok = v > c.threshold; break;
      case ConditionMode::Less: ok = v < c.threshold; break;
      case ConditionMode::Equals: ok = std::abs(v - c.threshold) < 0.5f; break;
      case ConditionMode::NotEqual: ok = std::abs(v - c.threshold) >= 0.5f; break;
      case ConditionMode::If: ok = v != 0; break;
      case ConditionMode::IfNot: ok = v == 0; break;
    }
    if (!ok) return false;
  }
  return true;
}

bool Animator::ExitTimeReached(const LayerDef& def, const StatePlay& p, const Transition& t) const {
  if (!t.hasExitTime) return true;
  const double e = t.exitTime;
  if (!MotionLoops(def.states[size_t(p.state)].motion) || e >= 1) return p.time >= e;
  // A looping state leaves when a loop passes the exit time.
  return std::floor(p.time - e) > std::floor(p.previous - e);
}

// Takes at most one transition per call, the first that fits, with the any-state list ahead of the
// state's own. During a blend only any-state transitions marked as interrupting count, and not one
// leading to the state already coming in.
void Animator::CheckTransitions(int layerIndex, std::vector<int>& consumed) {
  LayerRun& run = _layers[size_t(layerIndex)];
  const LayerDef& def = ctl()->layers()[size_t(layerIndex)];
  auto take = [&](const Transition& t) {
    // Triggers are only noted here; Evaluate clears them.
    for (auto& c : t.conditions)
      if (ctl()->parameters()[size_t(c.param)].type == ParamType::Trigger) consumed.push_back(c.param);
    StartTransition(run, t);
  };
  const bool blending = run.next.state >= 0;
  for (auto& t : def.anyState) {
    if (blending && (!t.interrupts || t.to == run.next.state)) continue;
    if (t.to == run.current.state && !t.canTransitionToSelf && !blending) continue;
    auto excluded = [&](int state) { return std::find(t.notFrom.begin(), t.notFrom.end(), state) != t.notFrom.end(); };
    if (excluded(run.current.state) || (blending && excluded(run.next.state))) continue;
    if (!ConditionsHold(t)) continue;
    // Cutting into a blend: the side that weighs more becomes the source.
    if (blending && run.blendElapsed >= run.blendDuration * 0.5f) run.current = run.next;
    return take(t);
  }
  if (blending) return;
  // Exit times are tested only here; any-state transitions go by their conditions alone.
  for (auto& t : def.states[size_t(run.current.state)].transitions)
    if (ExitTimeReached(def, run.current, t) && ConditionsHold(t)) return take(t);
}

void Animator::Evaluate(float dt) {
  Adopt();
  if (!ctl() || !gameObject()) return;
  EnsureBound();
  // Scales everything that follows, so blend durations stretch or shrink with the playback rate
  // too.
  dt *= speed;
  const auto& defs = ctl()->layers();
  std::shared_ptr<const AnimatorController> keep = _controller;  // events may swap controllers
  Vec3 rootVel(0);
  float rootTurn = 0;
  std::vector<int> consumed;
  for (size_t L = 0; L < _layers.size(); ++L) {
    LayerRun& run = _layers[L];
    const bool base = L == 0;
    if (run.next.state >= 0) {
      float b = math::Clamp01(run.blendElapsed / run.blendDuration);
      // Only the base layer yields root motion. During a blend its two states share it as 1 - b
      // and b, so the total stays at full weight.
      Advance(defs[L], run.current, dt, rootVel, rootTurn, base ? 1 - b : 0);
      // The layers now belong to another controller, or OnDisable may have put the bones at rest;
      // going on would mix old definitions with new layers or pose over the rest. The frame ends
      // without a pose or root motion.
      if (_controller != keep || !isActiveAndEnabled()) return;
      Advance(defs[L], run.next, dt, rootVel, rootTurn, base ? b : 0);
      run.blendElapsed += dt;
      if (run.blendElapsed >= run.blendDuration) {
        // The incoming state keeps its time and is no longer fresh, so its start events don't fire
        // again.
        run.current = run.next;
        run.next = StatePlay{};
      }
    } else {
      Advance(defs[L], run.current, dt, rootVel, rootTurn, base ? 1 : 0);
    }
    if (_controller != keep || !isActiveAndEnabled()) return;
    CheckTransitions(int(L), consumed);
  }
  // Triggers are cleared after every layer has looked, so two layers may take the same one.
  for (int p : consumed) _values[size_t(p)] = 0;

  Pose pose, layerPose, other;
  const int bones = ctl()->rig().count();
  for (size_t L = 0; L < _layers.size(); ++L) {
    LayerRun& run = _layers[L];
    float influence = 0;
    Pose& target = L == 0 ? pose : layerPose;
    SamplePlay(defs[L], run.current, target, influence);
    if (run.next.state >= 0) {
      float b = math::Clamp01(run.blendElapsed / run.blendDuration), infNext = 0;
      SamplePlay(defs[L], run.next, other, infNext);
      PoseBlender blend(bones);
      // Each side counts by its blend share times its influence. At b = 0.25, fading from a clip
      // to an Empty state gives weights 0.75 and 0 and an influence of 0.75: the layer fades out
      // while keeping the clip's pose.
      blend.Add(target, (1 - b) * influence);
      blend.Add(other, b * infNext);
      influence = (1 - b) * influence + b * infNext;
      // With two Empty states there is nothing to resolve, and the target stays as SamplePlay
      // reset it.
      if (blend.weight() > 0) blend.Resolve(target);
    }
    if (L == 0) {
      // The base layer has nothing beneath it, so whatever influence is lacking is filled with the
      // rest pose.
      if (influence < 1) {
        Pose rest;
        rest.Reset();
        BlendPoses(rest, pose, influence, bones, {});
        pose = rest;
      }
    } else {
      // Layers go on in order, each over the result so far, so a later one covers earlier ones
      // within its mask.
      BlendPoses(pose, layerPose, run.weight * influence, bones, defs[L].mask);
    }
  }
  ApplyPose(pose);
  ApplyRootMotion(rootVel, rootTurn, dt);
}

// Poses are offsets from rest, so a reset pose puts the bones back at rest. Bones that were not
// found are skipped.
void Animator::ApplyPose(const Pose& pose) {
  for (size_t i = 0; i < _bones.size(); ++i) {
    GameObject* b = _bones[i].Get();
    if (!b) continue;
    Transform& t = b->transform();
    t.SetLocalRotation(_restRotation[i] * pose[int(i)].rotation);
    t.SetLocalPosition(_restPosition[i] + pose[int(i)].offset);
  }
}

void Animator::ApplyRootMotion(Vec3 localVelocity, float turn, float dt) {
  Transform& t = transform();
  // The deltas are recorded even when applyRootMotion is off, so game code can still read them.
  // The move uses the facing from before this frame's turn.
  _deltaPosition = t.rotation() * (localVelocity * dt);
  _deltaRotation = math::AngleAxis(turn * dt, math::kUp);
  _velocity = dt > 0 ? _deltaPosition / dt : Vec3(0);
  if (!applyRootMotion) return;
  if (onAnimatorMove) {
    onAnimatorMove(_deltaPosition, _deltaRotation);
    return;
  }
  // The turn multiplies from the left, so it goes about the world's up axis even when the object
  // is tilted.
  t.SetPositionAndRotation(t.position() + _deltaPosition, _deltaRotation * t.rotation());
}

// ---------------------------------------------------------------- lifecycle

void Animator::OnEnable() { AnimationSystem::Of(world()).Add(this); }
void Animator::OnDisable() {
  // GetSystem is used rather than Of, so that disabling doesn't create an animation system where
  // there is none.
  if (auto* s = world().GetSystem<AnimationSystem>()) s->Remove(this);
  if (restPoseOnDisable && _bound) {
    Pose rest;
    rest.Reset();
    ApplyPose(rest);
  }
}

// Returns false without a controller, leaving out untouched. Times are rounded to three decimals,
// so 1.23456 is written as 1.235.
bool Animator::WriteState(nlohmann::json& out) const {
  if (!ctl()) return false;
  out = nlohmann::json::object();
  auto layers = nlohmann::json::array();
  for (int i = 0; i < layerCount(); ++i) {
    auto cur = GetCurrentStateInfo(i);
    nlohmann::json l = {{"state", cur.name}, {"t", std::round(double(cur.normalizedTime) * 1000) / 1000}};
    if (auto next = GetNextStateInfo(i)) l["next"] = next->name;
    layers.push_back(std::move(l));
  }
  out["layers"] = std::move(layers);
  auto params = nlohmann::json::object();
  for (size_t i = 0; i < _values.size(); ++i) {
    const ParamDef& p = ctl()->parameters()[i];
    if (p.type == ParamType::Bool || p.type == ParamType::Trigger)
      params[p.name] = _values[i] != 0;
    else if (p.type == ParamType::Int)
      params[p.name] = int(_values[i]);
    else
      params[p.name] = _values[i];
  }
  out["parameters"] = std::move(params);
  return true;
}

}  // namespace rf
