#pragma once
// The shipped camera rig, player and cars on a wide flat ground with real physics, headless at
// a fixed 1/60 s: where the driving tests run.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/asset_ref.h"
#include "game/camera/camera_vehicle_state.h"
#include "game/camera/tps_camera.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/player_vehicle_ability.h"
#include "game/vehicles/vehicle.h"
#include "game/vehicles/vehicle_hp.h"
#include "game/vehicles/wheel_drive.h"
#include "tests/player/player_scene.h"

namespace rimfire::test {

inline constexpr const char* kHatchback = "assets/templates/vehicles/hatchback.json";
inline constexpr const char* kPickup = "assets/templates/vehicles/pickup.json";

class VehicleSceneTest : public testing::Test {
 protected:
  void SetUp() override {
    PrepareShippedWorld(world);
    InputController::IsBrakePressed = false;
    // Room for a car at full speed: a road of 200 m tiles up to 1 km ahead, level with the
    // shipped patch (one huge box would make the wheels' ground rays imprecise).
    for (int i = 0; i < 6; ++i) {
      rf::GameObject* tile = world.CreateObject("Road");
      tile->transform().SetPosition({0, -1, 100.0f + 200.0f * float(i)});
      tile->AddComponent<rf::BoxCollider>()->size = {200, 2, 200};
    }
  }
  void TearDown() override {
    InputController::VerticalMovement = InputController::HorizontalMovement = 0;
    InputController::HorizontalRotation = InputController::VerticalRotation = 0;
    InputController::IsBrakePressed = false;
    world.Clear();
  }

  rf::GameObject* Load(const std::string& path, rf::Vec3 at = {0, 0, 0}, float yaw = 0) {
    std::string error;
    rf::TemplateRef t = rf::LoadTemplate(path, error);
    EXPECT_TRUE(t) << error;
    return t ? t.Instantiate(world, at, rf::math::FromEuler({0, yaw, 0})) : nullptr;
  }
  /// The rig first, then the player (its hub handlers then run before the rig's).
  void LoadPlayer(rf::Vec3 at = {0, 0, 0}, float yaw = 0) {
    rigRoot = Load("assets/templates/camera_rig.json", at, yaw);
    playerRoot = Load("assets/templates/player.json", at, yaw);
    ASSERT_TRUE(rigRoot && playerRoot);
    rig = rigRoot->GetComponent<TPSCamera>();
    rig->target = playerRoot;
    player = playerRoot->GetComponent<PlayerBehaviour>();
    ability = playerRoot->GetComponent<PlayerVehicleAbility>();
    ASSERT_TRUE(rig && player && ability);
  }
  Vehicle* LoadCar(const std::string& path, rf::Vec3 at = {0, 0.6f, 0}, float yaw = 0) {
    rf::GameObject* o = Load(path, at, yaw);
    return o ? o->GetComponent<Vehicle>() : nullptr;
  }
  /// Seats the player in `car` the way the vehicle request does, as if looking at its side.
  void GetIn(Vehicle& car) {
    player->FireHitObject = car.gameObject()->Find("Hull");
    ability->GetInVehicle();
    ASSERT_TRUE(player->IsDrivingVehicle);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  void Seconds(float s) { Step(int(s / kDt + 0.5f)); }

  rf::LogCapture log;
  rf::World world;
  rf::GameObject* rigRoot = nullptr;
  rf::GameObject* playerRoot = nullptr;
  TPSCamera* rig = nullptr;
  PlayerBehaviour* player = nullptr;
  PlayerVehicleAbility* ability = nullptr;
};

}  // namespace rimfire::test
