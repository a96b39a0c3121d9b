// A four-wheel car on Bullet's raycast vehicle: motor, steering, brakes, wheel poses.
#include "tests/physics/physics_scene.h"

namespace rf {
namespace {

// Runs a simulated car through driving, steering, slope and sleep checks by stepping a physics
// world in fixed 0.02 s steps. The usual path is to lay a ground slab, build the car above it, let
// it drop and settle, then set wheel torques or angles and compare the body's motion after some
// simulated seconds. Torques and angles stay on the wheels until changed, so a test that wants the
// car to coast or stop must reset them itself. The slope test builds its own worlds and cars
// instead of using the fixture's.
struct Car {
  GameObject* body;
  Rigidbody* rb;
  WheelCollider* wheels[4];  // front left, front right, rear left, rear right
  void Motor(float torque) {
    wheels[2]->motorTorque = wheels[3]->motorTorque = torque;
  }
  void Steer(float degrees) { wheels[0]->steerAngle = wheels[1]->steerAngle = degrees; }
  void Brake(float torque) {
    for (auto* w : wheels) w->brakeTorque = torque;
  }
  // The length of the velocity has no sign: a car rolling backwards reads as fast as one going
  // forwards.
  float Speed() const { return math::Length(rb->velocity()); }
};

class VehicleTest : public ::testing::Test {
 protected:
  World world;
  // Must stay declared after world, since members are initialised in declaration order and Install
  // needs a constructed World.
  PhysicsSystem& physics = Physics::Install(world);

  void Ground(float slopeDegrees = 0) {
    Quat tilt = math::AngleAxis(slopeDegrees, math::kRight);
    GameObject* g = world.CreateObject("ground");
    // The box is 1 m thick, so shifting its centre 0.5 m down along its own tilted up axis keeps
    // the top face passing through the origin at any slope.
    g->transform().SetPositionAndRotation(tilt * Vec3(0, -0.5f, 0), tilt);
    g->AddComponent<BoxCollider>()->size = Vec3(200, 1, 200);
  }

  Car MakeCar(Vec3 at, int substepsBelow = 5) {
    Car car;
    car.body = world.CreateObject("car");
    car.body->transform().SetPosition(at);
    car.rb = car.body->AddComponent<Rigidbody>();
    car.rb->mass = 1200;
    car.rb->drag = 0;
    car.rb->angularDrag = 0.05f;
    GameObject* hull = world.CreateObject("hull", car.body);
    hull->AddComponent<BoxCollider>()->size = Vec3(1.8f, 0.5f, 4);
    // The order must match the indices used by Motor and Steer: the first two mounts lie at z =
    // +1.4 and steer, the last two at z = -1.4 and drive.
    const Vec3 mounts[4] = {{-0.9f, -0.1f, 1.4f}, {0.9f, -0.1f, 1.4f}, {-0.9f, -0.1f, -1.4f},
                            {0.9f, -0.1f, -1.4f}};
    for (int i = 0; i < 4; ++i) {
      GameObject* w = world.CreateObject("wheel", car.body);
      w->transform().SetLocalPosition(mounts[i]);
      car.wheels[i] = w->AddComponent<WheelCollider>();
      car.wheels[i]->radius = 0.35f;
      car.wheels[i]->suspensionDistance = 0.3f;
    }
    car.wheels[0]->ConfigureVehicleSubsteps(5, substepsBelow, 1);
    return car;
  }
  void Seconds(float s) {
    // Adding 0.5 rounds to the nearest step count, so a quotient that lands just under a whole
    // number, such as 4.9999 for 0.1 s, still gives 5 steps and not 4.
    for (int i = 0; i < int(s / 0.02f + 0.5f); ++i) world.Step(0.02f);
  }
};

TEST_F(VehicleTest, CarAcceleratesForwardUnderMotorTorqueWithWheelsOnTheGround) {
  Ground();
  Car car = MakeCar(Vec3(0, 1, 0));
  Seconds(2);  // settle on the springs
  EXPECT_LT(car.Speed(), 0.1f);
  for (auto* w : car.wheels) EXPECT_TRUE(w->isGrounded());
  float restY = car.body->transform().position().y;
  EXPECT_GT(restY, 0.3f);
  EXPECT_LT(restY, 1.0f);
  // The visible wheel hangs below its mount and touches the ground.
  Vec3 pos;
  Quat rot;
  ASSERT_TRUE(car.wheels[0]->GetWorldPose(pos, rot));
  // The wheel centre rests one radius, 0.35 m, above the ground plane at y = 0.
  EXPECT_NEAR(pos.y, 0.35f, 0.03f);
  EXPECT_NEAR(pos.x, -0.9f, 0.01f);
  EXPECT_NEAR(pos.z, 1.4f, 0.02f);

  car.Motor(600);
  Seconds(3);
  Vec3 v = car.rb->velocity();
  EXPECT_GT(v.z, 3);
  EXPECT_NEAR(v.x, 0, 0.1f);
  EXPECT_GT(car.body->transform().position().z, 3);
  // Rolling at 3 m/s on a 2.2 m circumference (2 * pi * 0.35) is about 82 rpm, so 50 leaves room
  // for slip.
  EXPECT_GT(car.wheels[2]->rpm(), 50);
  // Reverse torque slows it down.
  float before = car.Speed();
  car.Motor(-600);
  Seconds(1);
  EXPECT_LT(car.Speed(), before);
}

TEST_F(VehicleTest, PositiveSteeringTurnsTheCarTowardPlusX) {
  Ground();
  Car car = MakeCar(Vec3(0, 1, 0));
  Seconds(0.5f);
  car.Motor(600);
  car.Steer(25);
  Seconds(4);
  Vec3 forward = car.body->transform().forward();
  EXPECT_GT(forward.x, 0.25f);
  EXPECT_GT(car.body->transform().position().x, 1);
  // The front wheels show the steering; the rear ones do not.
  Vec3 pos;
  Quat front, rear;
  car.wheels[0]->GetWorldPose(pos, front);
  car.wheels[2]->GetWorldPose(pos, rear);
  // A wheel's rolling spin turns it about its own axle and leaves that axis where it is, so
  // comparing axles isolates the steering angle from how far each wheel has rolled.
  Vec3 frontAxle = front * math::kRight, rearAxle = rear * math::kRight;
  EXPECT_NEAR(math::Angle(frontAxle, rearAxle), 25, 1);
}

TEST_F(VehicleTest, BrakesHoldTheCarOnASlope) {
  struct Case {
    float brake;
    bool holds;
  };
  for (Case c : {Case{0, false}, Case{3000, true}}) {
    // A new world per case keeps the first car and its slope from colliding with the second.
    World scene;
    Physics::Install(scene);
    Quat tilt = math::AngleAxis(8, math::kRight);  // falls away toward +Z
    GameObject* g = scene.CreateObject("ground");
    g->transform().SetPositionAndRotation(tilt * Vec3(0, -0.5f, 0), tilt);
    g->AddComponent<BoxCollider>()->size = Vec3(200, 1, 200);
    GameObject* body = scene.CreateObject("car");
    body->transform().SetPositionAndRotation(Vec3(0, 1, 0), tilt);
    auto* rb = body->AddComponent<Rigidbody>();
    rb->mass = 1200;
    scene.CreateObject("hull", body)->AddComponent<BoxCollider>()->size = Vec3(1.8f, 0.5f, 4);
    for (Vec3 m : {Vec3(-0.9f, -0.1f, 1.4f), Vec3(0.9f, -0.1f, 1.4f), Vec3(-0.9f, -0.1f, -1.4f),
                   Vec3(0.9f, -0.1f, -1.4f)}) {
      GameObject* w = scene.CreateObject("wheel", body);
      w->transform().SetLocalPosition(m);
      auto* wc = w->AddComponent<WheelCollider>();
      wc->radius = 0.35f;
      wc->brakeTorque = c.brake;
    }
    for (int i = 0; i < 50; ++i) scene.Step(0.02f);  // settle
    Vec3 start = body->transform().position();
    // Over these 3 s an 8 degree slope pulls at about 9.81 * sin 8 = 1.37 m/s2, several metres of
    // travel for a free car, so the 1 m and 5 cm limits are far apart.
    for (int i = 0; i < 150; ++i) scene.Step(0.02f);
    float moved = math::Length(body->transform().position() - start);
    if (c.holds)
      EXPECT_LT(moved, 0.05f) << c.brake;
    else
      EXPECT_GT(moved, 1) << c.brake;
  }
}

TEST_F(VehicleTest, AParkedCarRestsUntilAMotorAPushOrAMoveWakesIt) {
  Ground();
  Car car = MakeCar(Vec3(0, 1, 0));
  car.Brake(3000);
  Seconds(3);
  EXPECT_TRUE(car.rb->IsSleeping()) << "standing on its wheels, undriven";
  const Vec3 parked = car.body->transform().position();
  Seconds(2);
  // Exact equality is intended: a sleeping body must not creep even by a rounding error.
  EXPECT_EQ(car.body->transform().position(), parked) << "at rest it stays exactly where it stood";

  // Its motor wakes it and it drives off.
  car.Brake(0);
  car.Motor(800);
  Seconds(1);
  EXPECT_FALSE(car.rb->IsSleeping());
  EXPECT_GT(car.body->transform().position().z, parked.z + 0.5f);
  // Motor off and brakes on before waiting, because a car still being driven would not come to
  // rest.
  car.Motor(0);
  car.Brake(3000);
  Seconds(3);
  ASSERT_TRUE(car.rb->IsSleeping());

  // A shove (a shot, a blast) wakes it: it rolls back onto its wheels and rests again.
  car.rb->AddForceAtPosition(Vec3(0, 0, 6e5f), car.body->transform().position() + Vec3(0, 0.3f, 0));
  Seconds(0.1f);
  EXPECT_FALSE(car.rb->IsSleeping());
  Seconds(4);
  EXPECT_TRUE(car.rb->IsSleeping());
  EXPECT_NEAR(car.body->transform().up().y, 1, 0.01f);

  // Game code putting it somewhere else wakes it too; it settles there on its wheels.
  car.body->transform().SetPosition(Vec3(20, 1.5f, 0));
  Seconds(3);
  EXPECT_NEAR(car.body->transform().position().x, 20, 0.05f);
  EXPECT_LT(car.body->transform().position().y, 1.2f) << "came down onto its wheels";
  EXPECT_TRUE(car.rb->IsSleeping());
}

}  // namespace
}  // namespace rf
