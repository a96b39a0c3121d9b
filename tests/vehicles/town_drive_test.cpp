// The town end to end, headless at 1/60 s through the app: walk from the start to the parked
// hatchback, get in from its driver's side, drive off, get out and stand on foot again.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/player_vehicle_ability.h"
#include "game/vehicles/vehicle.h"
#include "game/vehicles/wheel_drive.h"
#include "tests/sandbox/game_run.h"

namespace rimfire::test {
namespace {

json PadButton(int frame, const char* button, bool down) {
  return {{"frame", frame}, {"pad_button", button}, {"down", down}};
}
// A finger at a point of the 1280 x 720 screen given in the HUD's 1920 x 1080 reference units
// from an anchor (0..1 of the screen).
json FingerAt(int frame, float ax, float ay, float x, float y, const char* phase) {
  return Finger(frame, 0, json::array({ax + x * (2.0f / 3.0f) / 1280, ay + y * (2.0f / 3.0f) / 720}), phase);
}

TEST(TownDrive, WalkToTheParkedCarGetInDriveOffAndGetOut) {
  // The hatchback waits at (5.8, -10) on the main street facing north, its driver's door on
  // the street's middle: from the start at (0, -38) turn 7 degrees right (0.4 degrees a pixel),
  // walk 28 m to beside the door, turn to the car, look down at it and get in; drive for 2 s,
  // hold the hand brake, then get out. With the keyboard, with a pad at the wheel, and with the
  // touch prompts and driving pad.
  struct Case {
    const char* what;
    json drive;
  };
  const Case cases[] = {
      {"keyboard: F, W, Space, F", json::array({Tap(500, "F"), Key(520, "W", true), Key(640, "W", false),
                                                Key(641, "Space", true), Key(670, "Space", false), Tap(680, "F")})},
      {"pad: Y, right trigger, A, Y",
       json::array({PadButton(500, "y", true), PadButton(501, "y", false), PadButton(520, "right_trigger", true),
                    PadButton(640, "right_trigger", false), PadButton(641, "a", true), PadButton(670, "a", false),
                    PadButton(680, "y", true), PadButton(681, "y", false)})},
      {"touch: the get-in prompt, the driving pad's throttle and brake, the get-out button",
       json::array({FingerAt(499, 0.5f, 0.5f, 330, -60, "down"), FingerAt(500, 0.5f, 0.5f, 330, -60, "up"),
                    FingerAt(520, 1, 0, -210, 440, "down"), FingerAt(640, 1, 0, -210, 440, "up"),
                    FingerAt(641, 1, 0, -440, 220, "down"), FingerAt(670, 1, 0, -440, 220, "up"),
                    FingerAt(679, 1, 1, -400, -100, "down"), FingerAt(680, 1, 1, -400, -100, "up")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json script = json::array({
        json{{"frame", 30}, {"mouse_move", {17, 0}}},
        Key(40, "W", true),
        Key(40 + 417, "W", false),
        json{{"frame", 470}, {"mouse_move", {185, -30}}},
    });
    for (const json& e : c.drive) script.push_back(e);
    float fastest = 0, braked = 0;
    bool walkedClose = false;
    bool onFootAfter = false, weaponAfter = false;
    Trace t = RunGame("town", 720, script, [&](rf::World& w, long frame) {
      rf::GameObject* car = w.FindByName("Hatchback");
      PlayerBehaviour* p = PlayerBehaviour::GetInstance();
      if (!car || !p) return;
      auto* vehicle = car->GetComponent<Vehicle>();
      if (frame == 499) walkedClose = p->GetComponent<PlayerVehicleAbility>()->IsCarDetected();
      if (frame > 500 && frame < 641) fastest = std::max(fastest, vehicle->Speed());
      if (frame == 660) braked = vehicle->wheelDrive()->handBrake;
      if (frame == 710) {
        onFootAfter = !p->IsDrivingVehicle && !vehicle->IsPlayerIn();
        weaponAfter = p->CurrentWeaponBehaviour() && p->CurrentWeaponBehaviour()->gameObject()->activeInHierarchy();
      }
    });
    EXPECT_TRUE(walkedClose) << "the car was not in reach at the vehicle button";
    EXPECT_LT(t.Frame("PlayerDetectVehicle"), 500);
    EXPECT_EQ(t.Frame("PlayerGetInVehicle"), 500);
    EXPECT_GT(fastest, 5);
    EXPECT_GT(braked, 0);
    EXPECT_EQ(t.Frame("PlayerGetOutVehicle"), 680);
    EXPECT_TRUE(onFootAfter);
    EXPECT_TRUE(weaponAfter);
  }
}

}  // namespace
}  // namespace rimfire::test
