#pragma once
// Small shared helpers of the game, and the layer names and tags its code relies on.
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace rf {
class Text;
}

namespace rimfire {

struct Layers {
  static constexpr const char* Player = "Player";
  static constexpr const char* EnemyDamagable = "EnemyDamagable";
  static constexpr const char* Vehicle = "Vehicle";
  static constexpr const char* UI = "UI";
};

struct CustomExtensions {
  /// The remainder of angle / 360 (sign of angle), minus 360 when it exceeds 180: local Euler
  /// angles in 0..360 map to -180..180; negative inputs are not wrapped further.
  static float WrapAngle(float angle);
  /// Keeps only the object's heading: world Euler angles become (0, y, 0).
  static void AnulateRotationExceptY(rf::GameObject& object);
  /// Sets the alpha of the text's colour, keeping its red, green and blue.
  static void SetFade(rf::Text& text, float value);
  static rf::Color SetAlpha(rf::Color c, float alpha) {
    c.a = alpha;
    return c;
  }
};

}  // namespace rimfire
