/*
 * Gives scene behaviours one way to read, set and animate position, rotation, scale and colour.
 * Position calls branch on IsRect(): UI rectangles use their two-axis anchored position, other
 * objects their transform. The tween factories only build tweens over these getters and setters;
 * Sequence() chains them and records the result in _sequences, which the pause, resume and kill
 * calls work on. A killed sequence leaves that list through its own callback, or is taken out just
 * before the kill. OnDisable and OnDestroy empty the list, so an override has to call the base
 * version.
 */
#include "game/core/base.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/handle.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace rimfire {
using rf::Tween;
using rf::TweenSequence;

namespace {
constexpr const char* kNoAnchoredZ = "RectTransfrom does not have anchoredPosition.z";
// Takes the vector by value, so the caller's copy is untouched; axis is 0, 1 or 2 for x, y, z.
Vec3 WithAxis(Vec3 v, int axis, float value) {
  v[axis] = value;
  return v;
}
}  // namespace

bool Base::IsRect() const {
  // Asked on every position read: looked up again only when the object's components change.
  const rf::GameObject* owner = gameObject();
  const uint32_t version = owner->componentVersion();
  // The owner starts as null, so the first call always looks up. Both keys are compared because a
  // version number means something only for the object it came from.
  if (owner != _rectOwner || version != _rectVersion) {
    _isRect = owner->GetComponent<rf::RectTransform>() != nullptr;
    _rectOwner = owner;
    _rectVersion = version;
  }
  return _isRect;
}

// Dereferences the lookup without a check, so call this and SetAnchored only after IsRect() has
// returned true.
Vec2 Base::Anchored() const { return gameObject()->GetComponent<rf::RectTransform>()->GetAnchoredPosition(); }
void Base::SetAnchored(Vec2 p) { gameObject()->GetComponent<rf::RectTransform>()->SetAnchoredPosition(p); }

// Looks the component up on each call and returns a reference into it, so use the result at once
// rather than storing it.
rf::Graphic& Base::UiGraphic() const {
  if (auto* i = gameObject()->GetComponent<rf::Image>()) return *i;
  if (auto* t = gameObject()->GetComponent<rf::Text>()) return *t;
  throw std::logic_error("not implemented");
}

// ---------------------------------------------------------------- hierarchy and transform

void Base::Unparent() { gameObject()->Detach(); }
void Base::SetSiblingIndex(int index) { gameObject()->SetSiblingIndex(index); }

Vec3 Base::GetPosition() const {
  // An anchored position has no depth, so z reads as 0 here, while asking for z alone throws.
  if (IsRect()) return Vec3(Anchored(), 0);
  return transform().position();
}
float Base::GetPositionZ() const {
  if (IsRect()) throw std::logic_error(kNoAnchoredZ);
  return transform().position().z;
}
Vec3 Base::GetLocalPosition() const {
  // Same value as GetPosition() on a rectangle: world and local positions are not told apart
  // there.
  if (IsRect()) return Vec3(Anchored(), 0);
  return transform().localPosition();
}
float Base::GetLocalPositionZ() const {
  if (IsRect()) throw std::logic_error(kNoAnchoredZ);
  return transform().localPosition().z;
}
Quat Base::GetRotation() const { return transform().rotation(); }
Quat Base::GetLocalRotation() const { return transform().localRotation(); }
Vec3 Base::GetEulerRotation() const { return transform().eulerAngles(); }
Vec3 Base::GetLocalEulerRotation() const { return transform().localEulerAngles(); }
Vec3 Base::GetScale() const { return transform().localScale(); }

// On a rectangle p.z is dropped silently.
void Base::SetPosition(Vec3 p) {
  if (IsRect())
    SetAnchored({p.x, p.y});
  else
    transform().SetPosition(p);
}
// The single-axis setters read the whole vector, replace one component and write it back through
// the virtual setter, so an override of SetPosition also sees these calls.
void Base::SetPositionX(float x) { SetPosition(WithAxis(GetPosition(), 0, x)); }
void Base::SetPositionY(float y) { SetPosition(WithAxis(GetPosition(), 1, y)); }
void Base::SetPositionZ(float z) {
  // Without this check the write would go to the transform, bypassing the anchored position that
  // the other setters use on a rectangle.
  if (IsRect()) throw std::logic_error(kNoAnchoredZ);
  Vec3 p = transform().position();
  p.z = z;
  transform().SetPosition(p);
}
void Base::SetLocalPosition(Vec3 p) {
  if (IsRect())
    SetAnchored({p.x, p.y});
  else
    transform().SetLocalPosition(p);
}
void Base::SetLocalPositionX(float x) { SetLocalPosition(WithAxis(GetLocalPosition(), 0, x)); }
void Base::SetLocalPositionY(float y) { SetLocalPosition(WithAxis(GetLocalPosition(), 1, y)); }
void Base::SetLocalPositionZ(float z) {
  if (IsRect()) throw std::logic_error(kNoAnchoredZ);
  Vec3 p = transform().localPosition();
  p.z = z;
  transform().SetLocalPosition(p);
}
void Base::SetRotation(Quat q) { transform().SetRotation(q); }
void Base::SetRotation(Vec3 e) { transform().SetEulerAngles(e); }
void Base::SetLocalRotation(Quat q) { transform().SetLocalRotation(q); }
void Base::SetLocalRotation(Vec3 e) { transform().SetLocalEulerAngles(e); }
// The other two angles are written back as eulerAngles() reports them at this moment, not as they
// were last set.
void Base::SetRotationX(float x) { SetRotation(WithAxis(GetEulerRotation(), 0, x)); }
void Base::SetRotationY(float y) { SetRotation(WithAxis(GetEulerRotation(), 1, y)); }
void Base::SetRotationZ(float z) { SetRotation(WithAxis(GetEulerRotation(), 2, z)); }
void Base::SetLocalRotationX(float x) { SetLocalRotation(WithAxis(GetLocalEulerRotation(), 0, x)); }
void Base::SetLocalRotationY(float y) { SetLocalRotation(WithAxis(GetLocalEulerRotation(), 1, y)); }
void Base::SetLocalRotationZ(float z) { SetLocalRotation(WithAxis(GetLocalEulerRotation(), 2, z)); }
void Base::SetScale(Vec3 s) { transform().SetLocalScale(s); }
void Base::SetScaleX(float x) { SetScale(WithAxis(GetScale(), 0, x)); }
void Base::SetScaleY(float y) { SetScale(WithAxis(GetScale(), 1, y)); }
void Base::SetScaleZ(float z) { SetScale(WithAxis(GetScale(), 2, z)); }

// ---------------------------------------------------------------- sequences

void Base::OnDisable() { KillSequences(false); }
void Base::OnDestroy() { KillSequences(false); }

TweenSequence Base::Sequence(std::initializer_list<Tween> steps) {
  TweenSequence s = rf::Tweens().CreateSequence();
  if (gameObject()->layer() == rf::layers::kUI) s.SetUpdate(rf::UpdateMode::Unscaled);
  for (const Tween& step : steps) s.Append(step);
  // Two handles and nothing else: the callback fits inside std::function without a heap block,
  // so starting a sequence does not allocate once the tween service has recycled one.
  s.OnKill([self = handleId(), s]() {
    auto* component = static_cast<rf::Component*>(rf::detail::HandleTable::Get().Resolve(self));
    if (!component) return;
    // The cast to Base holds because the id was taken from this very object.
    auto& list = static_cast<Base*>(component)->_sequences;
    auto it = std::find(list.begin(), list.end(), s);
    // The entry may already be absent: KillSequence and KillSequences take it out before they
    // kill.
    if (it != list.end()) list.erase(it);
  });
  _sequences.push_back(s);
  return s;
}

void Base::PauseSequence(const std::string& id) {
  // Ids need not be unique; each sequence that carries this one is paused.
  for (auto& s : _sequences)
    if (s.Id() == id) s.Pause();
}
void Base::PauseSequences() {
  for (auto& s : _sequences) s.Pause();
}
void Base::ResumeSequence(const std::string& id) {
  for (auto& s : _sequences)
    if (s.Id() == id) s.Play();
}
void Base::ResumeSequences() {
  for (auto& s : _sequences) s.Play();
}

void Base::KillSequence(const std::string& id, bool complete) {
  if (id.empty()) return;  // entries without an id never match
  for (size_t i = _sequences.size(); i-- > 0;) {
    // Killing can run callbacks that shrink the list, so the index is tested again on each pass.
    // If the kill at index 2 empties the list, passes 1 and 0 are skipped instead of reading past
    // the end.
    if (i >= _sequences.size() || _sequences[i].Id() != id) continue;
    // The handle is copied first, since erasing destroys the stored one. Erasing before the kill
    // means callbacks no longer find this sequence in the list.
    TweenSequence s = _sequences[i];
    _sequences.erase(_sequences.begin() + long(i));
    s.Kill(complete);
  }
}

void Base::KillSequences(bool complete) {
  // The list is moved out so that kill callbacks, which erase from _sequences, cannot disturb the
  // loop. A sequence started by such a callback lands in the fresh list and survives this call.
  auto all = std::move(_sequences);
  _sequences.clear();
  for (size_t i = all.size(); i-- > 0;) all[i].Kill(complete);
}

bool Base::ContainsSequence(const std::string& id) const {
  for (auto& s : _sequences)
    if (s.IsActive() && !id.empty() && s.Id() == id) return true;
  return false;
}

// Paused sequences count as well, because pausing leaves them in the list.
bool Base::IsAnySequenceRunning() const { return !_sequences.empty(); }

// ---------------------------------------------------------------- tween factories

Tween Base::Move(Vec3 target, float d) {
  // The lambdas in these factories capture a bare this, so the tween must not outlive the
  // component. Passing it to Sequence() ensures that, as owned sequences are killed in OnDestroy.
  return Tween::To([this] { return GetPosition(); }, [this](Vec3 p) { SetPosition(p); }, target, d);
}
Tween Base::MoveX(float x, float d) {
  // The setter reads the current position again on each update, so x and y can be tweened at the
  // same time without overwriting each other.
  return Tween::To([this] { return GetPosition().x; }, [this](float v) { SetPositionX(v); }, x, d);
}
Tween Base::MoveY(float y, float d) {
  return Tween::To([this] { return GetPosition().y; }, [this](float v) { SetPositionY(v); }, y, d);
}
Tween Base::MoveZ(float z, float d) {
  // Checked here so that the error surfaces at the call and not in a later tween update.
  if (IsRect()) throw std::logic_error(kNoAnchoredZ);
  return Tween::To([this] { return transform().position().z; }, [this](float v) { SetPositionZ(v); }, z, d);
}
Tween Base::MoveLocal(Vec3 target, float d) {
  return Tween::To([this] { return GetLocalPosition(); }, [this](Vec3 p) { SetLocalPosition(p); }, target, d);
}
Tween Base::MoveLocalX(float x, float d) {
  return Tween::To([this] { return GetLocalPosition().x; }, [this](float v) { SetLocalPositionX(v); }, x, d);
}
Tween Base::MoveLocalY(float y, float d) {
  return Tween::To([this] { return GetLocalPosition().y; }, [this](float v) { SetLocalPositionY(v); }, y, d);
}
Tween Base::MoveLocalZ(float z, float d) {
  if (IsRect()) throw std::logic_error(kNoAnchoredZ);
  return Tween::To([this] { return transform().localPosition().z; }, [this](float v) { SetLocalPositionZ(v); }, z, d);
}
Tween Base::Rotate(Quat target, float d) {
  return Tween::To([this] { return GetRotation(); }, [this](Quat q) { SetRotation(q); }, target, d);
}
Tween Base::RotateX(float x, float d) {
  // Works on a plain number with no notion of a full turn: from a reading of 350 to a target of 10
  // it travels down through 180. Rotate() interpolates quaternions instead.
  return Tween::To([this] { return GetRotationX(); }, [this](float v) { SetRotationX(v); }, x, d);
}
Tween Base::RotateY(float y, float d) {
  return Tween::To([this] { return GetRotationY(); }, [this](float v) { SetRotationY(v); }, y, d);
}
Tween Base::RotateZ(float z, float d) {
  return Tween::To([this] { return GetRotationZ(); }, [this](float v) { SetRotationZ(v); }, z, d);
}
Tween Base::RotateLocal(Quat target, float d) {
  return Tween::To([this] { return GetLocalRotation(); }, [this](Quat q) { SetLocalRotation(q); }, target, d);
}
Tween Base::RotateLocalX(float x, float d) {
  return Tween::To([this] { return GetLocalRotationX(); }, [this](float v) { SetLocalRotationX(v); }, x, d);
}
Tween Base::RotateLocalY(float y, float d) {
  return Tween::To([this] { return GetLocalRotationY(); }, [this](float v) { SetLocalRotationY(v); }, y, d);
}
Tween Base::RotateLocalZ(float z, float d) {
  return Tween::To([this] { return GetLocalRotationZ(); }, [this](float v) { SetLocalRotationZ(v); }, z, d);
}
Tween Base::Scale(Vec3 target, float d) {
  return Tween::To([this] { return GetScale(); }, [this](Vec3 s) { SetScale(s); }, target, d);
}
Tween Base::ScaleX(float x, float d) {
  return Tween::To([this] { return GetScaleX(); }, [this](float v) { SetScaleX(v); }, x, d);
}
Tween Base::ScaleY(float y, float d) {
  return Tween::To([this] { return GetScaleY(); }, [this](float v) { SetScaleY(v); }, y, d);
}
Tween Base::ScaleZ(float z, float d) {
  return Tween::To([this] { return GetScaleZ(); }, [this](float v) { SetScaleZ(v); }, z, d);
}
Tween Base::Fade(float alpha, float d) {
  UiGraphic();  // no UI image or text: a usage error, nothing is created
  return Tween::To([this] { return GetFade(); }, [this](float a) { SetFade(a); }, alpha, d);
}
Tween Base::ColorTo(Color target, float d) {
  // Called only for its exception, as in Fade; the getter and setter look the graphic up again on
  // each update.
  UiGraphic();
  return Tween::To([this] { return GetColor(); }, [this](Color c) { SetColor(c); }, target, d);
}

float Base::GetFade() const { return UiGraphic().color.a; }
// Leaves red, green and blue alone, whereas SetColor also replaces alpha, so a Fade and a ColorTo
// running together compete for it.
void Base::SetFade(float alpha) { UiGraphic().color.a = alpha; }
Color Base::GetColor() const { return UiGraphic().color; }
void Base::SetColor(Color c) { UiGraphic().color = c; }

// ---------------------------------------------------------------- activation and delayed actions

void Base::Activate() { gameObject()->SetActive(true); }
void Base::Deactivate() { gameObject()->SetActive(false); }

rf::RoutineHandle Base::DelayAction(float delay, std::function<void()> action, bool timeIndependent) {
  // The action is moved into the coroutine's own parameters, so it stays alive across frames after
  // this function returns.
  return StartRoutine(DelayActionRoutine(delay, std::move(action), timeIndependent));
}

rf::Routine Base::DelayActionRoutine(float delay, std::function<void()> action, bool timeIndependent) {
  float remaining = delay;
  for (;;) {
    // The test comes before the subtraction and is strict. With delay 0.05 and frames of 0.02 the
    // remainder goes 0.03, 0.01, -0.01, and the action runs after the third wait. A delay of 0
    // fails the first test and so waits at least once; a negative delay passes it immediately.
    if (remaining < 0) {
      action();
      co_return;
    }
    // Scaled time adds nothing while deltaTime is 0, so the countdown then stands still unless
    // timeIndependent is set.
    remaining -= timeIndependent ? rf::Time().unscaledDeltaTime : rf::Time().deltaTime;
    co_await rf::WaitNextFrame();
  }
}

}  // namespace rimfire
