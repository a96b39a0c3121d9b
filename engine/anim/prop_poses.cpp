// Poses of the "prop" rig: one bone, the "Model" child of an animated object (a weapon lying in
// the world turns and floats; its own object stays where the game puts it).
#include <cmath>

#include "engine/anim/pose.h"

namespace rf::props {
namespace {
void Spin(float p, Pose& out) { out[0].rotation = math::AngleAxis(360 * p, math::kUp); }
void Hover(float p, Pose& out) {
  Spin(p, out);
  out[0].offset = {0, 0.08f * std::sin(6.2831853f * p), 0};
}
}  // namespace

void RegisterPoses() {
  PoseFunctions::RegisterRig({"prop", {"Model"}, {-1}});
  PoseFunctions::Register("prop", "spin", Spin);
  PoseFunctions::Register("prop", "hover", Hover);
}

}  // namespace rf::props
