// Rigid bodies on real Bullet: force modes, the radial explosion, kinematic switching, sleep,
// compound shapes and ragdoll joints.
#include "tests/physics/physics_scene.h"

namespace rf {
namespace {

using testing_support::PhysicsScene;

class RigidbodyTest : public PhysicsScene {
 protected:
  Rigidbody* Ball(const char* name, Vec3 at, float mass = 1, float radius = 0.1f) {
    GameObject* o = Sphere(name, at, radius);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = mass;
    rb->drag = 0;
    rb->angularDrag = 0;
    return rb;
  }
};

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsTheirUnitsSay) {
  physics.SetGravity(Vec3(0));
  struct Case {
    ForceMode mode;
    float expected;  // m/s after one 0.02 s step for 10 units on 2 kg
  };
  const Case cases[] = {{ForceMode::Force, 10 / 2.0f * 0.02f},
                        {ForceMode::Acceleration, 10 * 0.02f},
                        {ForceMode::Impulse, 10 / 2.0f},
                        {ForceMode::VelocityChange, 10}};
  float x = 0;
  std::vector<Rigidbody*> balls;
  for (const Case& c : cases) {
    Rigidbody* rb = Ball("ball", Vec3(x += 3, 0, 0), 2);
    rb->AddForce(Vec3(0, 0, 10), c.mode);
    balls.push_back(rb);
  }
  Steps(1);
  for (size_t i = 0; i < balls.size(); ++i)
    EXPECT_NEAR(balls[i]->velocity().z, cases[i].expected, 1e-4) << i;
  Steps(1);  // forces last one step; impulses stay in the velocity
  for (size_t i = 0; i < balls.size(); ++i)
    EXPECT_NEAR(balls[i]->velocity().z, cases[i].expected, 1e-4) << i;
}

TEST_F(RigidbodyTest, ExplosionForceFallsLinearlyToNothingAtTheRadius) {
  physics.SetGravity(Vec3(0));
  const float radius = 5, force = 100, ballRadius = 0.1f;
  struct Case {
    float surfaceDistance;  // from the blast to the nearest point of the ball's bounds
  };
  const Case cases[] = {{0.0f}, {1.0f}, {2.5f}, {4.5f}, {4.99f}, {5.0f}, {6.0f}};
  std::vector<Rigidbody*> balls;
  float z = 0;
  for (Case c : cases) {
    // Each ball in its own lane along +X, the blast at x = 0 of that lane.
    balls.push_back(Ball("ball", Vec3(c.surfaceDistance + ballRadius, 0, z += 5), 1, ballRadius));
  }
  for (size_t i = 0; i < balls.size(); ++i)
    balls[i]->AddExplosionForce(force, Vec3(0, 0, 5.0f * float(i + 1)), radius, 0,
                                ForceMode::Impulse);
  for (size_t i = 0; i < balls.size(); ++i) {
    float expected = std::max(0.0f, force * (1 - cases[i].surfaceDistance / radius));
    Vec3 v = balls[i]->velocity();
    EXPECT_NEAR(math::Length(v), expected, 0.05f) << cases[i].surfaceDistance;
    if (expected > 0) {
      EXPECT_GT(v.x, 0.99f * math::Length(v));  // pushed away from the blast
    }
  }
  // The upwards modifier lifts the push.
  Rigidbody* lifted = Ball("lifted", Vec3(2.1f, 0, 100));
  lifted->AddExplosionForce(force, Vec3(0, 0, 100), radius, 1, ForceMode::Impulse);
  EXPECT_GT(lifted->velocity().y, 0.3f * lifted->velocity().x);
}

TEST_F(RigidbodyTest, KinematicBodiesHoldUntilMadeDynamicThenFlyAsThrown) {
  Rigidbody* grenade = Ball("grenade", Vec3(0, 2, 0));
  grenade->isKinematic = true;
  GameObject* hand = world.CreateObject("hand");
  grenade->gameObject()->SetParent(hand);
  Steps(10);
  EXPECT_NEAR(grenade->transform().position().y, 2, 1e-5);
  // Carried by its parent while kinematic.
  hand->transform().SetPosition(Vec3(1, 0, 0));
  Steps(1);
  EXPECT_NEAR(grenade->transform().position().x, 1, 1e-5);
  auto onPath = Physics::Raycast(Vec3(1, 2, -5), math::kForward);
  ASSERT_TRUE(onPath);
  EXPECT_EQ(onPath->rigidbody, grenade);
  // Thrown: detached, dynamic and given a velocity in the same frame.
  grenade->gameObject()->Detach();
  grenade->SetKinematic(false);
  grenade->SetVelocity(Vec3(0, 7, 10));
  Steps(25);  // half a second
  Vec3 p = grenade->transform().position();
  EXPECT_NEAR(p.z, 5, 0.05f);
  EXPECT_NEAR(p.y, 2 + 7 * 0.5f - 0.5f * 9.81f * 0.5f * 0.5f, 0.1f);
  // Back to kinematic: it stops where it is.
  grenade->SetKinematic(true);
  Vec3 held = grenade->transform().position();
  Steps(10);
  EXPECT_NEAR(math::Length(grenade->transform().position() - held), 0, 1e-5);
}

TEST_F(RigidbodyTest, AKinematicBodyMovedByItsTransformShovesDynamicOnes) {
  Floor();
  GameObject* paddle = Box("paddle", Vec3(0, 0.5f, -2), Vec3(2, 1, 0.2f));
  paddle->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* crate = Box("crate", Vec3(0, 0.5f, 0), Vec3(1));
  crate->AddComponent<Rigidbody>();
  Steps(20);  // the crate settles (and may fall asleep)
  for (int i = 0; i < 100; ++i) {
    paddle->transform().SetPosition(Vec3(0, 0.5f, -2 + 0.04f * float(i)));  // 2 m/s
    Steps(1);
  }
  // The paddle ended at z = 1.96; the crate stays ahead of it.
  EXPECT_GT(crate->transform().position().z, 1.96f + 0.1f + 0.45f);
}

TEST_F(RigidbodyTest, ReparentedCollidersJoinOrLeaveTheBodyAbove) {
  physics.SetGravity(Vec3(0));
  GameObject* cart = world.CreateObject("cart");
  auto* rb = cart->AddComponent<Rigidbody>();
  Box("hull", Vec3(0), Vec3(1), 0, math::kIdentity, cart);
  GameObject* crate = Box("crate", Vec3(3, 0, 0), Vec3(1));  // static for now
  Steps(1);
  crate->SetParent(cart);
  rb->SetVelocity(Vec3(0, 0, 5));
  Steps(25);  // half a second at 5 m/s
  auto hit = Physics::Raycast(Vec3(3, 5, 2.5f), -math::kUp, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, crate);
  EXPECT_EQ(hit->rigidbody, rb);
  crate->Detach();  // left behind, static again
  Steps(25);
  auto left = Physics::Raycast(Vec3(3, 5, crate->transform().position().z), -math::kUp, 10);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->rigidbody, nullptr);
  EXPECT_NEAR(cart->transform().position().z, 5, 0.05f);
}

TEST_F(RigidbodyTest, SleepingBodiesStayPutUntilWoken) {
  Rigidbody* rb = Ball("ball", Vec3(0, 5, 0));
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  Steps(10);
  EXPECT_NEAR(rb->transform().position().y, 5, 1e-5);
  rb->WakeUp();
  EXPECT_FALSE(rb->IsSleeping());
  Steps(10);
  EXPECT_LT(rb->transform().position().y, 4.9f);

  // A shot (a force at a point) or a blast wakes a sleeping body: it moves at once.
  for (int push = 0; push < 2; ++push) {
    Rigidbody* hit = Ball(push ? "blasted" : "shot", Vec3(10 + 5 * push, 5, 0));
    hit->useGravity = false;
    Steps(1);
    hit->Sleep();
    ASSERT_TRUE(hit->IsSleeping()) << push;
    if (push) hit->AddExplosionForce(500, Vec3(8, 5, 0), 10);
    else hit->AddForceAtPosition(Vec3(500, 0, 0), Vec3(9.5f, 5, 0));
    EXPECT_FALSE(hit->IsSleeping()) << push;
    Steps(5);
    EXPECT_GT(hit->transform().position().x, 10 + 5 * push + 0.01f) << push;
  }
}

TEST_F(RigidbodyTest, ChildCollidersFormOneCompoundThatRestsOnItsLowestPart) {
  Floor();
  GameObject* cart = world.CreateObject("cart");
  cart->transform().SetPosition(Vec3(0, 3, 0));
  cart->AddComponent<Rigidbody>()->mass = 10;
  Box("left", Vec3(-1, 3, 0), Vec3(0.5f), 0, math::kIdentity, cart);
  Box("right", Vec3(1, 2.5f, 0), Vec3(0.5f), 0, math::kIdentity, cart);
  Steps(150);
  // The body tips until the higher box touches too: both come to rest level, on their corners.
  auto left = cart->Find("left")->transform().position();
  auto right = cart->Find("right")->transform().position();
  EXPECT_NEAR(left.y, right.y, 0.02f);
  EXPECT_GT(left.y, 0.24f);
  EXPECT_LT(left.y, 0.36f);
  EXPECT_LT(cart->GetComponent<Rigidbody>()->velocity().y, 0.01f);
}

TEST_F(RigidbodyTest, RagdollBonesRestKinematicAndFallJoinedWhenMadeDynamic) {
  Floor();
  // A hip and a thigh hanging from it, both kinematic as if animated.
  GameObject* hip = Box("hip", Vec3(0, 3, 0), Vec3(0.4f, 0.2f, 0.2f));
  auto* hipBody = hip->AddComponent<Rigidbody>();
  hipBody->isKinematic = true;
  GameObject* thigh = Box("thigh", Vec3(0, 2.5f, 0), Vec3(0.15f, 0.6f, 0.15f), 0, math::kIdentity, hip);
  auto* thighBody = thigh->AddComponent<Rigidbody>();
  thighBody->isKinematic = true;
  auto* joint = thigh->AddComponent<CharacterJoint>();
  joint->connectedBody = hipBody;
  joint->anchor = Vec3(0, 0.4f, 0);
  joint->axis = Vec3(0, 1, 0);
  Steps(20);
  EXPECT_NEAR(thigh->transform().position().y, 2.5f, 1e-5);
  hipBody->SetKinematic(false);
  thighBody->SetKinematic(false);
  Steps(150);
  EXPECT_LT(hip->transform().position().y, 1);  // fell to the floor
  // The joint point still coincides on both bones.
  Vec3 onThigh = thigh->transform().TransformPoint(Vec3(0, 0.4f, 0));
  Vec3 onHip = hip->transform().TransformPoint(Vec3(0, -0.1f, 0));
  EXPECT_NEAR(math::Length(onThigh - onHip), 0, 0.05f);
}

TEST_F(RigidbodyTest, RenderingSeesBlendedPosesWhileGameCodeSeesTheLastStep) {
  physics.SetGravity(Vec3(0));
  Rigidbody* smooth = Ball("smooth", Vec3(0, 0, 0));
  smooth->interpolate = true;
  Rigidbody* plain = Ball("plain", Vec3(0, 0, 5));
  smooth->SetVelocity(Vec3(1, 0, 0));
  plain->SetVelocity(Vec3(1, 0, 0));
  // Frames of 0.015 s against steps of 0.02 s: after 0.045 s two steps have run (x = 0.04) and
  // the frame sits a quarter into the next, so the blend shows a quarter past the step before.
  for (int i = 0; i < 2; ++i) world.Step(0.015f);
  world.BeginFrame(0.015f);
  world.RunFrame();  // [the app would render here]
  EXPECT_NEAR(smooth->transform().position().x, 0.02f + 0.25f * 0.02f, 1e-4);
  EXPECT_NEAR(plain->transform().position().x, 0.04f, 1e-4);
  world.EndFrame();
  EXPECT_NEAR(smooth->transform().position().x, 0.04f, 1e-4);
  Steps(10);  // and the blend never feeds back into the simulation
  EXPECT_NEAR(smooth->transform().position().x, plain->transform().position().x, 1e-4);
}

TEST_F(RigidbodyTest, BodiesFollowTheirComponentsThroughCopiesDeactivationAndDestruction) {
  Floor();
  // A small car-like tree: body, hull, a trigger, a wheel and a jointed flap.
  GameObject* cart = world.CreateObject("cart");
  cart->transform().SetPosition(Vec3(0, 1, 0));
  cart->AddComponent<Rigidbody>()->mass = 50;
  Box("hull", Vec3(0, 1, 0), Vec3(1, 0.4f, 2), 0, math::kIdentity, cart);
  GameObject* zone = Box("zone", Vec3(0, 1.5f, 0), Vec3(1), 0, math::kIdentity, cart);
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  GameObject* wheel = world.CreateObject("wheel", cart);
  wheel->transform().SetLocalPosition(Vec3(0, -0.2f, 0.8f));
  wheel->AddComponent<WheelCollider>()->radius = 0.3f;
  GameObject* flap = Box("flap", Vec3(0, 1, -1.3f), Vec3(0.8f, 0.4f, 0.2f), 0, math::kIdentity, cart);
  flap->AddComponent<Rigidbody>()->mass = 2;
  flap->AddComponent<CharacterJoint>()->connectedBody = cart->GetComponent<Rigidbody>();
  Steps(5);

  GameObject* copy = world.Instantiate(*cart, Vec3(5, 1, 0), math::kIdentity);
  Steps(5);
  auto hit = Physics::Raycast(Vec3(5, 5, 0), -math::kUp, 10, layers::kAll, QueryTriggerInteraction::Ignore);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbodyObject, copy);
  EXPECT_EQ(copy->Find("flap")->GetComponent<CharacterJoint>()->connectedBody.Get(),
            copy->GetComponent<Rigidbody>());
  Vec3 wheelPos;
  Quat wheelRot;
  EXPECT_TRUE(copy->Find("wheel")->GetComponent<WheelCollider>()->GetWorldPose(wheelPos, wheelRot));
  EXPECT_NEAR(wheelPos.x, 5, 0.05f);

  // Deactivated, the copy is gone from queries; back on, it is there again.
  copy->SetActive(false);
  EXPECT_FALSE(Physics::Raycast(Vec3(5, 5, 0), -math::kUp, 3.5f));
  copy->SetActive(true);
  EXPECT_TRUE(Physics::Raycast(Vec3(5, 5, 0), -math::kUp, 3.5f));

  // Without its rigid body the hull stays where it is as a static collider.
  world.Destroy(copy->GetComponent<Rigidbody>());
  Steps(2);
  Vec3 held = copy->transform().position();
  Steps(20);
  EXPECT_NEAR(math::Length(copy->transform().position() - held), 0, 1e-5);
  auto still = Physics::Raycast(Vec3(5, 5, 0), -math::kUp, 10, layers::kAll, QueryTriggerInteraction::Ignore);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->rigidbody, nullptr);

  // Destroying whole trees mid-contact leaves a world that keeps stepping.
  world.Destroy(cart);
  world.Destroy(copy);
  Steps(5);
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), -math::kUp, 3.5f));
  EXPECT_TRUE(Physics::Raycast(Vec3(0, 5, 0), -math::kUp, 10));  // the floor
}

TEST(PhysicsDeterminism, TheSameSceneSteppedTwiceEndsInTheSamePoses) {
  auto run = [] {
    World world;
    Physics::Install(world);
    GameObject* floor = world.CreateObject("floor");
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->size = Vec3(20, 1, 20);
    std::vector<GameObject*> pile;
    for (int i = 0; i < 12; ++i) {
      GameObject* o = world.CreateObject("crate");
      o->transform().SetPositionAndRotation(Vec3(0.3f * (i % 3), 1 + i * 1.1f, 0.2f * (i % 2)),
                                            math::FromEuler(Vec3(0, 17.0f * i, 5)));
      o->AddComponent<BoxCollider>()->size = Vec3(1);
      o->AddComponent<Rigidbody>();
      pile.push_back(o);
    }
    for (int i = 0; i < 150; ++i) world.Step(0.02f);
    std::vector<float> poses;
    for (auto* o : pile) {
      Vec3 p = o->transform().position();
      Quat q = o->transform().rotation();
      poses.insert(poses.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return poses;
  };
  std::vector<float> first = run();
  EXPECT_EQ(first, run());
  float highest = 0;
  for (size_t i = 1; i < first.size(); i += 7) highest = std::max(highest, first[i]);
  EXPECT_LT(highest, 12.0f);  // the pile fell and settled
}

}  // namespace
}  // namespace rf
