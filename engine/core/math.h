#pragma once
// Rimfire's maths: GLM types with the engine's conventions.
// Axes: X right, Y up, Z forward (left-handed). A positive rotation about X pitches the forward
// axis down; about Y it turns forward toward +X. Euler angles (x, y, z) in degrees are applied
// as z, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rf {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Mat3 = glm::mat3;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

namespace math {

inline constexpr float kEpsilon = 1e-5f;
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline const Quat kIdentity{1, 0, 0, 0};

/// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat FromEuler(Vec3 degrees);
/// Euler angles in degrees, each in [0, 360); pitch decomposed within [-90, 90].
Vec3 ToEuler(const Quat& q);
/// Rotation about an axis by degrees (right-hand rule about the axis as given).
Quat AngleAxis(float degrees, Vec3 axis);
/// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
/// Shortest rotation taking direction `from` to direction `to`.
Quat FromToRotation(Vec3 from, Vec3 to);
/// Normalised linear interpolation; t clamped to [0, 1].
Quat Lerp(const Quat& a, const Quat& b, float t);
/// Spherical interpolation along the shortest arc; t clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);
/// Moves `from` toward `to` by at most `maxDegrees`.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
/// Angle between two rotations in degrees, 0..180.
float Angle(const Quat& a, const Quat& b);
/// Angle between two vectors in degrees, 0..180 (0 when either is zero).
float Angle(Vec3 a, Vec3 b);
/// Signed angle from `a` to `b` about `axis`, -180..180.
float SignedAngle(Vec3 a, Vec3 b, Vec3 axis);

float Clamp01(float v);
float Lerp(float a, float b, float t);
Vec3 Lerp(Vec3 a, Vec3 b, float t);
/// Moves `current` toward `target` by at most `maxDelta`.
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
/// Same for angles in degrees, taking the short way round.
float MoveTowardsAngle(float current, float target, float maxDelta);
/// Shortest difference between two angles in degrees, -180..180.
float DeltaAngle(float current, float target);
/// Critically damped spring toward `target`; `velocity` is carried between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = 1e30f);
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed = 1e30f);
/// Length of the vector, or 0 for a zero vector.
float Length(Vec3 v);
/// Unit vector, or zero for a (near) zero vector.
Vec3 Normalize(Vec3 v);
Vec3 ProjectOnPlane(Vec3 v, Vec3 normal);
/// Linear colour interpolation, t clamped to [0, 1].
Color Lerp(const Color& a, const Color& b, float t);

}  // namespace math
}  // namespace rf
