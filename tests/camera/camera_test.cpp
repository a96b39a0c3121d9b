// The camera rig in tiny real scenes: a character, the four rig objects with a real camera,
// real walls in a real physics world, stepped headless at fixed frame times.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/reflect.h"
#include "game/boot.h"
#include "game/camera/camera_player_states.h"
#include "game/camera/tps_camera.h"
#include "game/core/custom_extensions.h"
#include "game/core/events.h"
#include "game/core/tween_manager.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "tests/player/player_scene.h"

namespace rimfire {
namespace {
using rf::Vec3;

constexpr float kDt = 1.0f / 60;
constexpr int kPlayerLayer = 8;

float Signed(float degrees) { return CustomExtensions::WrapAngle(degrees); }

void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Rotations compared by their quaternions (an angle from acos is too coarse near zero).
void ExpectSameRotation(const rf::Quat& a, const rf::Quat& b) {
  EXPECT_GT(std::abs(glm::dot(a, b)), 1 - 1e-6f);
}

class CameraRigTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    TPSCamera::Register();
    rf::layers::SetName(kPlayerLayer, Layers::Player);
  }

  void SetUp() override {
    TweenManager::Setup(world);
    rf::Physics::Install(world);
    rf::Rng().Seed(11);
    ResetLook();
  }
  void TearDown() override { ResetLook(); }
  static void ResetLook() {
    InputController::HorizontalRotation = 0;
    InputController::VerticalRotation = 0;
  }

  // The rig first, then the player, as in the level: the player's hub handlers then run before
  // the rig's. The character stands at the origin facing +Z with a rifle in hand.
  void Build(float entryPitch = 0, Vec3 lensOffset = {0.5f, 0, -3}) {
    character = world.CreateObjectUnderConstruction("Player");
    character->SetLayer(kPlayerLayer);
    character->tag = "Player";

    root = world.CreateObjectUnderConstruction("CameraRig");
    pivot = world.CreateObjectUnderConstruction("pivot", root);
    pivot->transform().SetLocalPosition({0, 1.6f, 0});
    pivot->transform().SetLocalEulerAngles({entryPitch, 0, 0});
    container = world.CreateObjectUnderConstruction("cameraContainer", pivot);
    container->transform().SetLocalPosition(lensOffset);
    lens = world.CreateObjectUnderConstruction("cameraTransform", container);
    lensCamera = lens->AddComponent<rf::Camera>();
    rig = root->AddComponent<TPSCamera>();
    rig->target = character;
    rig->pivot = pivot;
    rig->cameraContainer = container;
    rig->cameraTransform = lens;
    world.FinishConstruction(root);

    weapon = world.CreateObjectUnderConstruction("Rifle", character)->AddComponent<PlayerWeapon>();
    weapon->ShootFrequency = 0.1f;
    weapon->CameraShakeForce = 2;
    weapon->MinDeviationAlongY = 1;
    weapon->MaxDeviationAlongY = 1;
    weapon->DeviationAlongX = 0.5f;
    weapon->ScopeSettings.FieldOfView = 30;
    scopeLens = world.CreateObjectUnderConstruction("ScopeCamera", weapon->gameObject());
    scopeLens->transform().SetLocalPosition({0.3f, 0, -1.2f});
    weapon->ScopeSettings.CameraPosition = scopeLens;
    player = character->AddComponent<PlayerBehaviour>();
    world.FinishConstruction(character);
    player->SetCurrentWeaponBehaviour(weapon);
    weapon->gameObject()->SetActive(true);
  }

  void Frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) world.Step(dt);
  }
  float Pitch() const { return Signed(pivot->transform().localEulerAngles().x); }
  float PitchTarget() const {
    if (rig->CurrentState() == rig->PlayerAimingState()) return rig->PlayerAimingState()->pivotCurrentLocalRotation.x;
    return rig->PlayerState()->pivotCurrentLocalRotation.x;
  }
  float Yaw() const { return Signed(root->transform().eulerAngles().y); }
  float Roll() const { return Signed(lens->transform().localEulerAngles().z); }
  int SequencesWithId(const std::string& id) const {
    int n = 0;
    for (auto& s : rig->sequences())
      if (s.IsActive() && s.Id() == id) ++n;
    return n;
  }

  // The tiny player has no sound clips and says so; the rig itself never logs.
  rf::LogCapture log;
  rf::World world;
  rf::GameObject* character = nullptr;
  rf::GameObject* root = nullptr;
  rf::GameObject* pivot = nullptr;
  rf::GameObject* container = nullptr;
  rf::GameObject* lens = nullptr;
  rf::GameObject* scopeLens = nullptr;
  rf::Camera* lensCamera = nullptr;
  TPSCamera* rig = nullptr;
  PlayerBehaviour* player = nullptr;
  PlayerWeapon* weapon = nullptr;
};

TEST_F(CameraRigTest, PitchTargetIsSignedAndHeldWithinTheStanceLimits) {
  struct Case {
    float entryPitch;  // the pivot's pitch when the walking state is entered
    bool crouching;
    float lookUp;  // VerticalRotation for the first frame
    float target;
  } cases[] = {
      {350, false, 0, -10},   // 10 degrees up reads 350 and steers toward -10, not 350
      {300, false, 0, -30},   // 60 up: held at the standing limit
      {80, false, 0, 70},     // too far down
      {65, false, 0, 65},     // inside the standing limits
      {65, true, 0, 55},      // crouching looks down less far
      {10, false, 15, -5},    // the look input raises the view
      {10, false, -90, 70},   // and lowers it, up to the limit
      {0, true, 40, -30},     // crouching keeps the same upper limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entry pitch " + std::to_string(c.entryPitch));
    Build(c.entryPitch);
    player->IsCrouching = c.crouching;
    InputController::VerticalRotation = c.lookUp;
    Frames(1);
    ResetLook();
    EXPECT_NEAR(PitchTarget(), c.target, 1e-3);
    // The visible pitch eases toward the target by frame time x 14, the short way round.
    float from = Signed(c.entryPitch);
    EXPECT_NEAR(Pitch(), from + (c.target - from) * kDt * 14, 0.05);
    Frames(90);
    EXPECT_NEAR(Pitch(), c.target, 0.01);
    EXPECT_NEAR(PitchTarget(), c.target, 1e-3);
    world.Destroy(root);
    world.Destroy(character);
    Frames(1);
  }
}

TEST_F(CameraRigTest, FollowsTheCharacterAndTurnsItWithTheView) {
  Build();
  character->transform().SetEulerAngles({0, 0, 0});
  character->transform().SetPosition({3, 0, 4});
  InputController::HorizontalRotation = 5;  // degrees a frame, not scaled by frame time
  Frames(10);
  ResetLook();
  ExpectNear(root->transform().position(), {3, 0, 4});
  EXPECT_NEAR(Yaw(), 50, 1e-3);
  EXPECT_NEAR(Signed(character->transform().eulerAngles().y), 50, 1e-3);
  InputController::HorizontalRotation = -200;  // no limit on the yaw
  Frames(1);
  ResetLook();
  EXPECT_NEAR(Yaw(), -150, 1e-3);
  EXPECT_NEAR(Signed(character->transform().eulerAngles().y), -150, 1e-3);
}

TEST_F(CameraRigTest, WallBetweenPivotAndLensPullsTheLensInUntilItIsGone) {
  struct Case {
    const char* name;
    int layer;
    bool trigger;
    rf::LayerMask wallLayers;
    float wallFaceZ;  // the wall's near face, metres behind the pivot (world Z)
    Vec3 lensOffset;
    bool blocks;
  } cases[] = {
      {"default wall", rf::layers::kDefault, false, 1, -1, {0.5f, 0, -3}, true},
      {"wall on a layer left out", kPlayerLayer, false, 1, -1, {0.5f, 0, -3}, false},
      {"wall on a chosen layer", kPlayerLayer, false, rf::layers::Bit(kPlayerLayer), -1, {0.5f, 0, -3}, true},
      {"trigger volume", rf::layers::kDefault, true, 1, -1, {0.5f, 0, -3}, false},
      // Only the depth of the offset is the test's length: a wide shoulder offset does not
      // reach a wall just behind the resting lens.
      {"wall behind the resting lens", rf::layers::kDefault, false, 1, -3.05f, {2, 0, -3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(0, c.lensOffset);
    rig->playerCameraSettings.wallLayers = c.wallLayers;
    // A thin wall across the whole view.
    auto* wall = world.CreateObjectUnderConstruction("wall");
    wall->SetLayer(c.layer);
    wall->transform().SetPosition({0, 1.6f, c.wallFaceZ - 0.1f});
    auto* box = wall->AddComponent<rf::BoxCollider>();
    box->size = {8, 8, 0.2f};
    box->isTrigger = c.trigger;
    world.FinishConstruction(wall);
    Frames(2);
    if (c.blocks) {
      // The lens stops where the 0.1 m sphere first touches the face, on the line from the
      // pivot to where the lens was (the shoulder offset shrinks in proportion).
      float depth = -c.wallFaceZ - 0.1f;
      float share = depth / -c.lensOffset.z;
      ExpectNear(container->transform().position(), {c.lensOffset.x * share, 1.6f, -depth}, 2e-3f);
    } else {
      ExpectNear(container->transform().localPosition(), c.lensOffset);
    }
    wall->SetActive(false);
    Frames(1);  // at 60 frames a second the lens is back at rest at once
    ExpectNear(container->transform().localPosition(), c.lensOffset, 1e-5f);
    world.Destroy(wall);
    world.Destroy(root);
    world.Destroy(character);
    Frames(1);
  }
}

TEST_F(CameraRigTest, EveryShotKicksTheAimButOnlyOneRollPlaysAtATime) {
  Build();
  const float dt = 0.01f;
  Frames(1, dt);
  Events::PlayerFire.Call();
  EXPECT_NEAR(PitchTarget(), -1, 1e-4);  // the upward kick raises the view target at once
  float yaw = Yaw();
  EXPECT_LE(std::abs(yaw), 0.5f + 1e-4f);
  EXPECT_NEAR(Signed(character->transform().eulerAngles().y), yaw, 1e-3);
  EXPECT_EQ(SequencesWithId(TPSCamera::FireShakeSequenceID), 1);

  Frames(5, dt);  // half the weapon's shot interval: the roll is at its peak
  float peak = Roll();
  EXPECT_NEAR(std::abs(peak), 2, 1e-2);

  Events::PlayerFire.Call();  // a second shot inside the shake deviates but adds no roll
  EXPECT_NEAR(PitchTarget(), -2, 1e-4);
  EXPECT_EQ(SequencesWithId(TPSCamera::FireShakeSequenceID), 1);
  Frames(6, dt);
  EXPECT_NEAR(Roll(), 0, 1e-3);
  EXPECT_EQ(SequencesWithId(TPSCamera::FireShakeSequenceID), 0);

  // Dead: the roll still plays, the view direction stays.
  Events::PlayerDied.Call();
  Quat pivotBefore = pivot->transform().localRotation();
  float yawBefore = Yaw();
  Events::PlayerFire.Call();
  Frames(5, dt);
  EXPECT_NEAR(std::abs(Roll()), 2, 1e-2);
  EXPECT_NEAR(Yaw(), yawBefore, 1e-5);
  ExpectSameRotation(pivot->transform().localRotation(), pivotBefore);
}

TEST_F(CameraRigTest, ShotRollsGoBothWays) {
  Build();
  int left = 0, right = 0;
  for (int shot = 0; shot < 30; ++shot) {
    Events::PlayerFire.Call();
    Frames(3);  // 0.05 s: at the peak
    (Roll() > 0 ? right : left)++;
    EXPECT_NEAR(std::abs(Roll()), 2, 1e-2);
    Frames(4);  // the shake is over
  }
  EXPECT_GT(left, 5);
  EXPECT_GT(right, 5);
}

TEST_F(CameraRigTest, CrouchLowersThePivotAndAStandMidwayStartsFromWhereItIs) {
  Build();
  Events::PlayerCrouch.Call();
  Frames(18);  // 0.3 s of the 0.6 s sine-in tween
  float midway = 1.6f - 0.4f * (1 - std::cos(rf::math::Lerp(0, 3.14159265f / 2, 0.5f)));
  EXPECT_NEAR(pivot->transform().localPosition().y, midway, 2e-3);
  Events::PlayerStand.Call();
  Frames(1);
  EXPECT_NEAR(pivot->transform().localPosition().y, midway, 2e-3);  // no jump
  Frames(36);
  ExpectNear(pivot->transform().localPosition(), {0, 1.6f, 0});

  Events::PlayerDied.Call();  // the height change works in every state
  Events::PlayerCrouch.Call();
  Frames(37);
  ExpectNear(pivot->transform().localPosition(), {0, 1.2f, 0});
}

TEST_F(CameraRigTest, HubSwitchesStatesUntilDeathAndThenNothingMoves) {
  Build();
  struct Step {
    Event* event;
    const char* state;
  } steps[] = {
      {&Events::PlayerAimActivated, "CameraPlayerAimingState"},
      {&Events::PlayerAimActivated, "CameraPlayerAimingState"},  // exit and enter run again
      {&Events::PlayerAimDeactivated, "CameraPlayerState"},
      {&Events::PlayerGetOutVehicle, "CameraPlayerState"},
      {&Events::PlayerAimActivated, "CameraPlayerAimingState"},
      {&Events::PlayerDied, "NoMovementState"},
      {&Events::PlayerAimDeactivated, "NoMovementState"},
      {&Events::PlayerAimActivated, "NoMovementState"},
      {&Events::PlayerGetOutVehicle, "NoMovementState"},
      {&Events::PlayerDied, "NoMovementState"},
  };
  EXPECT_EQ(rig->CurrentStateName(), "CameraPlayerState");
  // Coming back on foot drops whatever tilt the root carried (the car tilts it) and keeps the heading.
  root->transform().SetEulerAngles({10, 30, 5});
  Events::PlayerGetOutVehicle.Call();
  ExpectNear(root->transform().eulerAngles(), {0, 30, 0});
  for (const Step& s : steps) {
    s.event->Call();
    EXPECT_EQ(rig->CurrentStateName(), s.state) << "after " << s.event->name();
    if (s.event == &Events::PlayerAimActivated && rig->CurrentState() == rig->PlayerAimingState()) {
      EXPECT_EQ(SequencesWithId(CameraPlayerAimingState::StartMovementSequence), 2);  // restarted, not stacked
    }
    Frames(2);
  }
  // The camera is left exactly where it was, whatever the character and the input do.
  Vec3 rootPos = root->transform().position();
  Quat rootRot = root->transform().rotation();
  Quat pivotRot = pivot->transform().localRotation();
  Vec3 lensPos = container->transform().localPosition();
  character->transform().SetPosition({5, 0, 5});
  InputController::HorizontalRotation = 10;
  InputController::VerticalRotation = 10;
  Frames(10);
  ExpectNear(root->transform().position(), rootPos, 1e-6f);
  ExpectSameRotation(root->transform().rotation(), rootRot);
  ExpectSameRotation(pivot->transform().localRotation(), pivotRot);
  ExpectNear(container->transform().localPosition(), lensPos, 1e-6f);
}

TEST_F(CameraRigTest, AimingTakesTheScopeLensAndFieldOfViewThenEasesBack) {
  Build();
  Frames(1);
  EXPECT_FLOAT_EQ(lensCamera->fieldOfView, 60);
  Events::PlayerAimActivated.Call();
  Frames(7);  // the 0.1 s tweens are over
  EXPECT_NEAR(lensCamera->fieldOfView, 30, 1e-3);
  ExpectNear(container->transform().localPosition(), {0.3f, 0, -1.2f});

  nlohmann::json state;
  ASSERT_TRUE(rig->WriteState(state));
  EXPECT_EQ(state["state"], "CameraPlayerAimingState");
  EXPECT_NEAR(state["fieldOfView"].get<float>(), 30, 1e-3);
  EXPECT_NEAR(state["pitch"].get<float>(), 0, 1e-3);
  EXPECT_NEAR(state["yaw"].get<float>(), 0, 1e-3);

  Events::PlayerAimDeactivated.Call();
  Frames(1);  // the field of view climbs back by frame time x 12 a frame
  EXPECT_NEAR(lensCamera->fieldOfView, 30 + 30 * kDt * 12, 1e-3);
  ExpectNear(container->transform().localPosition(), {0.5f, 0, -3});
  Frames(120);
  EXPECT_NEAR(lensCamera->fieldOfView, 60, 1e-2);
}

// Through a scope the same mouse or finger movement moves the picture as far on screen as
// without it: the turn is scaled by tan(fov / 2) / tan(60 / 2).
TEST_F(CameraRigTest, TheLookTurnsSlowerThroughANarrowScope) {
  struct Case {
    float scopeFov;
    float scale;  // of the look input
  } cases[] = {{60, 1}, {30, 0.4641f}, {18, 0.2743f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scopeFov);
    Build();
    weapon->ScopeSettings.FieldOfView = c.scopeFov;
    Events::PlayerAimActivated.Call();
    Frames(7);  // the field of view has arrived
    float yaw = Yaw(), target = PitchTarget();
    InputController::HorizontalRotation = 8;
    InputController::VerticalRotation = 4;
    Frames(1);
    ResetLook();
    EXPECT_NEAR(Yaw() - yaw, 8 * c.scale, 1e-3);
    EXPECT_NEAR(PitchTarget() - target, -4 * c.scale, 1e-3);
    // Shot kicks are the weapon's own and are not scaled.
    rig->FireCameraDeviation(*weapon);
    EXPECT_NEAR(PitchTarget() - target + 4 * c.scale, -1, 1e-3);
    Events::PlayerAimDeactivated.Call();
    world.Destroy(root);
    world.Destroy(character);
    Frames(1);
  }
}

TEST_F(CameraRigTest, EditedTuningIsClampedInOrder) {
  struct Case {
    const char* edit;
    const char* field;  // JSON pointer into the written fields
    float expected;
  } cases[] = {
      {R"({"playerCameraSettings": {"standMaxAngle": -50}})", "/playerCameraSettings/standMinAngle", -50},
      {R"({"playerCameraSettings": {"standMaxAngle": -50}})", "/playerCameraSettings/standMaxAngle", -50},
      {R"({"playerCameraSettings": {"standMaxAngle": 120}})", "/playerCameraSettings/standMaxAngle", 90},
      {R"({"playerCameraSettings": {"crouchMinAngle": -100}})", "/playerCameraSettings/crouchMinAngle", -90},
      {R"({"playerCameraSettings": {"crouchMaxAngle": -40}})", "/playerCameraSettings/crouchMinAngle", -40},
      {R"({"playerCameraSettings": {"normalFieldOfView": 0}})", "/playerCameraSettings/normalFieldOfView", 1},
      {R"({"playerCameraSettings": {"normalFieldOfView": 200}})", "/playerCameraSettings/normalFieldOfView", 179},
      {R"({"vehicleCameraSettings": {"distanceToVehicle": -3}})", "/vehicleCameraSettings/distanceToVehicle", 0},
      {R"({"vehicleCameraSettings": {"minTouchTime": -1}})", "/vehicleCameraSettings/minTouchTime", 0},
      {R"({"vehicleCameraSettings": {"vehiclePitchMinMax": [30, 20]}})", "/vehicleCameraSettings/vehiclePitchMinMax/0", 20},
      {R"({"vehicleCameraSettings": {"vehiclePitchMinMax": [-15, 95]}})", "/vehicleCameraSettings/vehiclePitchMinMax/1", 90},
      {R"({"vehicleCameraSettings": {"normalVehiclePitch": 60}})", "/vehicleCameraSettings/normalVehiclePitch", 45},
      {R"({"vehicleCameraSettings": {"normalVehiclePitch": -60}})", "/vehicleCameraSettings/normalVehiclePitch", -15},
      {R"({"vehicleCameraSettings": {"fieldOfView": 500}})", "/vehicleCameraSettings/fieldOfView", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    auto* holder = world.CreateObject("tuning");
    holder->SetActive(false);  // tuning only: the rig is never created
    auto* tuned = holder->AddComponent<TPSCamera>();
    std::vector<std::string> errors;
    ASSERT_TRUE(rf::EditFields(*tuned, nlohmann::json::parse(c.edit), &errors));
    nlohmann::json fields = rf::WriteFields(*tuned);
    EXPECT_NEAR(fields.at(nlohmann::json::json_pointer(c.field)).get<float>(), c.expected, 1e-5);
    world.Destroy(holder);
  }
}

// The shipped rig template following the shipped player template on flat ground, with the
// game's own animation controller: the player's hub announcements drive the rig.
class ShippedRigTest : public testing::Test {
 protected:
  void SetUp() override {
    test::PrepareShippedWorld(world);
  }
  void TearDown() override {
    InputController::VerticalMovement = 0;
    InputController::HorizontalRotation = 0;
    world.Clear();
  }
  void Seconds(float s) {
    for (int i = 0; i < int(s / kDt + 0.5f); ++i) world.Step(kDt);
  }
  rf::GameObject* Load(const char* path) {
    std::string error;
    rf::TemplateRef t = rf::LoadTemplate(path, error);
    EXPECT_TRUE(t) << error;
    return t ? t.Instantiate(world) : nullptr;
  }
  rf::LogCapture log;
  rf::World world;
};

TEST_F(ShippedRigTest, FollowsTurnsCrouchesAndAimsWithThePlayer) {
  rf::GameObject* rigRoot = Load("assets/templates/camera_rig.json");  // before the player
  rf::GameObject* body = Load("assets/templates/player.json");
  ASSERT_TRUE(rigRoot && body);
  auto* rig = rigRoot->GetComponent<TPSCamera>();
  ASSERT_TRUE(rig && rig->camera());
  EXPECT_TRUE(rig->pivot->IsChildOf(rigRoot));
  rig->target = body;
  Seconds(1);  // the rifle comes up

  InputController::HorizontalRotation = 90;  // one frame of look input: a quarter turn right
  Seconds(kDt);
  InputController::HorizontalRotation = 0;
  EXPECT_NEAR(Signed(body->transform().eulerAngles().y), 90, 1e-3);
  InputController::VerticalMovement = 1;  // forward is the view's heading: +X now
  Seconds(1);
  InputController::VerticalMovement = 0;
  Vec3 p = body->transform().position();
  EXPECT_GT(p.x, 2);
  EXPECT_NEAR(p.z, 0, 0.05);
  ExpectNear(rigRoot->transform().position(), p);

  Events::CrouchRequested.Call();
  Seconds(0.7f);
  EXPECT_NEAR(rig->pivot->transform().localPosition().y, rig->CachedPivotLocalPos().y - 0.4f, 1e-3);

  Events::AimActivateRequested.Call();
  Seconds(0.2f);
  EXPECT_EQ(rig->CurrentStateName(), "CameraPlayerAimingState");
  EXPECT_NEAR(rig->camera()->fieldOfView, 50, 1e-3);  // the rifle's scope

  // A copy of the rig is a rig of its own: its references point into the copy.
  rf::GameObject* copy = world.Instantiate(*rigRoot);
  auto* copied = copy->GetComponent<TPSCamera>();
  ASSERT_TRUE(copied && copied->pivot);
  EXPECT_TRUE(copied->pivot->IsChildOf(copy));
  EXPECT_EQ(copied->camera(), copy->GetComponentInChildren<rf::Camera>());
  EXPECT_EQ(copied->CurrentStateName(), "CameraPlayerState");
  EXPECT_EQ(copied->target.Get(), body);
  EXPECT_TRUE(log.Messages(rf::LogLevel::Error).empty()) << log.Messages(rf::LogLevel::Error)[0];
}

// A wall pushing the lens into the body hides the character's meshes; when the lens is clear
// again, exactly the meshes that were shown come back.
TEST_F(ShippedRigTest, ALensPushedIntoTheBodyHidesTheCharacterUntilItIsClear) {
  rf::GameObject* rigRoot = Load("assets/templates/camera_rig.json");
  rf::GameObject* body = Load("assets/templates/player.json");
  ASSERT_TRUE(rigRoot && body);
  auto* rig = rigRoot->GetComponent<TPSCamera>();
  rig->target = body;
  Seconds(1);
  auto shown = [&] {
    int n = 0;
    for (auto* r : body->GetComponentsInChildren<rf::MeshRenderer>(true)) n += r->enabled();
    return n;
  };
  const int before = shown();
  ASSERT_GT(before, 10);
  EXPECT_FALSE(rig->IsCharacterHidden());
  auto* wall = world.CreateObject("Wall");
  wall->transform().SetPosition({0, 1.5f, -0.8f});
  wall->AddComponent<rf::BoxCollider>()->size = {8, 3, 0.4f};
  Seconds(0.1f);
  EXPECT_TRUE(rig->IsCharacterHidden());
  EXPECT_EQ(shown(), 0);
  wall->transform().SetPosition({0, 1.5f, -2});  // the lens 1.3 m or so behind: the body shows
  Seconds(0.1f);
  EXPECT_FALSE(rig->IsCharacterHidden());
  EXPECT_EQ(shown(), before);
}

}  // namespace
}  // namespace rimfire
