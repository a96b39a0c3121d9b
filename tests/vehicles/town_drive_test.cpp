// The town end to end, headless at 1/60 s through the app: walk from the start to the parked
// hatchback, get in from its driver's side, drive off, get out and stand on foot again.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/player_vehicle_ability.h"
#include "game/vehicles/vehicle.h"
#include "tests/sandbox/game_run.h"

namespace rimfire::test {
namespace {

TEST(TownDrive, WalkToTheParkedCarGetInDriveOffAndGetOut) {
  // The hatchback waits at (19, -23) on the plaza's north-east corner, its driver's door toward
  // the start at (0, -38): turn 56 degrees right (0.4 degrees a pixel), walk 22 m, face the car,
  // look down at its door and press F; drive for 2 s, then F again.
  json script = json::array({
      json{{"frame", 30}, {"mouse_move", {139, 0}}},
      Key(40, "W", true),
      Key(40 + 330, "W", false),
      json{{"frame", 390}, {"mouse_move", {-98, -30}}},
      Tap(420, "F"),
      Key(440, "W", true),
      Key(560, "W", false),
      Tap(600, "F"),
  });
  float fastest = 0;
  bool walkedClose = false;
  bool onFootAfter = false, weaponAfter = false;
  Trace t = RunGame("town", 640, script, [&](rf::World& w, long frame) {
    rf::GameObject* car = w.FindByName("Hatchback");
    PlayerBehaviour* p = PlayerBehaviour::GetInstance();
    if (!car || !p) return;
    auto* vehicle = car->GetComponent<Vehicle>();
    if (frame == 419) walkedClose = p->GetComponent<PlayerVehicleAbility>()->IsCarDetected();
    if (frame > 420 && frame < 600) fastest = std::max(fastest, vehicle->Speed());
    if (frame == 630) {
      onFootAfter = !p->IsDrivingVehicle && !vehicle->IsPlayerIn();
      weaponAfter = p->CurrentWeaponBehaviour() && p->CurrentWeaponBehaviour()->gameObject()->activeInHierarchy();
    }
  });
  EXPECT_TRUE(walkedClose) << "the car was not in reach when F was pressed";
  EXPECT_GE(t.Count("PlayerDetectVehicle"), 1);
  EXPECT_LT(t.Frame("PlayerDetectVehicle"), 420);
  EXPECT_EQ(t.Frame("PlayerGetInVehicle"), 420);
  EXPECT_GT(fastest, 5);
  EXPECT_EQ(t.Frame("PlayerGetOutVehicle"), 600);
  EXPECT_TRUE(onFootAfter);
  EXPECT_TRUE(weaponAfter);
}

}  // namespace
}  // namespace rimfire::test
