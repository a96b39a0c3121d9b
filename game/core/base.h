#pragma once
// The base of the game's scene behaviours: uniform transform access (the anchored position for
// UI rectangles), owned tween sequences with text ids that die with the component's enabled
// state, and delayed actions in game or real time.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween_system.h"

namespace rf {
class Graphic;
}

namespace rimfire {

using rf::Color;
using rf::Quat;
using rf::Vec2;
using rf::Vec3;

class Base : public rf::Component {
 public:
  Base() = default;
  /// A copy (an instantiated template) starts with no sequences of its own.
  Base(const Base& other) : rf::Component(other) {}

  // Hierarchy.
  virtual void Unparent();
  virtual void SetSiblingIndex(int index);

  // Getters (positions are anchored positions on UI rectangles).
  virtual Vec3 GetPosition() const;
  virtual float GetPositionX() const { return GetPosition().x; }
  virtual float GetPositionY() const { return GetPosition().y; }
  virtual float GetPositionZ() const;
  virtual Vec3 GetLocalPosition() const;
  virtual float GetLocalPositionX() const { return GetLocalPosition().x; }
  virtual float GetLocalPositionY() const { return GetLocalPosition().y; }
  virtual float GetLocalPositionZ() const;
  virtual Quat GetRotation() const;
  virtual Quat GetLocalRotation() const;
  virtual Vec3 GetEulerRotation() const;
  virtual Vec3 GetLocalEulerRotation() const;
  virtual float GetRotationX() const { return GetEulerRotation().x; }
  virtual float GetRotationY() const { return GetEulerRotation().y; }
  virtual float GetRotationZ() const { return GetEulerRotation().z; }
  virtual float GetLocalRotationX() const { return GetLocalEulerRotation().x; }
  virtual float GetLocalRotationY() const { return GetLocalEulerRotation().y; }
  virtual float GetLocalRotationZ() const { return GetLocalEulerRotation().z; }
  virtual Vec3 GetScale() const;
  virtual float GetScaleX() const { return GetScale().x; }
  virtual float GetScaleY() const { return GetScale().y; }
  virtual float GetScaleZ() const { return GetScale().z; }

  // Setters.
  virtual void SetPosition(Vec3 p);
  virtual void SetPositionX(float x);
  virtual void SetPositionY(float y);
  virtual void SetPositionZ(float z);
  virtual void SetLocalPosition(Vec3 p);
  virtual void SetLocalPositionX(float x);
  virtual void SetLocalPositionY(float y);
  virtual void SetLocalPositionZ(float z);
  virtual void SetRotation(Quat q);
  virtual void SetRotation(Vec3 euler);
  virtual void SetLocalRotation(Quat q);
  virtual void SetLocalRotation(Vec3 euler);
  virtual void SetRotationX(float x);
  virtual void SetRotationY(float y);
  virtual void SetRotationZ(float z);
  virtual void SetLocalRotationX(float x);
  virtual void SetLocalRotationY(float y);
  virtual void SetLocalRotationZ(float z);
  virtual void SetScale(Vec3 s);
  virtual void SetScale(float s) { SetScale(Vec3(s)); }
  virtual void SetScale(float x, float y, float z) { SetScale(Vec3(x, y, z)); }
  virtual void SetScaleX(float x);
  virtual void SetScaleY(float y);
  virtual void SetScaleZ(float z);

  /// Kills every owned sequence without completing it.
  void OnDisable() override;
  void OnDestroy() override;

  // Owned sequences.
  /// Builds, registers and starts a sequence of the steps, played one after another. It advances
  /// in real time when the object is on the layer "UI", in game time otherwise.
  virtual rf::TweenSequence Sequence(std::initializer_list<rf::Tween> steps);
  virtual void PauseSequence(const std::string& id);
  virtual void PauseSequences();
  virtual void ResumeSequence(const std::string& id);
  virtual void ResumeSequences();
  /// Kills every owned sequence with that id, newest first; `complete` runs their remaining
  /// callbacks first.
  virtual void KillSequence(const std::string& id, bool complete);
  virtual void KillSequences(bool complete);
  virtual bool ContainsSequence(const std::string& id) const;
  virtual bool IsAnySequenceRunning() const;

  // Steps.
  /// A step that only waits (seconds).
  virtual rf::Tween Delay(float seconds) const { return rf::Tween::Interval(seconds); }
  /// A step that only calls `callback`.
  virtual rf::Tween OnFinish(std::function<void()> callback) const { return rf::Tween::Callback(std::move(callback)); }

  // Tween factories (seconds).
  virtual rf::Tween Move(Vec3 target, float duration);
  virtual rf::Tween MoveX(float x, float duration);
  virtual rf::Tween MoveY(float y, float duration);
  virtual rf::Tween MoveZ(float z, float duration);
  virtual rf::Tween MoveLocal(Vec3 target, float duration);
  virtual rf::Tween MoveLocalX(float x, float duration);
  virtual rf::Tween MoveLocalY(float y, float duration);
  virtual rf::Tween MoveLocalZ(float z, float duration);
  virtual rf::Tween Rotate(Quat target, float duration);
  virtual rf::Tween Rotate(Vec3 euler, float duration) { return Rotate(rf::math::FromEuler(euler), duration); }
  virtual rf::Tween RotateX(float x, float duration);
  virtual rf::Tween RotateY(float y, float duration);
  virtual rf::Tween RotateZ(float z, float duration);
  virtual rf::Tween RotateLocal(Quat target, float duration);
  virtual rf::Tween RotateLocal(Vec3 euler, float duration) { return RotateLocal(rf::math::FromEuler(euler), duration); }
  virtual rf::Tween RotateLocalX(float x, float duration);
  virtual rf::Tween RotateLocalY(float y, float duration);
  virtual rf::Tween RotateLocalZ(float z, float duration);
  virtual rf::Tween Scale(Vec3 target, float duration);
  virtual rf::Tween Scale(float target, float duration) { return Scale(Vec3(target), duration); }
  virtual rf::Tween ScaleX(float x, float duration);
  virtual rf::Tween ScaleY(float y, float duration);
  virtual rf::Tween ScaleZ(float z, float duration);
  /// Alpha of the object's UI image (or text, without an image).
  virtual rf::Tween Fade(float alpha, float duration);
  virtual rf::Tween ColorTo(Color target, float duration);

  virtual float GetFade() const;
  virtual void SetFade(float alpha);
  virtual Color GetColor() const;
  virtual void SetColor(Color c);

  void Activate();
  void Deactivate();
  /// Runs `action` once in the first frame after more than `delay` seconds have passed (game
  /// time, or real time with `timeIndependent`); delay 0 runs next frame, never now.
  rf::RoutineHandle DelayAction(float delay, std::function<void()> action, bool timeIndependent);

  /// The sequences this component started that are still alive, oldest first.
  const std::vector<rf::TweenSequence>& sequences() const { return _sequences; }

 protected:
  bool IsRect() const;
  rf::Routine DelayActionRoutine(float delay, std::function<void()> action, bool timeIndependent);

 private:
  // Whether the object is a UI element, as last looked up (for this object, at this version of
  // its component list).
  mutable const rf::GameObject* _rectOwner = nullptr;
  mutable uint32_t _rectVersion = 0;
  mutable bool _isRect = false;
  Vec2 Anchored() const;
  void SetAnchored(Vec2 p);
  /// The object's UI image, or its UI text when it has no image; a usage error otherwise.
  rf::Graphic& UiGraphic() const;
  std::vector<rf::TweenSequence> _sequences;
};

}  // namespace rimfire
