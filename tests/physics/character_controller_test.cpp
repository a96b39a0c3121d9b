// The capsule mover in tiny scenes: walls, steps, slopes, grounding, and switching its
// collisions off.
#include <cmath>
#include <string>

#include "tests/physics/physics_scene.h"

namespace rf {
namespace {

using testing_support::PhysicsScene;

class CharacterControllerTest : public PhysicsScene {
 protected:
  CharacterController* Character(Vec3 at) {
    GameObject* o = world.CreateObject("character");
    o->transform().SetPosition(at);
    auto* cc = o->AddComponent<CharacterController>();
    cc->height = 2;
    cc->radius = 0.5f;
    cc->center = Vec3(0, 1, 0);
    cc->stepOffset = 0.3f;
    cc->slopeLimit = 45;
    cc->skinWidth = 0.05f;
    return cc;
  }
  /// Walks with a per-frame displacement plus the 50 m/s ground press the player uses.
  void Walk(CharacterController* cc, Vec3 perFrame, int frames) {
    for (int i = 0; i < frames; ++i) {
      cc->Move(perFrame + Vec3(0, -50 * 0.02f, 0));
      Steps(1);
    }
  }
};

TEST_F(CharacterControllerTest, SlidesAlongAWallItWalksInto) {
  Floor();
  Box("wall", Vec3(0, 2, 2.5f), Vec3(40, 4, 1));  // faces -Z at z = 2
  CharacterController* cc = Character(Vec3(0));
  Walk(cc, Vec3(0.1f, 0, 0.1f), 50);
  Vec3 p = cc->transform().position();
  EXPECT_NEAR(p.z, 2 - 0.5f - 0.05f, 0.06f);  // held off the wall by its radius and skin
  EXPECT_GT(p.x, 4.5f);                       // the sideways part of the walk carried on
  EXPECT_NEAR(p.y, 0.05f, 0.06f);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_TRUE(cc->collisionFlags() & kCollisionSides);
  EXPECT_NEAR(cc->velocity().x, 5, 0.3f);
  EXPECT_NEAR(cc->velocity().z, 0, 0.3f);
}

TEST_F(CharacterControllerTest, ClimbsStepsUpToItsStepOffsetOnly) {
  struct Case {
    float height;
    bool climbs;
    bool split;  // the player's way: one move for gravity, then one for walking
  };
  for (Case c : {Case{0.15f, true, false}, Case{0.28f, true, false}, Case{0.35f, false, false},
                 Case{0.6f, false, false}, Case{0.28f, true, true}, Case{0.35f, false, true}}) {
    World scene;
    Physics::Install(scene);
    GameObject* floor = scene.CreateObject("floor");
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->size = Vec3(40, 1, 40);
    GameObject* step = scene.CreateObject("step");
    step->transform().SetPosition(Vec3(0, c.height / 2, 6));
    step->AddComponent<BoxCollider>()->size = Vec3(10, c.height, 8);  // front face at z = 2
    GameObject* o = scene.CreateObject("character");
    auto* cc = o->AddComponent<CharacterController>();
    cc->center = Vec3(0, 1, 0);
    cc->stepOffset = 0.3f;
    cc->skinWidth = 0.05f;
    for (int i = 0; i < 60; ++i) {
      if (c.split) {
        cc->Move(Vec3(0, -1, 0));
        cc->Move(Vec3(0, 0, 0.1f));
      } else {
        cc->Move(Vec3(0, -1, 0.1f));
      }
      scene.Step(0.02f);
    }
    Vec3 p = o->transform().position();
    if (c.climbs) {
      EXPECT_GT(p.z, 5) << c.height;
      EXPECT_NEAR(p.y, c.height + 0.05f, 0.06f) << c.height;
    } else {
      EXPECT_LT(p.z, 1.6f) << c.height;
      EXPECT_NEAR(p.y, 0.05f, 0.06f) << c.height;
    }
    if (!c.split) {
      EXPECT_TRUE(cc->isGrounded()) << c.height;
    }
  }
}

TEST_F(CharacterControllerTest, StandsOnSlopesBelowItsLimitAndSlidesDownSteeperOnes) {
  struct Case {
    float degrees;
    bool slides;
  };
  for (Case c : {Case{20, false}, Case{40, false}, Case{55, true}, Case{70, true}}) {
    World scene;
    Physics::Install(scene);
    // A slab through the origin, tilted so the ground falls away toward +Z.
    Quat tilt = math::AngleAxis(c.degrees, math::kRight);
    Vec3 normal = tilt * math::kUp;
    GameObject* slope = scene.CreateObject("slope");
    slope->transform().SetPositionAndRotation(-normal * 0.5f, tilt);
    slope->AddComponent<BoxCollider>()->size = Vec3(20, 1, 60);
    GameObject* o = scene.CreateObject("character");
    o->transform().SetPosition(Vec3(0, 1, 0));
    auto* cc = o->AddComponent<CharacterController>();
    cc->center = Vec3(0, 1, 0);
    cc->slopeLimit = 45;
    for (int i = 0; i < 20; ++i) {  // land
      cc->Move(Vec3(0, -1, 0));
      scene.Step(0.02f);
    }
    Vec3 landed = o->transform().position();
    for (int i = 0; i < 30; ++i) {
      cc->Move(Vec3(0, -1, 0));
      scene.Step(0.02f);
    }
    Vec3 later = o->transform().position();
    float drift = later.z - landed.z;
    if (c.slides) {
      EXPECT_GT(drift, 0.5f) << c.degrees;
      EXPECT_FALSE(cc->isGrounded()) << c.degrees;
    } else {
      EXPECT_NEAR(drift, 0, 0.01f) << c.degrees;
      EXPECT_TRUE(cc->isGrounded()) << c.degrees;
    }
    EXPECT_NEAR(later.x, 0, 0.01f) << c.degrees;
  }
}

TEST_F(CharacterControllerTest, ReportsGroundAndVelocityFromTheLastMove) {
  Floor();
  CharacterController* cc = Character(Vec3(0, 3, 0));
  Steps(1);
  cc->Move(Vec3(0, -0.02f, 0));
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_NEAR(cc->velocity().y, -1, 1e-3);
  Walk(cc, Vec3(0), 10);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(cc->transform().position().y, 0.05f, 0.06f);
  cc->Move(Vec3(0, 0.5f, 0));  // a jump leaves the ground
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_NEAR(cc->velocity().y, 0.5f / 0.02f, 1e-2);
  // The player's ground check starts inside its own capsule and still finds the floor.
  Walk(cc, Vec3(0), 5);
  Vec3 from = cc->transform().position() + Vec3(0, 1, 0);
  auto ground = Physics::SphereCast(from, cc->radius, -math::kUp, 0.6f * cc->height);
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->gameObject->name, "floor");
}

TEST_F(CharacterControllerTest, CollisionsSwitchOffAndTheColliderDisables) {
  Floor();
  CharacterController* cc = Character(Vec3(0));
  // A ball rolled at the character (weightless, at chest height) stops at the capsule.
  Rigidbody* ball = Sphere("ball", Vec3(0, 1, -3), 0.2f)->AddComponent<Rigidbody>();
  ball->useGravity = false;
  ball->SetVelocity(Vec3(0, 0, 5));
  auto rayHitsCharacter = [&] {
    auto hit = Physics::Raycast(Vec3(0, 1.6f, -5), math::kForward, 10);
    return hit && hit->collider == cc;
  };
  EXPECT_TRUE(rayHitsCharacter());
  Steps(40);
  EXPECT_LT(ball->transform().position().z, -0.6f);
  cc->detectCollisions = false;
  ball->transform().SetPosition(Vec3(0, 1, -3));
  ball->SetVelocity(Vec3(0, 0, 5));
  Steps(40);
  EXPECT_GT(ball->transform().position().z, 0.6f);  // passed through the capsule
  EXPECT_FALSE(rayHitsCharacter());
  // Walking still collides with the world.
  Box("wall", Vec3(0, 2, 2.5f), Vec3(40, 4, 1));
  Walk(cc, Vec3(0, 0, 0.2f), 30);
  EXPECT_LT(cc->transform().position().z, 1.5f);
  cc->detectCollisions = true;
  Steps(1);
  EXPECT_TRUE(rayHitsCharacter());
  // A disabled controller neither moves nor blocks.
  cc->SetEnabled(false);
  Vec3 before = cc->transform().position();
  EXPECT_EQ(cc->Move(Vec3(-3, 0, -3)), kCollisionNone);
  EXPECT_EQ(cc->transform().position(), before);
  EXPECT_FALSE(rayHitsCharacter());
}

TEST_F(CharacterControllerTest, ATeleportedCharacterCarriesNoSpeedIntoACrateItLandsAgainst) {
  Floor();
  Rigidbody* crate = Box("crate", Vec3(0, 0.5f, 0), Vec3(1))->AddComponent<Rigidbody>();
  crate->mass = 20;
  CharacterController* cc = Character(Vec3(-12, 0, 0));
  Steps(30);  // the crate settles
  // Put down (game code, not a move) just touching the crate's side, 12 m from where it stood.
  cc->transform().SetPosition(Vec3(-0.99f, 0, 0));
  Steps(10);
  EXPECT_LT(glm::length(crate->velocity()), 0.5f);
  EXPECT_NEAR(crate->transform().position().x, 0, 0.05f);
}

TEST_F(CharacterControllerTest, StopsWithinASkinOfPeopleAndBallsItWalksInto) {
  // Head on and glancing, into another person (an upright capsule), one lying on the ground and
  // a ball: stopped short of them by at most the skin, and a glancing walk slides round.
  struct Case {
    const char* what;
    float offsetX;  // of the obstacle from the line of the walk
    float reach;    // from the obstacle's centre to the walker's axis where they touch head on
  };
  // The lying one (0.3 m thick, axis 0.3 m up) meets the walker's rounded bottom (0.505 m up).
  const float lying = std::sqrt(0.8f * 0.8f - 0.205f * 0.205f);
  for (Case c : {Case{"person", 0, 0.9f}, Case{"person", 0.6f, 0.9f}, Case{"lying", 0, lying}, Case{"ball", 0, 0.9f},
                 Case{"ball", 0.7f, 0.9f}}) {
    World scene;
    Physics::Install(scene);
    GameObject* floor = scene.CreateObject("floor");
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->size = Vec3(40, 1, 40);
    GameObject* obstacle = scene.CreateObject(c.what);
    const std::string what = c.what;
    if (what == "ball") {
      obstacle->transform().SetPosition(Vec3(c.offsetX, 1, 4));
      obstacle->AddComponent<SphereCollider>()->radius = 0.4f;
    } else {
      obstacle->transform().SetPosition(Vec3(c.offsetX, what == "lying" ? 0.3f : 1, 4));
      auto* capsule = obstacle->AddComponent<CapsuleCollider>();
      capsule->radius = what == "lying" ? 0.3f : 0.4f;
      capsule->height = 1.8f;
      capsule->direction = what == "lying" ? 0 : 1;
    }
    GameObject* walker = scene.CreateObject("walker");
    auto* cc = walker->AddComponent<CharacterController>();
    cc->height = 2, cc->radius = 0.5f, cc->center = Vec3(0, 1, 0), cc->stepOffset = 0.3f, cc->skinWidth = 0.05f;
    for (int i = 0; i < 90; ++i) {
      cc->Move(Vec3(0, -1, 0.07f));
      scene.Step(0.02f);
    }
    Vec3 p = walker->transform().position();
    const std::string label = what + " at " + std::to_string(c.offsetX);
    if (c.offsetX == 0) {
      EXPECT_GE(p.z, 4 - c.reach - 0.05f - 0.01f) << label;
      EXPECT_LE(p.z, 4 - c.reach + 2e-3f) << label;
      EXPECT_NEAR(p.x, 0, 1e-3f) << label;
      EXPECT_TRUE(cc->collisionFlags() & kCollisionSides) << label;
    } else {
      EXPECT_GT(p.z, 4.5f) << label << ": slid round it";
      EXPECT_GT(glm::length(Vec2(p.x, p.z) - Vec2(c.offsetX, 4)), c.reach - 0.01f) << label;
    }
    EXPECT_NEAR(p.y, 0.005f, 0.01f) << label;
  }
}

}  // namespace
}  // namespace rf
