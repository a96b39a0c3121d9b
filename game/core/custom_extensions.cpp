/*
 * Stateless helpers that wrap angles, fade text and level an object to its heading.
 */
#include "game/core/custom_extensions.h"

#include <cmath>

#include "engine/ui/text.h"

namespace rimfire {

float CustomExtensions::WrapAngle(float angle) {
  angle = std::fmod(angle, 360.0f);
  // For example, 630 leaves 270 and returns -90; exactly 180 stays 180.
  if (angle > 180.0f) return angle - 360.0f;
  return angle;
}

void CustomExtensions::SetFade(rf::Text& text, float value) { text.color.a = value; }

void CustomExtensions::AnulateRotationExceptY(rf::GameObject& object) {
  float y = object.transform().eulerAngles().y;
  object.transform().SetEulerAngles({0, y, 0});
}

}  // namespace rimfire
