// The animator's state machines: parameters and triggers, transitions, clip events, layers,
// root motion, and controller files.
#include <cmath>

#include "tests/anim/anim_fixture.h"

using animtest::AnimWorld;
using animtest::Controller;

namespace {

// Each clip lasts 1 s, so in the tests below a state's normalized time equals the seconds it has
// played. Only "once" does not loop.
const char* kTwoClips = R"({"name": "a", "pose": "idle", "length": 1.0, "loop": true},
                           {"name": "once", "pose": "jump", "length": 1.0, "loop": false},
                           {"name": "b", "pose": "walk", "length": 1.0, "loop": true})";

// A base layer of two states, A (clip `clipA`) and B, with `transitions`; `more` adds layers.
std::shared_ptr<const rf::AnimatorController> TwoStates(const std::string& params, const std::string& transitions,
                                                        const std::string& clipA = "a", const std::string& more = "") {
  // The pieces are pasted into JSON text as they are, so `more` has to begin with a comma when it
  // adds a layer, and `transitions` holds complete objects without the surrounding brackets.
  return Controller(params, kTwoClips,
                    R"({"name": "Base", "states": [{"name": "A", "clip": ")" + clipA +
                        R"("}, {"name": "B", "clip": "b"}], "transitions": [)" + transitions + "]}" + more);
}

}  // namespace

// The transition needs both Go and Open, so Open acts as a gate that can hold a set trigger back
// for as long as the test wants.
TEST_F(AnimWorld, TriggerStaysSetUntilATransitionTakesIt) {
  auto* a = Spawn(TwoStates(R"({"name": "Go", "type": "trigger"}, {"name": "Open", "type": "bool"})",
                            R"({"from": "A", "to": "B", "duration": 0,
                                "conditions": [{"param": "Go", "mode": "if"}, {"param": "Open", "mode": "if"}]})"));
  a->SetTrigger("Go");
  Run(0.5f);
  // The gate is shut: the trigger waits.
  EXPECT_EQ(a->GetCurrentStateInfo().name, "A");
  // GetBool on a trigger tells whether it is still waiting to be taken.
  EXPECT_TRUE(a->GetBool("Go"));
  a->SetBool("Open", true);
  world.Step(1.0f / 64);
  EXPECT_EQ(a->GetCurrentStateInfo().name, "B");
  EXPECT_FALSE(a->GetBool("Go")) << "taking the transition consumes the trigger";

  // ResetTrigger withdraws a trigger that nothing took.
  a->Play("A");
  // The gate is shut again before the trigger is set, so the next step cannot take it. Only then
  // does the reset have something to withdraw, and opening the gate afterwards proves that it is
  // gone.
  a->SetBool("Open", false);
  a->SetTrigger("Go");
  world.Step(1.0f / 64);
  a->ResetTrigger("Go");
  a->SetBool("Open", true);
  Run(0.25f);
  EXPECT_EQ(a->GetCurrentStateInfo().name, "A");
}

// Both layers test the same trigger in one step. If the base layer cleared it on taking its own
// transition, Upper would find nothing and stay in Rest, so clearing has to wait until each layer
// has had its turn.
TEST_F(AnimWorld, OneTriggerIsTakenByEveryLayerThatTestsItInTheSameFrame) {
  auto* a = Spawn(TwoStates(R"({"name": "Go", "type": "trigger"})",
                            R"({"from": "A", "to": "B", "duration": 0, "conditions": [{"param": "Go", "mode": "if"}]})", "a",
                            R"(, {"name": "Upper", "mask": ["Chest"],
                                  "states": [{"name": "Rest"}, {"name": "Hit", "clip": "a"}],
                                  "transitions": [{"from": "*", "to": "Hit", "duration": 0,
                                                   "conditions": [{"param": "Go", "mode": "if"}]}]})"));
  a->SetTrigger("Go");
  world.Step(1.0f / 64);
  EXPECT_EQ(a->GetCurrentStateInfo(0).name, "B");
  EXPECT_EQ(a->GetCurrentStateInfo(1).name, "Hit");
  EXPECT_FALSE(a->GetBool("Go"));
}

TEST_F(AnimWorld, ConditionsDecideTransitions) {
  struct Case {
    const char* type;
    const char* mode;
    float threshold;
    float value;
    bool taken;
  };
  // The equal pair 0.5 and 0.5 shows that "greater" is strict, and the -1 rows show that negative
  // integers compare correctly. Every value is held as a float here and converted to the
  // parameter's type below.
  const Case cases[] = {
      {"float", "greater", 0.5f, 0.6f, true},  {"float", "greater", 0.5f, 0.5f, false},
      {"float", "less", 0.1f, 0.0f, true},     {"float", "less", 0.1f, 0.2f, false},
      {"int", "equals", 2, 2, true},           {"int", "equals", 2, 3, false},
      {"int", "notEqual", -1, 0, true},        {"int", "notEqual", -1, -1, false},
      {"int", "greater", 0, 1, true},          {"bool", "if", 0, 1, true},
      {"bool", "if", 0, 0, false},             {"bool", "ifNot", 0, 0, true},
      {"bool", "ifNot", 0, 1, false},          {"bool", "equals", 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.mode + " " + std::to_string(c.threshold) + " with " + std::to_string(c.value));
    world.Clear();
    // The blend of 0.25 s keeps a taken transition visible after one step; with a duration of 0 it
    // would already be over when IsInTransition is read. The 0.5 s run that follows is long enough
    // to finish it.
    auto* a = Spawn(TwoStates(std::string(R"({"name": "P", "type": ")") + c.type + R"("})",
                              std::string(R"({"from": "A", "to": "B", "duration": 0.25, "conditions": [{"param": "P", "mode": ")") +
                                  c.mode + R"(", "value": )" + std::to_string(c.threshold) + "}]}"));
    if (std::string(c.type) == "float") a->SetFloat("P", c.value);
    if (std::string(c.type) == "int") a->SetInteger("P", int(c.value));
    if (std::string(c.type) == "bool") a->SetBool("P", c.value != 0);
    world.Step(1.0f / 64);
    EXPECT_EQ(a->IsInTransition(), c.taken);
    Run(0.5f);
    EXPECT_EQ(a->GetCurrentStateInfo().name, c.taken ? "B" : "A");
    EXPECT_FALSE(a->IsInTransition());
  }
}

// Run steps by 1/64 s, and the times used here are whole numbers of steps. The checks fall after
// steps 46, 50, 55 and 59. The exit point, 0.75 s, is step 48 and the blend of 0.125 s, or 8
// steps, ends at step 56, so the third check is one step before the end and the last is three
// after it.
TEST_F(AnimWorld, ExitTimeAndBlendDurationPaceATransition) {
  // A plays once for 1 s and leaves at 0.75 of it with a 0.125 s blend.
  auto* a = Spawn(TwoStates("", R"({"from": "A", "to": "B", "duration": 0.125, "exitTime": 0.75})", "once"));
  Run(0.71875f);
  EXPECT_EQ(a->GetCurrentStateInfo().name, "A");
  EXPECT_FALSE(a->IsInTransition());
  Run(0.0625f);  // crosses 0.75
  ASSERT_TRUE(a->IsInTransition());
  EXPECT_EQ(a->GetNextStateInfo()->name, "B");
  Run(0.078125f);
  EXPECT_TRUE(a->IsInTransition()) << "the blend lasts its duration";
  Run(0.0625f);
  EXPECT_FALSE(a->IsInTransition());
  EXPECT_EQ(a->GetCurrentStateInfo().name, "B");
  // B starts with the blend at step 48 and is read at step 59: 11/64 is 0.171875. The tolerance is
  // a little over one step.
  EXPECT_NEAR(a->GetCurrentStateInfo().normalizedTime, 0.171875f, 0.02f) << "B has played since the blend began";
}

TEST_F(AnimWorld, LoopingStateLeavesOnlyWhenALoopPassesTheExitTime) {
  auto* a = Spawn(TwoStates(R"({"name": "Go", "type": "bool"})",
                            R"({"from": "A", "to": "B", "duration": 0, "exitTime": 0.5,
                                "conditions": [{"param": "Go", "mode": "if"}]})"));
  Run(0.625f);  // past 0.5 of the first loop with the flag still down
  a->SetBool("Go", true);
  Run(0.75f);
  EXPECT_EQ(a->GetCurrentStateInfo().name, "A") << "waits for the next loop's 0.5";
  Run(0.25f);
  EXPECT_EQ(a->GetCurrentStateInfo().name, "B");
}

TEST_F(AnimWorld, EventsFireOncePerPassInOrderWhateverTheFrameLength) {
  world.time().maximumDeltaTime = 10;  // let a frame be as long as the case wants
  // The events are listed out of time order on purpose, so the expected order can only come from
  // their times.
  const char* loop = R"({"name": "a", "pose": "idle", "length": 1.0, "loop": true,
                          "events": [{"t": 0.75, "fn": "C"}, {"t": 0.0, "fn": "A"}, {"t": 0.25, "fn": "B"}]})";
  struct Case {
    const char* label;
    std::vector<float> frames;
    std::vector<std::string> expected;
  };
  // Expected names follow from the total time. A single frame of 2.625 s passes A at 0, 1 and 2, B
  // at 0.25, 1.25 and 2.25, and C at 0.75 and 1.75, but not C at 2.75. The landing case stops
  // exactly at 0.25, 0.75, 1.0 and 1.25, where an event must fire neither twice nor never. In the
  // zero-frame case, A must fire once although time stands still for two frames.
  const Case cases[] = {
      {"short frames", std::vector<float>(15, 0.125f), {"A", "B", "C", "A", "B", "C"}},
      {"half-loop frames", {0.5f, 0.5f, 0.5f}, {"A", "B", "C", "A", "B"}},
      {"one frame over two loops", {2.625f}, {"A", "B", "C", "A", "B", "C", "A", "B"}},
      {"frames landing on event times", {0.25f, 0.5f, 0.25f, 0.25f}, {"A", "B", "C", "A", "B"}},
      {"a zero frame first", {0.0f, 0.0f, 0.375f}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    world.Clear();
    Spawn(Controller("", loop, R"({"name": "Base", "states": [{"name": "S", "clip": "a"}]})"));
    for (float dt : c.frames) world.Step(dt);
    EXPECT_EQ(recorder->Names(), c.expected);
  }
}

// C sits at the very end of the clip, where a clip that does not loop stops. The long frame jumps
// over both events and must still fire them in order; the ten short frames after it show that the
// finished clip does not fire them again.
TEST_F(AnimWorld, OneShotClipEventsFireOnceEvenWhenAFrameSkipsTheEnd) {
  world.time().maximumDeltaTime = 10;
  Spawn(Controller("",
                   R"({"name": "a", "pose": "jump", "length": 0.5, "loop": false,
                       "events": [{"t": 0.5, "fn": "B"}, {"t": 1.0, "fn": "C"}]})",
                   R"({"name": "Base", "states": [{"name": "S", "clip": "a"}]})"));
  world.Step(0.1f);
  world.Step(3.0f);  // six lengths in one frame
  for (int i = 0; i < 10; ++i) world.Step(0.1f);
  EXPECT_EQ(recorder->Names(), (std::vector<std::string>{"B", "C"}));
}

TEST_F(AnimWorld, UpperLayerOverridesOnlyItsMaskedBonesByItsWeight) {
  auto ctl = Controller("",
                        R"({"name": "walk", "pose": "walk", "length": 1.0, "loop": true},
                           {"name": "aim", "pose": "aim", "length": 1.0, "loop": true})",
                        R"({"name": "Base", "states": [{"name": "Walk", "clip": "walk"}]},
                           {"name": "Upper", "weight": 1, "mask": ["Spine", "Chest", "LeftUpperArm", "RightUpperArm"],
                            "states": [{"name": "Aim", "clip": "aim"}]})");
  auto* a = Spawn(ctl);
  rf::Pose walk, aim;
  using namespace rf::humanoid;
  for (float weight : {1.0f, 0.5f, 0.0f}) {
    SCOPED_TRACE(weight);
    a->SetLayerWeight(1, weight);
    world.Step(0.3f);
    // Both phases are read after the step, so the expected poses are sampled at the moment the
    // bones were posed.
    const float phase = a->GetCurrentStateInfo(0).normalizedTime;
    ctl->FindClip("walk")->Sample(phase, walk);
    ctl->FindClip("aim")->Sample(a->GetCurrentStateInfo(1).normalizedTime, aim);
    // LeftForearm must follow the walk although LeftUpperArm is masked: a mask covers the bones it
    // names and does not spread to their children.
    for (int b : {LeftThigh, RightShin, Head, LeftForearm}) {
      EXPECT_LT(rf::math::Angle(bones[size_t(b)]->transform().localRotation(), walk[b].rotation), 0.01f) << kBoneNames[size_t(b)];
    }
    for (int b : {Spine, Chest, LeftUpperArm, RightUpperArm}) {
      // At weight 1 this is the aim pose, at 0 the walk, and at 0.5 the midpoint. Local rotations
      // are compared, so a parent's blend does not affect the result.
      rf::Quat expected = rf::math::Lerp(walk[b].rotation, aim[b].rotation, weight);
      EXPECT_LT(rf::math::Angle(bones[size_t(b)]->transform().localRotation(), expected), 0.05f) << kBoneNames[size_t(b)];
    }
  }
}

TEST_F(AnimWorld, RootMotionMovesTheObjectOnlyWhenSwitchedOn) {
  auto* a = Spawn(Controller("",
                             R"({"name": "walk", "pose": "walk", "length": 1.0, "loop": true,
                                 "rootMotion": [0, 0, 1.5], "rootTurn": 90})",
                             R"({"name": "Base", "states": [{"name": "Walk", "clip": "walk", "speed": 2}]})"));
  Run(0.5f);
  // With root motion off the object stays put, yet the velocity is still reported: 1.5 times the
  // state speed of 2 gives 3.
  EXPECT_NEAR(rf::math::Length(root->transform().position()), 0.0f, 1e-6f);
  EXPECT_NEAR(rf::math::Length(a->velocity()), 3.0f, 1e-3f) << "the clip's speed times the state's";
  a->applyRootMotion = true;
  Run(0.5f);
  // A quarter turn (half a second at 180 degrees per second) along an arc of 1.5 m.
  EXPECT_NEAR(rf::math::Length(root->transform().position()), 1.5f * 2 * std::sqrt(2.0f) / 3.14159f, 0.02f);
  EXPECT_NEAR(root->transform().eulerAngles().y, 90.0f, 0.5f);
}

TEST_F(AnimWorld, DisabledAnimatorLeavesThePoseWhereItWas) {
  auto* a = Spawn(Controller("",
                             R"({"name": "walk", "pose": "walk", "length": 1.0, "loop": true,
                                 "events": [{"t": 0.5, "fn": "A"}]})",
                             R"({"name": "Base", "states": [{"name": "Walk", "clip": "walk"}]})"));
  // 0.3 s is not a whole number of steps, so Run rounds up to 20 steps, or 0.3125 s. That is
  // before the event at 0.5, which the disabled second would pass if the clock kept running.
  Run(0.3f);
  a->SetEnabled(false);
  rf::Quat thigh = bones[rf::humanoid::LeftThigh]->transform().localRotation();
  Run(1.0f);
  EXPECT_EQ(bones[rf::humanoid::LeftThigh]->transform().localRotation(), thigh);
  EXPECT_EQ(recorder->Count("A"), 0);
  a->SetEnabled(true);
  // Continuing from 0.3125, half a second leads to 0.8125 and passes the event once.
  Run(0.5f);
  EXPECT_EQ(recorder->Count("A"), 1) << "picks up where it stopped";
}

TEST_F(AnimWorld, CopiesAnimateTheirOwnBones) {
  auto ctl = Controller("", R"({"name": "walk", "pose": "walk", "length": 1.0, "loop": true})",
                        R"({"name": "Base", "states": [{"name": "Walk", "clip": "walk"}]})");
  auto* a = Spawn(ctl);
  Run(0.3f);  // the original is mid-stride when copied
  rf::GameObject* copy = world.Instantiate(*root);
  // Only the original is stopped, and only after copying, so the copy stays enabled. If the two
  // shared bones, the running copy would move the original's thigh.
  a->SetEnabled(false);
  rf::Quat originalThigh = bones[rf::humanoid::LeftThigh]->transform().localRotation();
  Run(0.7f);
  EXPECT_EQ(bones[rf::humanoid::LeftThigh]->transform().localRotation(), originalThigh);
  // The copy started its own cycle at the copy and posed its own bones from the true rest pose.
  rf::Pose expected;
  // Run(0.7) rounds up to 45 steps, which is 0.703125 s. A copy that had taken over the original's
  // phase of 0.3125 would be at another point of the stride.
  ctl->FindClip("walk")->Sample(0.703125f, expected);
  EXPECT_LT(rf::math::Angle(copy->Find("LeftThigh")->transform().localRotation(), expected[rf::humanoid::LeftThigh].rotation), 0.01f);
}

TEST_F(AnimWorld, WeaponOnTheGroundTurnsItsModelAndStraightensItWhenTaken) {
  auto* weapon = world.CreateObject("Rifle");
  auto* model = world.CreateObject("Model", weapon);
  // This offset is the model's rest position, which the last check expects back.
  model->transform().SetLocalPosition({0, 0.2f, 0});
  auto* a = weapon->AddComponent<rf::Animator>();
  std::string error;
  a->SetController(rf::AnimatorController::Load("assets/animation/weapon_pickup.controller.json", error));
  ASSERT_TRUE(a->controller) << error;
  // Without this flag, a disabled Animator leaves its bones where they were, as the earlier test
  // of disabling shows.
  a->restPoseOnDisable = true;
  Run(0.75f);
  // A quarter of the 3 s turn; the object itself stays where the game put it.
  weapon->transform().SetPosition({3, 1, 0});
  Run(0.75f);
  // Two runs of 0.75 s make 1.5 s, half of the 3 s turn. The weapon was moved between them, so the
  // check on its position shows that the animation drives the model and not the object that
  // carries it.
  EXPECT_NEAR(model->transform().localEulerAngles().y, 180, 1);
  EXPECT_NEAR(model->transform().localPosition().y, 0.2f, 1e-4f) << "the float is back at its middle after half a turn";
  EXPECT_EQ(weapon->transform().position(), rf::Vec3(3, 1, 0));
  // No step follows, so the rest pose has to be restored by the call that disables the Animator.
  a->SetEnabled(false);
  EXPECT_NEAR(rf::math::Angle(model->transform().localRotation(), rf::math::kIdentity), 0, 0.01f);
  EXPECT_EQ(model->transform().localPosition(), rf::Vec3(0, 0.2f, 0));
}
