#pragma once
// A half-line in world space: camera picking builds them, casts consume them.
#include "engine/core/math.h"

namespace rf {

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};  // unit length
  /// The point `distance` metres along the ray.
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace rf
