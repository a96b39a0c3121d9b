#pragma once
// Easing curves: how a tween's progress (0 at its start, 1 at its end) is shaped in time.
#include <optional>
#include <string_view>

namespace rf {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
inline constexpr int kEaseCount = int(Ease::InOutBounce) + 1;

/// Eased progress for `t` in [0, 1] (clamped); 0 at 0 and 1 at 1. Back and elastic curves
/// leave [0, 1] on the way (an overshoot), the others stay inside it.
float Evaluate(Ease ease, float t);
/// The curve's name as written in data files ("OutBack").
std::string_view EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace rf
