// Contacts reach components after the physics steps: trigger enter and exit, collision enter,
// and the layer collision matrix deciding what meets at all.
#include <string>
#include <vector>

#include "tests/physics/physics_scene.h"

namespace rf {
namespace {

using testing_support::PhysicsScene;

struct ContactLog : Component {
  std::vector<std::string> seen;
  Collision lastCollision;
  void OnTriggerEnter(Collider& other) override { seen.push_back("enter " + other.gameObject()->name); }
  void OnTriggerExit(Collider& other) override { seen.push_back("exit " + other.gameObject()->name); }
  void OnCollisionEnter(const Collision& c) override {
    seen.push_back("hit " + c.gameObject->name);
    lastCollision = c;
  }
};

class ContactsTest : public PhysicsScene {
 protected:
  void TearDown() override {
    for (int a = 0; a < layers::kCount; ++a)
      for (int b = 0; b < layers::kCount; ++b) Physics::IgnoreLayerCollision(a, b, false);
  }
  GameObject* Zone(Vec3 at) {
    GameObject* zone = Box("zone", at, Vec3(2));
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    return zone;
  }
};

TEST_F(ContactsTest, EachKindOfMoverEntersAndLeavesATriggerOnce) {
  // A kinematic body carried by its transform, a character controller walking, and a dynamic
  // ball rolling at constant speed, each crossing its own trigger along +Z.
  for (int kind = 0; kind < 3; ++kind) {
    World scene;
    PhysicsSystem& ps = Physics::Install(scene);
    ps.SetGravity(Vec3(0));
    GameObject* zone = scene.CreateObject("zone");
    zone->transform().SetPosition(Vec3(0, 0, 5));
    zone->AddComponent<BoxCollider>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* mover = scene.CreateObject("mover");
    auto* moverLog = mover->AddComponent<ContactLog>();
    CharacterController* cc = nullptr;
    if (kind == 0) {
      mover->AddComponent<SphereCollider>()->radius = 0.3f;
      mover->AddComponent<Rigidbody>()->isKinematic = true;
    } else if (kind == 1) {
      cc = mover->AddComponent<CharacterController>();
      cc->height = 1;
      cc->radius = 0.3f;
    } else {
      mover->AddComponent<SphereCollider>()->radius = 0.3f;
      mover->AddComponent<Rigidbody>()->SetVelocity(Vec3(0, 0, 5));
    }
    for (int frame = 0; frame < 100; ++frame) {
      if (kind == 0) mover->transform().SetPosition(Vec3(0, 0, frame * 0.1f));
      if (kind == 1) cc->Move(Vec3(0, 0, 0.1f));
      scene.Step(0.02f);
    }
    EXPECT_GT(mover->transform().position().z, 9) << kind;
    EXPECT_EQ(zoneLog->seen, (std::vector<std::string>{"enter mover", "exit mover"})) << kind;
    EXPECT_EQ(moverLog->seen, (std::vector<std::string>{"enter zone", "exit zone"})) << kind;
  }
}

TEST_F(ContactsTest, TriggerSwitchedOffLeavesSilentlyAndSwitchedOnEntersAgain) {
  physics.SetGravity(Vec3(0));
  GameObject* pickup = Zone(Vec3(0));
  auto* log = pickup->AddComponent<ContactLog>();
  GameObject* player = world.CreateObject("player");
  auto* cc = player->AddComponent<CharacterController>();
  cc->height = 1.8f;
  cc->radius = 0.3f;
  Steps(2);
  ASSERT_EQ(log->seen, std::vector<std::string>{"enter player"});
  pickup->GetComponent<BoxCollider>()->SetEnabled(false);
  Steps(2);
  EXPECT_EQ(log->seen.size(), 1u);
  pickup->GetComponent<BoxCollider>()->SetEnabled(true);
  Steps(2);
  EXPECT_EQ(log->seen, (std::vector<std::string>{"enter player", "enter player"}));
}

TEST_F(ContactsTest, CollisionEnterReachesBothSidesOnceWithTheOtherSide) {
  GameObject* floor = Floor();
  auto* floorLog = floor->AddComponent<ContactLog>();
  // The crate's collider sits on a child; the body's own object hears the collision too.
  GameObject* crate = world.CreateObject("crate");
  crate->transform().SetPosition(Vec3(0, 2, 0));
  auto* rb = crate->AddComponent<Rigidbody>();
  rb->mass = 3;
  auto* crateLog = crate->AddComponent<ContactLog>();
  GameObject* shell = Box("shell", Vec3(0, 2, 0), Vec3(1), 0, math::kIdentity, crate);
  auto* shellLog = shell->AddComponent<ContactLog>();
  Steps(100);  // falls about 1.5 m and comes to rest
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
  EXPECT_EQ(floorLog->seen, std::vector<std::string>{"hit shell"});
  EXPECT_EQ(floorLog->lastCollision.rigidbody, rb);
  EXPECT_EQ(floorLog->lastCollision.collider, shell->GetComponent<BoxCollider>());
  EXPECT_LT(floorLog->lastCollision.relativeVelocity.y, -3);  // the crate came down at ~5 m/s
  ASSERT_FALSE(floorLog->lastCollision.contacts.empty());
  EXPECT_NEAR(floorLog->lastCollision.contacts[0].normal.y, -1, 1e-3);  // from the crate down
  EXPECT_EQ(crateLog->seen, std::vector<std::string>{"hit floor"});
  EXPECT_EQ(shellLog->seen, std::vector<std::string>{"hit floor"});
  EXPECT_EQ(crateLog->lastCollision.rigidbody, nullptr);

  // A body driven into a character mover (a car into a soldier) collides with it.
  GameObject* guard = world.CreateObject("guard");
  guard->transform().SetPosition(Vec3(5, 0, 0));
  auto* cc = guard->AddComponent<CharacterController>();
  cc->center = Vec3(0, 1, 0);
  auto* guardLog = guard->AddComponent<ContactLog>();
  GameObject* ball = Sphere("ball", Vec3(5, 1, -4), 0.3f);
  auto* ballLog = ball->AddComponent<ContactLog>();
  ball->AddComponent<Rigidbody>()->SetVelocity(Vec3(0, 0, 8));
  Steps(40);
  EXPECT_EQ(ballLog->seen, (std::vector<std::string>{"hit floor", "hit guard"}));
  EXPECT_EQ(guardLog->seen, std::vector<std::string>{"hit ball"});
  EXPECT_LT(ball->transform().position().z, -0.5f);  // it bounced off the capsule
}

TEST_F(ContactsTest, AYardOfCratesHearsEachLandingOnceWhileTheyRest) {
  // Enough resting pairs that the table of touching pairs has to grow several times over.
  GameObject* floor = Floor();
  auto* floorLog = floor->AddComponent<ContactLog>();
  std::vector<ContactLog*> crates;
  for (int i = 0; i < 80; ++i) {
    GameObject* crate = Box("crate", Vec3(float(i % 10) * 2 - 9, 1, float(i / 10) * 2 - 7), Vec3(1));
    crate->AddComponent<Rigidbody>();
    crates.push_back(crate->AddComponent<ContactLog>());
  }
  Steps(100);
  EXPECT_EQ(floorLog->seen, std::vector<std::string>(80, "hit crate"));
  for (ContactLog* log : crates) EXPECT_EQ(log->seen, std::vector<std::string>{"hit floor"});
}

TEST_F(ContactsTest, LayerMatrixLetsIgnoredLayersPassThroughEachOther) {
  struct Case {
    bool ignore;
    float restingY;  // the ball's height after two seconds
  };
  for (Case c : {Case{false, 0.25f}, Case{true, -10.0f}}) {
    World scene;
    Physics::Install(scene);
    Physics::IgnoreLayerCollision(8, 9, c.ignore);
    GameObject* floor = scene.CreateObject("floor");
    floor->SetLayer(9);
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->size = Vec3(10, 1, 10);
    GameObject* ball = scene.CreateObject("ball");
    ball->SetLayer(8);
    ball->transform().SetPosition(Vec3(0, 1, 0));
    ball->AddComponent<SphereCollider>()->radius = 0.25f;
    ball->AddComponent<Rigidbody>();
    for (int i = 0; i < 100; ++i) scene.Step(0.02f);
    if (c.ignore)
      EXPECT_LT(ball->transform().position().y, c.restingY);
    else
      EXPECT_NEAR(ball->transform().position().y, c.restingY, 0.02f);
    EXPECT_EQ(Physics::GetIgnoreLayerCollision(9, 8), c.ignore);
    // Queries are not bound by the matrix.
    EXPECT_TRUE(Physics::Raycast(Vec3(0, 5, 0), -math::kUp, 10, layers::Bit(9)));
  }
}

}  // namespace
}  // namespace rf
