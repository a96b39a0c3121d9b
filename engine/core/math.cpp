/*
 * Implements stateless helpers for vectors, angles in degrees, colours and quaternion rotations.
 * Direction inputs mostly pass through Normalize, which turns near-zero vectors into zero, so
 * callers test for that case or let it fall through. Interpolation goes through Clamp01 and
 * therefore does not extrapolate. SmoothDamp is the one helper that needs memory between calls,
 * and the caller holds it in `velocity`.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace rf::math {
namespace {
// fmod keeps the sign of its input, so -30 stays -30 and then becomes 330. Results within 1e-4 of
// 360 snap to 0, which keeps 360 itself out of the range despite rounding.
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f - 1e-4f) r = 0;
  return r;
}
}  // namespace

Quat AngleAxis(float degrees, Vec3 axis) {
  return glm::angleAxis(glm::radians(degrees), Normalize(axis));
}

Quat FromEuler(Vec3 d) {
  return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

Vec3 ToEuler(const Quat& qIn) {
  Mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // m[col][row]; R = Ry * Rx * Rz, so row 1 of column 2 is -sin(x).
  float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: fold the roll into the yaw.
    z = 0;
    // At 90 degrees of pitch, yaw and roll turn about the same axis, so only their combination can
    // be recovered: FromEuler({90, 30, 10}) reads back as (90, 20, 0).
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = Normalize(forward);
  if (Length(f) < kEpsilon) return kIdentity;
  Vec3 r = glm::cross(up, f);
  if (Length(r) < kEpsilon) {
    // Forward parallel to up: any perpendicular right will do.
    r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kForward, f);
    // With forward = +Y the first cross gives +Z and this one gives +X, so right stays +X.
    r = glm::cross(f, r);
  }
  r = Normalize(r);
  Vec3 u = glm::cross(f, r);
  Mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = Normalize(from), b = Normalize(to);
  float d = glm::dot(a, b);
  if (d >= 1.0f - 1e-6f) return kIdentity;
  if (d <= -1.0f + 1e-6f) {
    Vec3 axis = glm::cross(kRight, a);
    if (Length(axis) < kEpsilon) axis = glm::cross(kUp, a);
    return glm::angleAxis(glm::pi<float>(), Normalize(axis));
  }
  Vec3 c = glm::cross(a, b);
  // 1 + cos(a) and sin(a) have the same ratio as cos(a/2) and sin(a/2), so normalising yields the
  // half-angle quaternion. Both vanish for opposite vectors, hence the branch above.
  Quat q(1.0f + d, c.x, c.y, c.z);
  return glm::normalize(q);
}

Quat Lerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  // b and -b are the same rotation; picking the sign nearer to a takes the shorter way.
  Quat bb = glm::dot(a, b) < 0 ? -b : b;
  return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                             a.z + (bb.z - a.z) * t));
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  Quat bb = glm::dot(a, b) < 0 ? -b : b;
  return glm::normalize(glm::slerp(a, bb, t));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  // Also keeps a zero angle out of the division below.
  if (angle < 1e-4f) return to;
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float Angle(const Quat& a, const Quat& b) {
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return glm::degrees(2.0f * std::acos(d));
}

float Angle(Vec3 a, Vec3 b) {
  float la = Length(a), lb = Length(b);
  if (la < kEpsilon || lb < kEpsilon) return 0;
  float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
  return glm::degrees(std::acos(c));
}

float SignedAngle(Vec3 a, Vec3 b, Vec3 axis) {
  float u = Angle(a, b);
  float s = glm::dot(axis, glm::cross(a, b)) < 0 ? -1.0f : 1.0f;
  return u * s;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float len = Length(d);
  if (len <= maxDelta || len < kEpsilon) return target;
  return current + d / len * maxDelta;
}

float DeltaAngle(float current, float target) {
  // The remainder lies strictly between -360 and 360, so one correction is enough: 350 to 10 gives
  // -340, then 20.
  float d = std::fmod(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float d = DeltaAngle(current, target);
  if (-maxDelta < d && d < maxDelta) return target;
  // The result is not wrapped: 350 toward 10 by at most 15 returns 365.
  return MoveTowards(current, current + d, maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x) and stays within (0, 1] for dt >= 0, so a long frame cannot make the
  // spring blow up.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  // Limits speed by pulling in the target: maxSpeed 10 with smoothTime 0.5 allows a gap of 5.
  change = std::clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Never overshoot the target.
  if ((original - current > 0.0f) == (out > original)) {
    out = original;
    // `out` equals `original` here, so the velocity becomes 0; the dt test avoids 0/0.
    velocity = dt > 0 ? (out - original) / dt : 0;
  }
  return out;
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed) {
  Vec3 out;
  // Axes are damped independently, so maxSpeed bounds each component, not the vector's length.
  for (int i = 0; i < 3; ++i) out[i] = SmoothDamp(current[i], target[i], velocity[i], smoothTime, dt, maxSpeed);
  return out;
}

float Length(Vec3 v) { return std::sqrt(glm::dot(v, v)); }

Vec3 Normalize(Vec3 v) {
  float l = Length(v);
  return l < kEpsilon ? Vec3(0) : v / l;
}

Vec3 ProjectOnPlane(Vec3 v, Vec3 normal) {
  // A near-zero normal becomes zero here, and v is returned unchanged.
  Vec3 n = Normalize(normal);
  return v - n * glm::dot(v, n);
}

Color Lerp(const Color& a, const Color& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace rf::math
