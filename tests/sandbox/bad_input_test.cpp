// Absurd device input in the sandbox: motion of 1e300 pixels and a stick pushed to 1e300 once
// made the player's position and the camera NaN for good. Input is bounded at the device layer,
// so the level plays on.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"
#include "game/player/player_behaviour.h"
#include "tests/sandbox/game_run.h"

namespace rimfire {
namespace {
using namespace rimfire::test;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(SandboxBadInput, HugeMouseAndStickValuesLeaveThePlayerAndCameraFinite) {
  int checked = 0, broken = 0;
  RunGame("sandbox", 90,
          {{{"frame", 30}, {"mouse_move", {1e300, 1e300}}},
           {{"frame", 31}, {"mouse_move", {-1e300, 1e300}}},
           {{"frame", 40}, {"pad_stick", "right"}, {"value", {1e300, -1e300}}},
           {{"frame", 41}, {"pad_stick", "left"}, {"value", {1e300, 1e300}}},
           Key(50, "W", true), Key(80, "W", false)},
          [&](rf::World& w, long frame) {
            auto* player = w.FindComponent<PlayerBehaviour>();
            rf::GameObject* lens = w.FindWithTag("MainCamera");
            if (frame < 30 || !player || !lens) return;
            ++checked;
            bool ok = Finite(player->transform().position()) && Finite(lens->transform().position()) &&
                      Finite(lens->transform().forward());
            if (!ok && !broken++) ADD_FAILURE() << "not finite from frame " << frame;
          });
  EXPECT_GT(checked, 50);
  EXPECT_EQ(broken, 0);
}

}  // namespace
}  // namespace rimfire
