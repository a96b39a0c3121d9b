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

}  // namespace
}  // namespace rf
