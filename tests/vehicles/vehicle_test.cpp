// Cars driven by the shared input state: the shipped hatchback and pickup with the shipped
// player and camera rig, on real physics and animation, headless at 1/60 s.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/entry_points.h"
#include "engine/core/layers.h"
#include "engine/physics/physics.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "game/core/custom_extensions.h"
#include "game/core/game_manager.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/projectiles/grenade.h"
#include "tests/vehicles/vehicle_scene.h"

namespace rimfire::test {
namespace {
using rf::Vec3;

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// ---------------------------------------------------------------- getting in

TEST_F(VehicleSceneTest, GetsInOnlyWhenLookingAtTheCarsDriverSideFromCloseBy) {
  // The hatchback stands at the origin facing +Z; its driver's door is on its left (-X).
  struct Case {
    const char* what;
    Vec3 at;
    float yaw;
    float lookDown;  // degrees, so the view's centre falls on the car's side where it can
    bool wall;
    bool looksAtCar;
    bool enters;
  };
  const Case cases[] = {
      {"beside the driver's door, looking at the car", {-2.0f, 0, -0.2f}, 90, 12, false, true, true},
      {"six metres off the driver's side, looking at the car", {-6.5f, 0, -0.2f}, 90, 5.5f, false, true, false},
      {"beside the passenger door, looking at the car", {2.2f, 0, -0.2f}, 270, 12, false, true, false},
      {"beside the door but with a wall in between", {-2.4f, 0, -0.2f}, 90, 12, true, false, false},
      {"beside the door, looking the other way", {-2.0f, 0, -0.2f}, 180, 12, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    SetUp();
    Vehicle* car = LoadCar(kHatchback);
    ASSERT_TRUE(car);
    if (c.wall) {
      rf::GameObject* wall = world.CreateObject("Wall");
      wall->transform().SetPosition({-1.6f, 1.5f, 0});
      wall->AddComponent<rf::BoxCollider>()->size = {0.1f, 3, 6};
    }
    LoadPlayer(c.at, c.yaw);
    EventRecorder events;
    events.Watch(Events::PlayerDetectVehicle);
    events.Watch(Events::PlayerGetInVehicle);
    InputController::VerticalRotation = -c.lookDown;
    Step();
    InputController::VerticalRotation = 0;
    Seconds(1.2f);  // the starting weapon is in the hand
    rf::GameObject* looked = player->FireHitObject.Get();
    EXPECT_EQ(looked && looked->GetComponentInParent<Vehicle>() == car, c.looksAtCar);
    EXPECT_EQ(ability->IsCarDetected(), c.enters);
    EXPECT_EQ(events.Count("PlayerDetectVehicle"), c.enters ? 1 : 0);
    Events::UseVehicleRequested.Call();
    EXPECT_EQ(player->IsDrivingVehicle, c.enters);
    EXPECT_EQ(events.Count("PlayerGetInVehicle"), c.enters ? 1 : 0);
    if (!c.enters) continue;
    EXPECT_EQ(player->DrivingVehicle.Get(), car);
    EXPECT_TRUE(car->IsPlayerIn());
    EXPECT_EQ(rig->CurrentStateName(), "CameraVehicleState");
    EXPECT_FALSE(player->CurrentWeaponBehaviour()->gameObject()->activeSelf());
    EXPECT_FALSE(playerRoot->GetComponent<rf::CharacterController>()->detectCollisions);
    EXPECT_FALSE(ability->skin->activeSelf());  // hidden behind the dark glass
    Step(2);
    // Pinned to the seat, which rides in the car.
    Vec3 seat = car->playerSit->transform().position();
    EXPECT_LT(rf::math::Length(playerRoot->transform().position() - seat), 1e-3f);
    EXPECT_TRUE(car->idleSound->isPlaying());
  }
}

TEST_F(VehicleSceneTest, GettingInWhileAimingEndsTheAimAndTheCameraDrives) {
  Vehicle* car = LoadCar(kHatchback);
  LoadPlayer({-2, 0, -0.2f}, 90);
  Seconds(1.2f);
  Events::AimActivateRequested.Call();
  ASSERT_TRUE(player->IsAiming);
  GetIn(*car);
  EXPECT_FALSE(player->IsAiming);
  EXPECT_EQ(rig->CurrentStateName(), "CameraVehicleState");
}

// ---------------------------------------------------------------- driving

TEST_F(VehicleSceneTest, FullThrottleReachesAPlausibleTopSpeedAndTheHandBrakeStopsTheCar) {
  struct Case {
    const char* path;
    float minTop, maxTop;  // metres per second after 14 s of full throttle
  };
  float reachedIn[2] = {0, 0};  // seconds to 15 m/s
  int row = 0;
  for (Case c : {Case{kHatchback, 22, 45}, Case{kPickup, 20, 45}}) {
    SCOPED_TRACE(c.path);
    world.Clear();
    SetUp();
    Vehicle* car = LoadCar(c.path);
    LoadPlayer({-2, 0, 0}, 90);
    Seconds(0.5f);
    GetIn(*car);
    InputController::VerticalMovement = 1;
    float top = 0;
    for (int i = 0; i < 14 * 60; ++i) {
      Step();
      top = std::max(top, car->Speed());
      if (reachedIn[row] == 0 && car->Speed() >= 15) reachedIn[row] = float(i) * kDt;
    }
    EXPECT_GT(top, c.minTop);
    EXPECT_LT(top, c.maxTop);
    EXPECT_GT(car->transform().up().y, 0.95f);                 // stayed on its wheels
    EXPECT_LT(std::abs(car->transform().position().x), 5.0f);  // and straight
    // Off the throttle, hand brake on.
    InputController::VerticalMovement = 0;
    InputController::IsBrakePressed = true;
    Vec3 from = car->transform().position();
    Seconds(8);
    EXPECT_LT(car->Speed(), 0.3f);
    EXPECT_LT(Flat(car->transform().position(), from), 120.0f);
    EXPECT_GT(car->transform().up().y, 0.9f);
    ++row;
  }
  // The light hatchback pulls away quicker than the heavy truck.
  EXPECT_GT(reachedIn[0], 0);
  EXPECT_LT(reachedIn[0], reachedIn[1]);
}

TEST_F(VehicleSceneTest, SteeringLeftTurnsLeftAndRightTurnsRight) {
  for (const char* path : {kHatchback, kPickup})
    for (float steer : {-1.0f, 1.0f}) {
      SCOPED_TRACE(std::string(path) + (steer < 0 ? " left" : " right"));
      world.Clear();
      SetUp();
      Vehicle* car = LoadCar(path);
      LoadPlayer({-2, 0, 0}, 90);
      Seconds(0.5f);
      GetIn(*car);
      InputController::VerticalMovement = 0.5f;
      InputController::HorizontalMovement = steer;
      Seconds(3);
      Vec3 forward = car->transform().forward();
      EXPECT_GT(forward.x * steer, 0.4f);
      EXPECT_GT(car->transform().position().x * steer, 1);
      // The front wheels show the steering angle.
      EXPECT_NEAR(car->wheelDrive()->angle, car->wheelDrive()->maxAngle * steer, 1e-4f);
    }
}

TEST_F(VehicleSceneTest, AHardTurnAtSpeedRollsTheTallPickupButNotTheHatchback) {
  struct Case {
    const char* what;
    const char* path;
    float runUp;  // seconds of full throttle before the wheel is thrown over
    bool rolls;
  };
  const Case cases[] = {
      {"the pickup at about 18 m/s", kPickup, 8, true},
      {"the pickup at about 13 m/s", kPickup, 5, false},
      {"the hatchback at about 22 m/s", kHatchback, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    SetUp();
    Vehicle* car = LoadCar(c.path);
    LoadPlayer({-2.5f, 0, 0}, 90);
    Seconds(0.5f);
    GetIn(*car);
    InputController::VerticalMovement = 1;
    Seconds(c.runUp);
    InputController::HorizontalMovement = 1;
    float lowest = 1;
    for (int i = 0; i < 180; ++i) {
      Step();
      lowest = std::min(lowest, car->transform().up().y);
    }
    if (c.rolls)
      EXPECT_LT(lowest, 0.2f);  // on its side or its roof
    else
      EXPECT_GT(lowest, 0.9f);
  }
}

TEST_F(VehicleSceneTest, AParkedCarStaysPutOnAHillUntilDriven) {
  rf::GameObject* hill = world.CreateObject("Hill");
  rf::Quat tilt = rf::math::AngleAxis(8, rf::math::kRight);  // falls away toward +Z
  hill->transform().SetPositionAndRotation(Vec3(0, 8, 300) + tilt * Vec3(0, -0.5f, 0), tilt);
  hill->AddComponent<rf::BoxCollider>()->size = {40, 1, 40};
  Vehicle* car = LoadCar(kHatchback, {0, 8.7f, 300}, 0);
  car->transform().SetRotation(tilt);
  Seconds(1);
  Vec3 parked = car->transform().position();
  Seconds(3);
  EXPECT_LT(rf::math::Length(car->transform().position() - parked), 0.05f);
  // Getting in lets the brake off: it rolls down.
  LoadPlayer({-2, 9, 300}, 90);
  Step();
  GetIn(*car);
  Seconds(3);
  EXPECT_GT(rf::math::Length(car->transform().position() - parked), 1);
}

TEST_F(VehicleSceneTest, TorquesGoToTheWheelsTheDriveTypeNames) {
  struct Case {
    DriveType type;
    bool front, rear;  // driven
  };
  for (Case c : {Case{DriveType::RearWheelDrive, false, true}, Case{DriveType::FrontWheelDrive, true, false},
                 Case{DriveType::AllWheelDrive, true, true}}) {
    SCOPED_TRACE(int(c.type));
    world.Clear();
    SetUp();
    Vehicle* car = LoadCar(kHatchback);
    LoadPlayer({-2, 0, 0}, 90);
    WheelDrive* drive = car->wheelDrive();
    drive->driveType = c.type;
    Step();
    GetIn(*car);
    InputController::VerticalMovement = -1;
    InputController::IsBrakePressed = true;
    Step();
    ASSERT_EQ(drive->m_Wheels.size(), 4u);
    for (auto& h : drive->m_Wheels) {
      rf::WheelCollider* w = h.Get();
      bool front = w->transform().localPosition().z > 0;
      EXPECT_EQ(w->motorTorque, (front ? c.front : c.rear) ? -drive->maxTorque : 0.0f);
      // The hand brake holds the rear wheels only.
      EXPECT_EQ(w->brakeTorque, front ? 0.0f : drive->brakeTorque);
    }
  }
}

TEST_F(VehicleSceneTest, EnginePitchRisesWithSpeedAndPauseSilencesIt) {
  Vehicle* car = LoadCar(kHatchback);
  LoadPlayer({-2, 0, 0}, 90);
  Seconds(0.5f);
  rf::AudioSource* engine = car->idleSound.Get();
  ASSERT_TRUE(engine);
  EXPECT_FALSE(engine->isPlaying());
  GetIn(*car);
  EXPECT_TRUE(engine->isPlaying());
  InputController::VerticalMovement = 1;
  while (car->Speed() < 10) Step();
  Step();
  EXPECT_NEAR(engine->pitch(), 1 + 0.05f * car->Speed(), 0.03f);
  EXPECT_GT(engine->pitch(), 1.45f);
  Events::GamePaused.Call();
  EXPECT_FALSE(engine->isPlaying());
  Events::GameResumed.Call();
  EXPECT_TRUE(engine->isPlaying());
  // Hand brake at speed: the tyres squeal until the car has slowed.
  InputController::VerticalMovement = 0;
  InputController::IsBrakePressed = true;
  Step(3);
  EXPECT_TRUE(car->IsSkidding());
  EXPECT_TRUE(car->skidSound->isPlaying());
  Seconds(5);
  EXPECT_FALSE(car->skidSound->isPlaying());
  // On foot again: the engine stops, and a resume does not start it.
  ability->GetOutVehicle();
  EXPECT_FALSE(engine->isPlaying());
  Events::GameResumed.Call();
  EXPECT_FALSE(engine->isPlaying());
}

TEST_F(VehicleSceneTest, ADriverKilledAtTheWheelLetsGoAndTheCarStops) {
  rf::GameObject* flow = world.CreateObject("GameManager");
  flow->AddComponent<GameManager>();
  Vehicle* car = LoadCar(kHatchback);
  LoadPlayer({-2, 0, 0}, 90);
  Seconds(0.5f);
  GetIn(*car);
  InputController::VerticalMovement = 1;
  Seconds(3);
  ASSERT_GT(car->Speed(), 8);
  player->DecreaseHP(player->hp);  // shot through the window
  ASSERT_TRUE(GameManager::IsGameFinished);
  EXPECT_FALSE(car->idleSound->isPlaying());
  Seconds(5);  // the throttle is still held
  EXPECT_LT(car->Speed(), 0.3f);
  world.Clear();
  GameManager::IsGameFinished = false;
}

// ---------------------------------------------------------------- getting out

TEST_F(VehicleSceneTest, GettingOutPutsThePlayerAtTheExitPointOrTheNearestFreeSpot) {
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "a wall along the driver's side" : "the driver's side clear");
    world.Clear();
    SetUp();
    Vehicle* car = LoadCar(kHatchback, {0, 0.6f, 0}, 30);
    LoadPlayer({-2, 0, 0}, 90);
    Seconds(1.2f);
    GetIn(*car);
    Seconds(1);
    rf::Transform& exit = car->playerStand->transform();
    if (blocked) {
      rf::GameObject* wall = world.CreateObject("Wall");
      wall->transform().SetPositionAndRotation(exit.position() + Vec3(0, 1.5f, 0), car->transform().rotation());
      wall->AddComponent<rf::BoxCollider>()->size = {1.2f, 3, 6};
      Step();
    }
    EventRecorder events;
    events.Watch(Events::PlayerGetOutVehicle);
    Vec3 expected = exit.position() + Vec3(0, 1.5f, 0);
    Events::UseVehicleRequested.Call();
    EXPECT_EQ(events.Count("PlayerGetOutVehicle"), 1);
    EXPECT_FALSE(player->IsDrivingVehicle);
    EXPECT_FALSE(player->DrivingVehicle);
    EXPECT_FALSE(car->IsPlayerIn());
    Vec3 at = playerRoot->transform().position();
    if (!blocked) {
      EXPECT_LT(rf::math::Length(at - expected), 1e-3f);
    } else {
      // The far side of the car: right of it, not inside the wall on its left.
      Vec3 local = car->transform().InverseTransformPoint(at);
      EXPECT_GT(local.x, 0.9f);
      EXPECT_NEAR(at.y, expected.y, 1e-3f);
    }
    // Upright, facing the exit point's heading; the weapon back in the hand at once.
    Vec3 euler = playerRoot->transform().eulerAngles();
    EXPECT_NEAR(rf::math::DeltaAngle(euler.y, exit.eulerAngles().y), 0, 0.5f);
    EXPECT_NEAR(playerRoot->transform().up().y, 1, 1e-4f);
    EXPECT_TRUE(player->CurrentWeaponBehaviour()->gameObject()->activeInHierarchy());
    EXPECT_TRUE(ability->skin->activeSelf());
    EXPECT_EQ(rig->CurrentStateName(), "CameraPlayerState");
    auto* capsule = playerRoot->GetComponent<rf::CharacterController>();
    EXPECT_FALSE(capsule->detectCollisions);
    Step(4);  // two physics steps later the character collides again
    EXPECT_TRUE(capsule->detectCollisions);
    Seconds(1.5f);
    EXPECT_TRUE(player->IsGrounded);
    EXPECT_LT(playerRoot->transform().position().y, 0.1f);
  }
}

// ---------------------------------------------------------------- knocking down

// Stands in for a soldier or a zombie: a capsule mover that counts the cars' hits and, like
// a body falling, stops blocking once hit.
class Pedestrian : public rf::Component {
 public:
  int hits = 0;
  void OnVehicleCollision() {
    ++hits;
    GetComponent<rf::CharacterController>()->SetEnabled(false);
  }
};

TEST_F(VehicleSceneTest, ACarAtSpeedKnocksDownSoldiersAndOthersAndASlowTouchDoesNot) {
  rf::EntryPoints::Register<Pedestrian>("OnVehicleCollision", &Pedestrian::OnVehicleCollision);
  rf::layers::SetName(11, "Enemy");
  std::string error;
  rf::TemplateRef soldierTemplate = rf::LoadTemplate("assets/templates/soldier.json", error);
  ASSERT_TRUE(soldierTemplate) << error;
  rf::TemplateRef zombieTemplate = rf::LoadTemplate("assets/templates/zombie.json", error);
  ASSERT_TRUE(zombieTemplate) << error;
  enum Kind { Soldier, Zombie, Walker };  // a walker answers the entry point
  struct Case {
    const char* what;
    Kind kind;
    float throttle;
    bool knocked;
  };
  const Case cases[] = {
      {"a soldier run into at speed dies", Soldier, 1, true},
      {"a soldier touched at a crawl stands", Soldier, 0.08f, false},
      {"a zombie run into at speed dies", Zombie, 1, true},
      {"a zombie touched at a crawl stands", Zombie, 0.08f, false},
      {"a walker run into at speed is told", Walker, 1, true},
      {"a walker touched at a crawl is not", Walker, 0.08f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.Clear();
    SetUp();
    Vehicle* car = LoadCar(kHatchback);
    LoadPlayer({-2, 0, 0}, 90);
    EnemyBehaviour* soldier = nullptr;
    ZombieBehaviour* zombie = nullptr;
    Pedestrian* walker = nullptr;
    // Facing away, so they do not come for the player before the car arrives.
    if (c.kind == Soldier) {
      soldier = soldierTemplate.Instantiate(world, Vec3(0, 0, 24), rf::math::kIdentity)->GetComponent<EnemyBehaviour>();
      ASSERT_TRUE(soldier);
    } else if (c.kind == Zombie) {
      zombie = zombieTemplate.Instantiate(world, Vec3(0, 0, 24), rf::math::kIdentity)->GetComponent<ZombieBehaviour>();
      ASSERT_TRUE(zombie);
    } else {
      rf::GameObject* o = world.CreateObject("Walker");
      o->transform().SetPosition({0, 0, 24});
      auto* capsule = o->AddComponent<rf::CharacterController>();
      capsule->height = 1.8f;
      capsule->radius = 0.3f;
      capsule->center = {0, 0.9f, 0};
      walker = o->AddComponent<Pedestrian>();
    }
    EventRecorder events;
    events.Watch(Events::EnemyKilled);
    events.Watch(Events::ZobmieKilled);
    Seconds(0.5f);
    GetIn(*car);
    InputController::VerticalMovement = c.throttle;
    float speedAtContact = 0;
    for (int i = 0; i < 60 * 12 && car->transform().position().z < 20; ++i) {
      Step();
      speedAtContact = car->Speed();
    }
    Seconds(c.knocked ? 0.5f : 6);
    if (soldier) {
      EXPECT_EQ(!soldier->IsAlive(), c.knocked);
      EXPECT_EQ(events.Count("EnemyKilled"), c.knocked ? 1 : 0);
    } else if (zombie) {
      EXPECT_EQ(!zombie->IsAlive(), c.knocked);
      EXPECT_EQ(events.Count("ZobmieKilled"), c.knocked ? 1 : 0);
    } else {
      EXPECT_EQ(walker->hits, c.knocked ? 1 : 0);
    }
    if (c.knocked) {
      // Run down, not crashed into: the car drives on past.
      EXPECT_GT(speedAtContact, 8);
      EXPECT_GT(car->Speed(), 0.7f * speedAtContact);
      EXPECT_GT(car->transform().position().z, 24);
      EXPECT_EQ(car->GetComponent<VehicleHP>()->hp, 100);  // and it costs the car nothing
    } else {
      // The slow car reaches them and is held up.
      EXPECT_GT(car->transform().position().z, 21);
      EXPECT_LT(car->transform().position().z, 22.5f);
    }
  }
}

// ---------------------------------------------------------------- explosion

TEST_F(VehicleSceneTest, ACarExplodesOnceAndItsBurntShellCannotBeEntered) {
  Vehicle* car = LoadCar(kHatchback);
  LoadPlayer({-2, 0, -0.2f}, 90);
  Seconds(0.5f);
  auto* hp = car->GetComponent<VehicleHP>();
  ASSERT_TRUE(hp);
  GetIn(*car);  // whoever drives is thrown out
  auto* paint = car->gameObject()->Find("Paint/Body")->GetComponent<rf::MeshRenderer>();
  rf::Color before = paint->color;
  rf::AudioSource* blast = hp->explosionSound.Get();
  hp->Explode();
  EXPECT_TRUE(hp->WasExplode());
  EXPECT_EQ(hp->hp, 0);
  EXPECT_FALSE(player->IsDrivingVehicle);
  EXPECT_FALSE(car->IsPlayerIn());
  EXPECT_TRUE(blast->isPlaying());
  EXPECT_TRUE(hp->explosionParticle->isPlaying());
  EXPECT_TRUE(hp->smokeParticle->isPlaying());
  EXPECT_FALSE(hp->lights->activeSelf());
  EXPECT_NE(paint->color.r, before.r);
  // A second blast plays nothing again.
  blast->Stop();
  hp->explosionParticle->Stop(true);
  hp->Explode();
  EXPECT_FALSE(blast->isPlaying());
  EXPECT_FALSE(hp->explosionParticle->isPlaying());
  // The shell stays; looking at it from beside the door offers nothing.
  Seconds(2);
  EXPECT_TRUE(car->gameObject()->activeInHierarchy());
  player->FireHitObject = car->gameObject()->Find("Hull");
  EXPECT_FALSE(ability->CheckNearbyVehicles());
}

TEST_F(VehicleSceneTest, AGrenadeBlowsUpTheCarsInsideItsRadiusOnly) {
  Vehicle* near = LoadCar(kHatchback, {0, 0.6f, 0});
  Vehicle* far = LoadCar(kPickup, {12, 0.8f, 0});
  Seconds(0.5f);
  std::string error;
  rf::TemplateRef grenade = rf::LoadTemplate("assets/templates/grenade.json", error);
  ASSERT_TRUE(grenade) << error;
  rf::GameObject* g = grenade.Instantiate(world, Vec3(0, 0.3f, 3), rf::math::kIdentity);
  g->GetComponent<AbstractGrenade>()->Explode();
  EXPECT_TRUE(near->GetComponent<VehicleHP>()->WasExplode());
  EXPECT_FALSE(far->GetComponent<VehicleHP>()->WasExplode());
}

TEST_F(VehicleSceneTest, HardCrashesWearTheCarDownUntilItExplodes) {
  Vehicle* car = LoadCar(kHatchback);
  LoadPlayer({-2, 0, 0}, 90);
  rf::GameObject* wall = world.CreateObject("Wall");
  wall->transform().SetPosition({0, 1.5f, 80});
  wall->AddComponent<rf::BoxCollider>()->size = {20, 3, 1};
  Seconds(0.5f);
  GetIn(*car);
  InputController::VerticalMovement = 1;
  Seconds(9);
  auto* hp = car->GetComponent<VehicleHP>();
  EXPECT_LT(hp->hp, hp->maxHP);
}

// ---------------------------------------------------------------- the driving camera

TEST_F(VehicleSceneTest, TheDrivingCameraFollowsTheLookInputAndSwingsBackBehindTheCar) {
  Vehicle* car = LoadCar(kHatchback);
  LoadPlayer({-2, 0, -0.2f}, 90);
  Seconds(1);
  rf::Transform& lens = rig->cameraContainer->transform();
  Vec3 lensBefore = lens.position();
  GetIn(*car);
  // Entering keeps the picture where it was.
  EXPECT_LT(rf::math::Length(lens.position() - lensBefore), 1e-3f);
  CameraVehicleState* state = rig->VehicleState();
  float startYaw = state->currentPivotRotation.y;
  // Swing the view further round the car and drive on, turning left.
  for (int i = 0; i < 25; ++i) {
    InputController::HorizontalRotation = 3;
    Step();
  }
  InputController::HorizontalRotation = 0;
  EXPECT_NEAR(state->currentPivotRotation.y, startYaw + 75, 0.01f);
  InputController::VerticalMovement = 0.6f;
  InputController::HorizontalMovement = -1;
  Seconds(1);
  // Still swung round: the count of untouched time has not run out.
  EXPECT_GT(rig->pivot->transform().localEulerAngles().y, 60);
  InputController::HorizontalMovement = 0;
  Seconds(2.5f);
  // Behind the car at the normal pitch, the lens 8 m back along the view.
  Vec3 local = rig->pivot->transform().localEulerAngles();
  EXPECT_NEAR(rf::math::DeltaAngle(0, local.y), 0, 1);
  EXPECT_NEAR(CustomExtensions::WrapAngle(local.x), rig->vehicleCameraSettings.normalVehiclePitch, 1);
  Vec3 carForward = car->transform().forward();
  Vec3 view = rig->camera()->transform().forward();
  EXPECT_GT(glm::dot(glm::normalize(Vec3(view.x, 0, view.z)), glm::normalize(Vec3(carForward.x, 0, carForward.z))),
            0.98f);
  EXPECT_NEAR(rf::math::Length(lens.position() - rig->pivot->transform().position()), 8, 0.3f);
  EXPECT_LT(carForward.x, -0.2f);  // the car did turn left
  // Pitch input is held within the driving limits.
  InputController::VerticalRotation = -80;
  Step();
  EXPECT_NEAR(state->currentPivotRotation.x, rig->vehicleCameraSettings.vehiclePitchMinMax.y, 1e-3f);
  InputController::VerticalRotation = 0;
}

}  // namespace
}  // namespace rimfire::test
