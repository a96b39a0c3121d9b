#pragma once
// A tween step: a value tween (a getter/setter pair driven from a start to an end value over a
// duration with an easing curve), a wait, or a callback. Steps are plain values; they run once
// they are added to a sequence (tween_system.h).
#include <functional>
#include <optional>
#include <variant>

#include "engine/core/math.h"
#include "engine/tween/ease.h"

namespace rf {

namespace detail {
struct SequenceAccess;

/// One tweened value: where it is read and written, and the two ends of its run.
template <class T>
struct Track {
  std::function<T()> get;
  std::function<void(T)> set;
  T start{};
  T end{};
  bool fixedStart = false;  // a start given up front instead of read when the step begins
};
using AnyTrack = std::variant<std::monostate, Track<float>, Track<Vec3>, Track<Quat>, Track<Color>>;
}  // namespace detail

/// Value between `a` and `b` at eased progress `k`; `k` may leave [0, 1] (overshooting curves).
float TweenLerp(float a, float b, float k);
Vec3 TweenLerp(Vec3 a, Vec3 b, float k);
/// The shortest way from `a` to `b` (spherical).
Quat TweenLerp(Quat a, Quat b, float k);
Color TweenLerp(const Color& a, const Color& b, float k);

class Tween {
 public:
  enum class Kind { Value, Interval, Callback };

  /// Drives `set` from the value `get` reads when the step begins to `end` over `seconds`
  /// (0 jumps to the end). Rotations take the shortest way.
  static Tween To(std::function<float()> get, std::function<void(float)> set, float end,
                  float seconds);
  static Tween To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end,
                  float seconds);
  static Tween To(std::function<Quat()> get, std::function<void(Quat)> set, Quat end,
                  float seconds);
  static Tween To(std::function<Color()> get, std::function<void(Color)> set, Color end,
                  float seconds);
  /// A wait of `seconds` (negative counts as 0).
  static Tween Interval(float seconds);
  /// Calls `callback` when the sequence reaches the step.
  static Tween Callback(std::function<void()> callback);

  /// Curve of a value tween; without one the service's default curve is used.
  Tween& SetEase(Ease ease);
  /// Seconds of waiting before the value starts to move (part of the step's length).
  Tween& SetDelay(float seconds);
  /// Starts from `value` instead of reading the getter when the step begins. A value of another
  /// type than the tween's is ignored.
  Tween& From(float value);
  Tween& From(Vec3 value);
  Tween& From(Quat value);
  Tween& From(Color value);

  Kind kind() const { return _kind; }
  /// Seconds the step takes in its sequence: delay plus duration.
  float length() const { return _delay + _duration; }
  float duration() const { return _duration; }
  float delay() const { return _delay; }
  std::optional<Ease> ease() const { return _ease; }

 private:
  friend class TweenSystem;
  friend struct detail::SequenceAccess;
  template <class T>
  static Tween Make(std::function<T()> get, std::function<void(T)> set, T end, float seconds);
  template <class T>
  Tween& SetFrom(T value);

  Kind _kind = Kind::Interval;
  float _duration = 0;
  float _delay = 0;
  std::optional<Ease> _ease;
  std::function<void()> _callback;
  detail::AnyTrack _track;
};

}  // namespace rf
