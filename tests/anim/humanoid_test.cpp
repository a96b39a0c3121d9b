// The procedural humanoid with the game's controller files, the IK pass, and bad files.
#include "engine/anim/two_bone_ik.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/reflect.h"
#include "tests/anim/anim_fixture.h"

using animtest::AnimWorld;
using nlohmann::json;
namespace hum = rf::humanoid;

namespace {

// A failed load is recorded by EXPECT_TRUE but does not stop the caller, which then gets a null
// pointer, so a test that reads the controller itself has to assert it first. The path is
// relative, so the tests have to run from the folder that holds assets.
std::shared_ptr<const rf::AnimatorController> Shipped(const std::string& name) {
  std::string error;
  auto c = rf::AnimatorController::Load("assets/animation/" + name + ".controller.json", error);
  EXPECT_TRUE(c) << error;
  return c;
}

/// Turns the spine toward a point late in the frame, as the player's aiming pose does, and sets
/// IK goals in the IK pass, as its left hand on the weapon does.
class Reacher : public rf::Component {
 public:
  rf::IKGoal goal = rf::IKGoal::LeftHand;
  // Target and rotation are in world space: the test turns its root-relative targets into world
  // points before storing them here, and compares the bone's world position and rotation with
  // them.
  rf::Vec3 target{0};
  rf::Quat rotation{1, 0, 0, 0};
  float weight = 1;
  rf::Vec3 spineLookAt{0};
  void LateUpdate() override { gameObject()->Find("Spine")->transform().LookAt(spineLookAt); }
  // Writes the current fields on each call, so a change made between two steps takes effect at the
  // next one. It touches just the one goal: nothing here clears the weights of a limb it served
  // earlier, so the test does that itself.
  void OnAnimatorIK(int) override {
    auto* a = GetComponent<rf::Animator>();
    a->SetIKPosition(goal, target);
    a->SetIKPositionWeight(goal, weight);
    a->SetIKRotation(goal, rotation);
    a->SetIKRotationWeight(goal, weight);
  }
};

}  // namespace

TEST_F(AnimWorld, ShippedControllersLoadWithTheGameParameters) {
  struct Case {
    const char* name;
    std::vector<std::string> parameters;
  };
  const Case cases[] = {
      {"player",
       {"Forward", "Strafe", "IsRun", "WeaponMode", "ChangeWeapon", "IsAiming", "Reload", "IsJumping", "IsGrounded",
        "IsCrouch", "StandGrenade", "ThrowGrenade", "InVehicle", "Died"}},
      {"soldier", {"Forward", "Strafe", "Die"}},
      {"zombie", {"Walk", "Run", "Attack", "Death"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ctl = Shipped(c.name);
    ASSERT_TRUE(ctl);
    for (auto& p : c.parameters) EXPECT_GE(ctl->FindParameter(p), 0) << p;
  }
}

// One animator goes through the whole sequence and the recorder is not cleared between stages, so
// the counts add up: the second weapon change brings UnequipEvent to 2. Reordering or inserting a
// stage alters the numbers expected further down.
TEST_F(AnimWorld, PlayerControllerPacesWeaponChangeReloadJumpAndDeath) {
  auto* a = Spawn(Shipped("player"));
  Run(0.5f);
  // Gives the time of the first entry with this name, not the latest, so it fits an event's first
  // occurrence only. A missing event gives -1, which is why the weapon and reload counts are
  // asserted before their times are used.
  auto at = [&](const char* n) {
    for (auto& e : recorder->entries)
      if (e.name == n) return e.time;
    return -1.0;
  };

  // Weapon change: about 0.6 s, the weapon leaves the hand in the middle.
  double t0 = rf::Time().time;
  a->SetTrigger("ChangeWeapon");
  Run(1.0f);
  ASSERT_EQ(recorder->Count("StartChangingWeapon"), 1);
  ASSERT_EQ(recorder->Count("UnequipEvent"), 1);
  ASSERT_EQ(recorder->Count("FinishChangingWeapon"), 1);
  EXPECT_LT(at("StartChangingWeapon"), at("UnequipEvent"));
  EXPECT_NEAR(at("UnequipEvent") - t0, 0.3, 0.06);
  EXPECT_NEAR(at("FinishChangingWeapon") - t0, 0.6, 0.08);
  EXPECT_EQ(a->GetCurrentStateInfo(1).name, "Armed");

  // Put away: the change ends unarmed.
  a->SetTrigger("ChangeWeapon");
  // The mode is changed after the trigger but before the next step, so the animator sees both
  // together. Mode -1 makes the change end in Empty, where the first change ended in Armed.
  a->SetInteger("WeaponMode", -1);
  Run(1.0f);
  EXPECT_EQ(recorder->Count("UnequipEvent"), 2);
  EXPECT_EQ(a->GetCurrentStateInfo(1).name, "Empty");
  a->SetInteger("WeaponMode", 0);
  a->SetTrigger("ChangeWeapon");
  Run(1.0f);

  // Reload: about 1.5 s with its end mark near the end.
  t0 = rf::Time().time;
  a->SetTrigger("Reload");
  Run(2.0f);
  ASSERT_EQ(recorder->Count("FinishedReloading"), 1);
  EXPECT_NEAR(at("FinishedReloading") - t0, 1.35, 0.1);

  // Jump: leaving the ground starts it, touching down lands it.
  a->SetBool("IsGrounded", false);
  Run(0.5f);
  EXPECT_EQ(recorder->Count("StartJumping"), 1);
  EXPECT_EQ(recorder->Count("LandSound"), 0);
  a->SetBool("IsGrounded", true);
  Run(0.6f);
  EXPECT_EQ(recorder->Count("LandSound"), 1);
  EXPECT_EQ(recorder->Count("FinishedJumping"), 1);
  EXPECT_LT(at("LandSound"), at("FinishedJumping"));

  // Walking steps with alternate feet twice a second, however lightly the stick is pushed
  // (the character moves at full speed either way).
  for (float forward : {1.0f, 0.2f}) {
    // Half a second at zero brings the layer back to Idle, so both pushes start counting from the
    // same state. The recorder keeps its older entries, hence the difference below: 2 s at two
    // steps a second gives 4 for a push of 1 and for one of 0.2.
    a->SetFloat("Forward", 0);
    Run(0.5f);
    EXPECT_EQ(a->GetCurrentStateInfo().name, "Idle");
    int steps = recorder->Count("PlayFootstepSound");
    a->SetFloat("Forward", forward);
    Run(2.0f);
    EXPECT_EQ(a->GetCurrentStateInfo().name, "Move");
    EXPECT_EQ(recorder->Count("PlayFootstepSound") - steps, 4) << forward;
  }

  // Death takes over both layers, even in the middle of a reload blend.
  a->SetTrigger("Reload");
  // A single step of 1/64 s gets the reload under way, so Died arrives while that blend is still
  // running.
  world.Step(1.0f / 64);
  a->SetTrigger("Died");
  Run(0.5f);
  EXPECT_EQ(a->GetCurrentStateInfo(0).name, "Death");
  EXPECT_EQ(a->GetCurrentStateInfo(1).name, "Dead");
  a->SetTrigger("ChangeWeapon");
  Run(1.0f);
  EXPECT_EQ(a->GetCurrentStateInfo(1).name, "Dead") << "nothing leaves death";
  EXPECT_LT(bones[hum::Hips]->transform().position().y, 0.3f) << "the body lies on the ground";
}

TEST_F(AnimWorld, ZombieAttackLoopStrikesOncePerBlow) {
  auto* a = Spawn(Shipped("zombie"));
  a->SetBool("Walk", true);
  Run(1.0f);
  EXPECT_EQ(a->GetCurrentStateInfo().name, "Walk");
  a->SetBool("Attack", true);
  Run(3.75f);  // three 1.2 s loops after a 0.15 s blend
  EXPECT_EQ(a->GetCurrentStateInfo().name, "Attack");
  EXPECT_EQ(recorder->Count("OnAttack"), 3);
  a->SetTrigger("Death");
  // Two more seconds are longer than one 1.2 s loop, so an attack that kept playing under the
  // death would show up as a fourth blow.
  Run(2.0f);
  EXPECT_EQ(a->GetCurrentStateInfo().name, "Death");
  EXPECT_EQ(recorder->Count("OnAttack"), 3);
}

TEST_F(AnimWorld, LimbsReachTheirGoalsWithinOneCentimetreAfterTheSpineTurnsLate) {
  auto* a = Spawn(Shipped("player"));
  auto* reacher = root->AddComponent<Reacher>();
  Run(0.25f);
  struct Case {
    rf::IKGoal goal;
    int end;
    rf::Vec3 target;  // relative to the character's root
  };
  const Case cases[] = {
      {rf::IKGoal::LeftHand, hum::LeftHand, {-0.1f, 1.35f, 0.45f}},   // on a rifle's fore-grip
      {rf::IKGoal::LeftHand, hum::LeftHand, {-0.45f, 1.1f, -0.1f}},
      {rf::IKGoal::RightHand, hum::RightHand, {0.3f, 1.7f, 0.3f}},
      {rf::IKGoal::LeftFoot, hum::LeftFoot, {-0.1f, 0.3f, 0.3f}},     // a step up
      {rf::IKGoal::RightFoot, hum::RightFoot, {0.15f, 0.1f, -0.2f}},
  };
  // The root is moved and turned about Y so that root space and world space differ; at the origin
  // a mix-up of the two would go unnoticed. The look-at points are computed afterwards because
  // TransformPoint uses the root's current placement.
  root->transform().SetPositionAndRotation({3, 0, -2}, rf::math::FromEuler({0, 40, 0}));
  reacher->spineLookAt = root->transform().TransformPoint({0.5f, 1.0f, 5});
  a->SetLookAtPosition(root->transform().TransformPoint({-2, 2.5f, 3}));
  a->SetLookAtWeight(1, 0, 1);
  for (const Case& c : cases) {
    rf::Vec3 target = root->transform().TransformPoint(c.target);
    SCOPED_TRACE(hum::kBoneNames[size_t(c.end)]);
    reacher->goal = c.goal;
    reacher->target = target;
    reacher->rotation = rf::math::FromEuler({20, 40, 0});
    // One step has to be enough: the limb is expected at its goal in the very frame the goal is
    // set, with no easing over several frames.
    world.Step(1.0f / 64);
    EXPECT_LT(rf::math::Length(bones[size_t(c.end)]->transform().position() - target), 0.01f);
    EXPECT_LT(rf::math::Angle(bones[size_t(c.end)]->transform().rotation(), reacher->rotation), 0.5f);
    // The spine turned late in the frame stays turned, and the head looks at its point.
    const rf::Transform& spine = bones[hum::Spine]->transform();
    EXPECT_LT(rf::math::Angle(spine.forward(), reacher->spineLookAt - spine.position()), 0.5f);
    const rf::Transform& head = bones[hum::Head]->transform();
    EXPECT_LT(rf::math::Angle(head.forward(), a->GetLookAtPosition() - head.position()), 0.5f);
    // Reacher writes just its current goal, so the finished limb is released here; otherwise it
    // could still be pulled to its old target while the next case runs.
    a->SetIKPositionWeight(c.goal, 0);
    a->SetIKRotationWeight(c.goal, 0);
  }
  // Out of reach: the limb points straight at the goal.
  rf::Vec3 shoulder = bones[hum::LeftUpperArm]->transform().position();
  reacher->goal = rf::IKGoal::LeftHand;
  // The goal is about 2.29 away, the square root of 4 + 0.25 + 1, which is more than the arm can
  // span. The shoulder is measured before the step and used after it, which works because the root
  // and the spine's point stay as they were.
  reacher->target = shoulder + rf::Vec3(-2, 0.5f, 1);
  world.Step(1.0f / 64);
  rf::Vec3 hand = bones[hum::LeftHand]->transform().position();
  EXPECT_LT(rf::math::Angle(hand - shoulder, reacher->target - shoulder), 1.0f);
}

TEST_F(AnimWorld, BentOrStraightChainsSolveWithTheBendHint) {
  struct Case {
    rf::Vec3 midOffset;  // from the root joint, the end hangs a further 0.4 below the middle
    rf::Vec3 target;
    bool straight;
  };
  // The targets are within reach, so the 0.01 tolerance can be met. The straight chain is 0.4 +
  // 0.4 = 0.8 long and its first target lies 0.58 away; the bent one has an upper part of 0.39,
  // the length of (0, -0.3, 0.25), so 0.79 in all against a target 0.7 away.
  const Case cases[] = {
      {{0, -0.4f, 0}, {0, -0.5f, 0.3f}, true},  // a straight chain bends by the hint
      {{0, -0.4f, 0}, {0.3f, -0.3f, 0.1f}, true},
      {{0, -0.3f, 0.25f}, {0, -0.7f, 0}, false},  // an already bent one keeps its plane
      {{0, -0.3f, 0.25f}, {0.2f, 0.1f, 0.3f}, false},
  };
  for (const Case& c : cases) {
    world.Clear();
    auto* rootJoint = world.CreateObject("Root");
    auto* mid = world.CreateObject("Mid", rootJoint);
    auto* end = world.CreateObject("End", mid);
    // Away from the origin, a solver that took local offsets for world points would miss.
    rootJoint->transform().SetPosition({1, 2, 3});
    mid->transform().SetLocalPosition(c.midOffset);
    end->transform().SetLocalPosition({0, -0.4f, 0});
    rf::Vec3 target = rf::Vec3(1, 2, 3) + c.target;
    // Weight 1 and a bend direction of +Z. A straight chain has no bending plane of its own,
    // because its two parts are parallel, so there the hint has to choose one; that is why the
    // middle joint's side is checked for those cases.
    rf::SolveTwoBoneIK(rootJoint->transform(), mid->transform(), end->transform(), target, 1, {0, 0, 1});
    EXPECT_LT(rf::math::Length(end->transform().position() - target), 0.01f);
    if (c.straight) {
      EXPECT_GT(mid->transform().position().z - 3, 0.01f) << "the middle joint bends toward the hint";
    }
  }
}

TEST_F(AnimWorld, HumanoidStandsOnItsFeetAndVariantsDiffer) {
  auto player = hum::Create(world, hum::Desc::Player(), "Player");
  auto zombie = hum::Create(world, hum::Desc::Zombie(), "Zombie");
  for (auto* b : player.bones) ASSERT_TRUE(b);
  EXPECT_EQ(player.weaponSocket->parent(), player.bones[hum::RightHand]);
  EXPECT_NEAR(player.bones[hum::LeftFoot]->transform().position().y, 0.05f, 0.01f);
  EXPECT_GT(player.bones[hum::Head]->transform().position().y, 1.5f);
  auto parts = hum::VisualParts(hum::Desc::Zombie());
  EXPECT_GE(parts.size(), size_t(hum::kBoneCount));
  EXPECT_NE(parts.front().color, hum::VisualParts(hum::Desc::Player()).front().color);
  // Each distance is taken inside one body, so it does not matter where the two stand. The
  // zombie's arm has to be the longer one.
  EXPECT_GT(rf::math::Length(zombie.bones[hum::LeftHand]->transform().position() -
                             zombie.bones[hum::LeftUpperArm]->transform().position()),
            rf::math::Length(player.bones[hum::LeftHand]->transform().position() -
                             player.bones[hum::LeftUpperArm]->transform().position()));
}

TEST_F(AnimWorld, BadControllerFilesNameTheFileAndThePlace) {
  // A controller with one bool "P", one clip "a" and the given layer.
  auto withLayer = [](const std::string& layer) {
    // The wrapper is valid by itself, so an error comes from the layer under test. That layer and
    // its first state or transition have index 0, which gives paths such as
    // /layers/0/states/0/clip.
    return R"({"rig": "humanoid", "parameters": [{"name": "P", "type": "bool"}],
               "clips": [{"rig": "humanoid", "clips": [{"name": "a", "pose": "idle"}]}], "layers": [)" +
           layer + "]}";
  };
  struct Case {
    std::string doc;
    std::string expected;
  };
  const Case cases[] = {
      {"[]", "test.controller.json: /: expected an object"},
      {R"({"rig": "tentacle"})", "/rig: unknown rig 'tentacle'"},
      {withLayer(R"({"name": "L", "states": [{"name": "S", "clip": "nope"}]})"),
       "/layers/0/states/0/clip: unknown clip 'nope'"},
      {withLayer(R"({"name": "L", "states": [{"name": "S", "clip": "a"}],
                     "transitions": [{"from": "S", "to": "S", "conditions": [{"param": "Q", "mode": "if"}]}]})"),
       "/layers/0/transitions/0/conditions/0/param: unknown parameter 'Q'"},
      {withLayer(R"({"name": "L", "states": [{"name": "S", "clip": "a"}],
                     "transitions": [{"from": "S", "to": "S", "conditions": [{"param": "P", "mode": "greater"}]}]})"),
       "/layers/0/transitions/0/conditions/0/param: parameter 'P' has the wrong type here"},
      {withLayer(R"({"name": "L", "states": [{"name": "S", "clip": "a"}], "transitions": [{"from": "S", "to": "S"}]})"),
       "/layers/0/transitions/0: a transition needs conditions or an exit time"},
      {withLayer(R"({"name": "L", "mask": ["Tail"], "states": [{"name": "S"}]})"),
       "/layers/0/mask/0: the humanoid rig has no bone 'Tail'"},
      {R"({"rig": "humanoid", "clips": [{"rig": "humanoid", "clips": [{"name": "a", "pose": "moonwalk"}]}]})",
       "/clips/0/clips/0/pose: the humanoid rig has no pose function 'moonwalk'"},
      {R"({"rig": "humanoid", "clips": [{"rig": "humanoid", "clips": [{"name": "a", "length": -1}]}]})",
       "/clips/0/clips/0/length: value"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(rf::AnimatorController::Parse(json::parse(c.doc), "test.controller.json", error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // rfind with start 0 can match at the beginning only, so a result of 0 means that the message
    // starts with the file name.
    EXPECT_EQ(error.rfind("test.controller.json", 0), 0u) << error;
  }
  std::string error;
  EXPECT_FALSE(rf::AnimatorController::Load("assets/animation/missing.controller.json", error));
  EXPECT_NE(error.find("missing.controller.json"), std::string::npos) << error;
}

TEST_F(AnimWorld, HumanoidAndAnimatorFieldsLoadFromSceneData) {
  // The object stays under construction while its fields are edited, so the variant and the shapes
  // flag are already set when FinishConstruction runs, after which the bones are looked up.
  auto* o = world.CreateObjectUnderConstruction("Soldier");
  auto* body = o->AddComponent<rf::HumanoidBody>();
  auto* a = o->AddComponent<rf::Animator>();
  std::vector<std::string> errors;
  ASSERT_TRUE(rf::EditFields(*body, json::parse(R"({"variant": "Zombie", "shapes": false})"), &errors));
  ASSERT_TRUE(rf::EditFields(*a, json::parse(R"({"controller": "assets/animation/soldier.controller.json",
                                                   "applyRootMotion": true, "updateMode": "UnscaledTime",
                                                   "parameters": [{"name": "Forward", "value": 1}]})"),
                             &errors))
      << (errors.empty() ? "" : errors.front());
  world.FinishConstruction(o);
  ASSERT_TRUE(o->Find("LeftHand"));
  EXPECT_FALSE(o->Find("LeftHand")->GetComponentInChildren<rf::MeshRenderer>()) << "no shapes asked for";
  // At scale 0 the scaled clock stands still, so the progress checked below has to come from the
  // unscaled update mode.
  world.time().timeScale = 0;
  Run(0.5f);
  EXPECT_EQ(a->GetCurrentStateInfo().name, "Locomotion");
  EXPECT_FLOAT_EQ(a->GetFloat("Forward"), 1);
  EXPECT_GT(a->GetCurrentStateInfo().normalizedTime, 0.5f) << "unscaled time plays on while the game is paused";
  // More than 1.5 in half a second means more than 3 a second. Nothing in this test moves the
  // object itself, so the distance comes from applyRootMotion.
  EXPECT_GT(o->transform().position().z, 1.5f) << "the run carries it forward";
  // A copy keeps its bones instead of growing a second skeleton.
  rf::GameObject* copy = world.Instantiate(*o);
  EXPECT_EQ(copy->children().size(), o->children().size());
}

TEST_F(AnimWorld, RagdollFollowsTheAnimationUntilItFallsInOnePiece) {
  rf::Physics::Install(world);
  auto* floor = world.CreateObject("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<rf::BoxCollider>()->size = {40, 1, 40};
  auto* a = Spawn(Shipped("soldier"));
  // The soldier's own capsule mover walks with it, on a layer its bones ignore.
  root->SetLayer(12);
  auto* mover = root->AddComponent<rf::CharacterController>();
  mover->center = {0, 0.9f, 0};
  // The capsule surrounds the bones' bodies, so if this pair of layers were not ignored the mover
  // would collide with its own skeleton.
  rf::Physics::IgnoreLayerCollision(12, 13);
  hum::AddRagdoll({root, bones, nullptr}, hum::Desc::Player(), 70, 13);
  a->SetFloat("Forward", 1);
  // Fifty moves of 0.02 make 1.0 along Z, the distance checked below; the small downward part
  // keeps the mover on the floor.
  for (int i = 0; i < 50; ++i) {
    mover->Move({0, -0.01f, 0.02f});
    world.Step(0.02f);
  }
  EXPECT_NEAR(root->transform().position().z, 1.0f, 0.01f) << "the mover is not held back by its own bones";
  // Kinematic bodies go where the animation puts the bones.
  rf::Pose running;
  // The bone is compared with the clip sampled directly at the phase the state has now, which
  // shows whether physics has disturbed the pose. The comparison relies on Forward at 1 playing
  // the run clip unmixed.
  const float phase = a->GetCurrentStateInfo().normalizedTime;
  a->controller->FindClip("run")->Sample(phase, running);
  EXPECT_LT(rf::math::Angle(bones[hum::LeftThigh]->transform().localRotation(), running[hum::LeftThigh].rotation), 2.0f);

  // Death: the controller lets go and the bodies take over.
  a->SetEnabled(false);
  for (auto* rb : root->GetComponentsInChildren<rf::Rigidbody>()) rb->SetKinematic(false);
  Run(3.0f, 0.02f);
  EXPECT_LT(bones[hum::Hips]->transform().position().y, 0.45f);
  EXPECT_LT(bones[hum::Head]->transform().position().y, 0.6f);
  EXPECT_GT(bones[hum::Head]->transform().position().y, 0.0f) << "lies on the floor, not under it";
  // Joined limbs stay joined.
  const std::pair<int, int> joints[] = {{hum::LeftShin, hum::LeftThigh}, {hum::RightForearm, hum::RightUpperArm},
                                        {hum::LeftThigh, hum::Hips}, {hum::Head, hum::Spine}};
  for (auto [child, parent] : joints) {
    float now = rf::math::Length(bones[size_t(child)]->transform().position() - bones[size_t(parent)]->transform().position());
    // A bone's local position is its offset from its parent, so its length is the joint's rest
    // length. The head is paired with the spine, with the neck and chest in between, so their
    // offsets are added. That sum is the length of the straightened chain; a bend in it shortens
    // the measured distance, and this has to fit into the 0.08 tolerance.
    float rest = rf::math::Length(bones[size_t(child)]->transform().localPosition());
    if (child == hum::Head) rest += rf::math::Length(bones[hum::Neck]->transform().localPosition()) +
                                    rf::math::Length(bones[hum::Chest]->transform().localPosition());
    EXPECT_NEAR(now, rest, 0.08f) << hum::kBoneNames[size_t(child)];
  }
}
