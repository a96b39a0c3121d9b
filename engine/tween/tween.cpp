/*
 * Builds tween steps and blends the value types they can drive. The To overloads store the
 * accessors and the end value in a typed track without calling them; once a sequence plays the
 * step, it reads the start, blends with TweenLerp and calls the setter. A sequence takes its step
 * by value, so chained settings must be made before the step is added.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

namespace rf {

float TweenLerp(float a, float b, float k) { return a + (b - a) * k; }

Vec3 TweenLerp(Vec3 a, Vec3 b, float k) { return a + (b - a) * k; }

Quat TweenLerp(Quat a, Quat b, float k) {
  float cosAngle = glm::dot(a, b);
  // q and -q are the same rotation; take the one on a's side so the turn is the short one.
  if (cosAngle < 0) {
    b = -b;
    cosAngle = -cosAngle;
  }
  // Nearly equal rotations have a sine close to 0, which the division below could not take; a
  // straight blend, normalized, is close enough over so small an angle.
  if (cosAngle > 0.9995f) return glm::normalize(a + (b - a) * k);
  const float angle = std::acos(std::min(cosAngle, 1.0f));
  const float s = std::sin(angle);
  // The weights keep the turning speed even: at k = 0.5 and an angle of 60 degrees both are 0.5 /
  // 0.866, about 0.577.
  const float wa = std::sin((1 - k) * angle) / s;
  const float wb = std::sin(k * angle) / s;
  return glm::normalize(a * wa + b * wb);
}

Color TweenLerp(const Color& a, const Color& b, float k) {
  return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k,
          a.a + (b.a - a.a) * k};
}

template <class T>
Tween Tween::Make(std::function<T()> get, std::function<void(T)> set, T end, float seconds) {
  Tween t;
  t._kind = Kind::Value;
  t._duration = std::max(0.0f, seconds);
  // The track's type fixes which From overload takes effect later; the empty start is a
  // placeholder until From or the getter fills it.
  t._track = detail::Track<T>{std::move(get), std::move(set), T{}, end, false};
  return t;
}

Tween Tween::To(std::function<float()> get, std::function<void(float)> set, float end,
                float seconds) {
  return Make<float>(std::move(get), std::move(set), end, seconds);
}
Tween Tween::To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end,
                float seconds) {
  return Make<Vec3>(std::move(get), std::move(set), end, seconds);
}
Tween Tween::To(std::function<Quat()> get, std::function<void(Quat)> set, Quat end,
                float seconds) {
  return Make<Quat>(std::move(get), std::move(set), end, seconds);
}
Tween Tween::To(std::function<Color()> get, std::function<void(Color)> set, Color end,
                float seconds) {
  return Make<Color>(std::move(get), std::move(set), end, seconds);
}

Tween Tween::Interval(float seconds) {
  Tween t;
  t._kind = Kind::Interval;
  t._duration = std::max(0.0f, seconds);
  return t;
}

Tween Tween::Callback(std::function<void()> callback) {
  Tween t;
  t._kind = Kind::Callback;
  t._callback = std::move(callback);
  return t;
}

// Left unset, the curve is filled in from the service's default when the step joins a sequence.
Tween& Tween::SetEase(Ease ease) {
  _ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  _delay = std::max(0.0f, seconds);
  return *this;
}

template <class T>
Tween& Tween::SetFrom(T value) {
  // get_if gives null for a track of another type and for waits and callbacks, which have no
  // track.
  if (auto* track = std::get_if<detail::Track<T>>(&_track)) {
    track->start = value;
    track->fixedStart = true;
  }
  return *this;
}

Tween& Tween::From(float value) { return SetFrom(value); }
Tween& Tween::From(Vec3 value) { return SetFrom(value); }
Tween& Tween::From(Quat value) { return SetFrom(value); }
Tween& Tween::From(Color value) { return SetFrom(value); }

}  // namespace rf
