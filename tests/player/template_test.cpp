// The shipped player template on flat ground, animated by the game's own controller: the change
// and reload clips pace the weapon in the hands through their animation events.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/asset_ref.h"
#include "game/boot.h"
#include "game/core/events.h"
#include "game/core/tween_manager.h"
#include "game/player/player_behaviour.h"
#include "tests/player/player_scene.h"

namespace rimfire::test {
namespace {

class PlayerTemplateTest : public testing::Test {
 protected:
  void SetUp() override {
    PrepareShippedWorld(world);
  }
  void TearDown() override { world.Clear(); }
  void Seconds(float s) {
    for (int i = 0; i < int(s / kDt + 0.5f); ++i) world.Step(kDt);
  }
  rf::World world;
};

TEST_F(PlayerTemplateTest, TakesUpTheRifleThenChangesAndReloadsByItsAnimations) {
  std::string error;
  rf::TemplateRef player = rf::LoadTemplate("assets/templates/player.json", error);
  ASSERT_TRUE(player) << error;
  rf::LogCapture log;
  EventRecorder events;
  rf::GameObject* root = player.Instantiate(world);
  ASSERT_TRUE(root);
  auto* p = root->GetComponent<PlayerBehaviour>();
  ASSERT_TRUE(p);
  EXPECT_EQ(PlayerBehaviour::GetInstance(), p);
  EXPECT_TRUE(log.Messages(rf::LogLevel::Error).empty()) << log.Messages(rf::LogLevel::Error)[0];

  const auto& slots = p->weaponSettings.AllWeapons;
  ASSERT_EQ(slots.size(), 8u);
  const char* tags[] = {"Rifle", "Pistol", "MarksmanRifle"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(slots[size_t(i)]) << i;
    EXPECT_EQ(slots[size_t(i)]->gameObject()->tag, tags[i]);
  }

  Seconds(1.2f);  // the change clip shows the starting weapon
  ASSERT_TRUE(p->CurrentWeaponBehaviour());
  EXPECT_EQ(p->CurrentWeaponBehaviour()->gameObject()->tag, "Rifle");
  EXPECT_TRUE(p->CurrentWeaponBehaviour()->gameObject()->activeInHierarchy());
  EXPECT_FALSE(p->IsSwapingWeapon);
  EXPECT_TRUE(p->IsGrounded);
  EXPECT_NEAR(root->transform().position().y, 0, 0.1f);

  Events::SwapWeaponRequested.Call(2);
  Seconds(1.2f);
  PlayerWeapon* marksman = p->CurrentWeaponBehaviour();
  ASSERT_EQ(marksman, slots[2].Get());
  EXPECT_FALSE(slots[0]->gameObject()->activeSelf());
  EXPECT_FALSE(p->IsSwapingWeapon);

  Events::FireRequested.Call();
  EXPECT_EQ(marksman->BulletsInMag, 4);
  EXPECT_TRUE(world.FindByName("PlayerBulletHeavy"));
  Events::ReloadRequested.Call();
  EXPECT_TRUE(p->IsReloading);
  Seconds(2.5f);  // the reload clip's end mark
  EXPECT_FALSE(p->IsReloading);
  EXPECT_EQ(marksman->BulletsInMag, 5);
  EXPECT_EQ(marksman->BulletsAmount, 19);
  EXPECT_EQ(events.Count("PlayerShowWeapon"), 2);
  EXPECT_EQ(events.Count("PlayerReloaded"), 1);
}

TEST_F(PlayerTemplateTest, AJumpIsMarkedByTheJumpAndLandClips) {
  std::string error;
  rf::TemplateRef player = rf::LoadTemplate("assets/templates/player.json", error);
  ASSERT_TRUE(player) << error;
  rf::GameObject* root = player.Instantiate(world);
  auto* p = root->GetComponent<PlayerBehaviour>();
  Seconds(1.2f);
  Events::JumpRequested.Call();
  bool marked = false;
  float highest = 0;
  for (int i = 0; i < 150; ++i) {
    world.Step(kDt);
    marked = marked || p->IsJumping;
    highest = std::max(highest, root->transform().position().y);
  }
  EXPECT_TRUE(marked);
  EXPECT_GT(highest, 1.5f);
  EXPECT_FALSE(p->IsJumping);  // the land clip's finish mark
  EXPECT_TRUE(p->IsGrounded);
  auto* source = p->sounds.AudioSource.Get();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->clip.path(), "assets/sounds/land.wav");
}

TEST_F(PlayerTemplateTest, AChangeAndAReloadAskedTogetherLeaveTheHandsFree) {
  std::string error;
  rf::TemplateRef player = rf::LoadTemplate("assets/templates/player.json", error);
  ASSERT_TRUE(player) << error;
  struct Case {
    const char* name;
    bool reloadFirst;
    int rifleRounds;  // a reload asked for during a change never starts; one under way is abandoned
  };
  for (Case c : {Case{"reload during a change", false, 10}, Case{"change during a reload", true, 10}}) {
    SCOPED_TRACE(c.name);
    world.Clear();
    SetUp();
    auto* p = player.Instantiate(world)->GetComponent<PlayerBehaviour>();
    Seconds(1.2f);
    PlayerWeapon* rifle = p->CurrentWeaponBehaviour();
    ASSERT_TRUE(rifle);
    rifle->BulletsInMag = 10;
    if (c.reloadFirst) {
      Events::ReloadRequested.Call();
      Seconds(0.3f);
      p->SetCurrentWeapon(1);  // as a pick-up does, with no guard against the reload
    } else {
      Events::SwapWeaponRequested.Call(1);
      Seconds(0.1f);
      Events::ReloadRequested.Call();
    }
    Seconds(3);
    EXPECT_FALSE(p->IsSwapingWeapon);
    EXPECT_FALSE(p->IsReloading);
    EXPECT_EQ(p->CurrentWeaponBehaviour(), p->weaponSettings.AllWeapons[1].Get());
    EXPECT_EQ(rifle->BulletsInMag, c.rifleRounds);
    Events::SwapWeaponRequested.Call(0);  // and the hands are free for the next change
    Seconds(1.2f);
    EXPECT_EQ(p->CurrentWeaponBehaviour(), rifle);
    Events::FireRequested.Call();  // with the rifle unlocked
    EXPECT_EQ(rifle->BulletsInMag, c.rifleRounds - 1);
  }
}

// Standing with a weapon ready, every weapon is held along the line of sight with both hands on
// it, to the right of the head where the camera behind the right shoulder sees it.
TEST_F(PlayerTemplateTest, EveryWeaponIsHeldAlongTheLineOfSightWithBothHands) {
  std::string error;
  rf::TemplateRef player = rf::LoadTemplate("assets/templates/player.json", error);
  ASSERT_TRUE(player) << error;
  for (int slot : {0, 1, 2}) {
    SCOPED_TRACE(slot);
    world.Clear();
    SetUp();
    rf::GameObject* root = player.Instantiate(world);
    auto* p = root->GetComponent<PlayerBehaviour>();
    Seconds(1.2f);
    if (slot != 0) {
      Events::SwapWeaponRequested.Call(slot);
      Seconds(1.2f);
    }
    PlayerWeapon* weapon = p->WeaponInHand();
    ASSERT_TRUE(weapon);
    ASSERT_EQ(weapon, p->weaponSettings.AllWeapons[size_t(slot)].Get());
    Seconds(0.5f);
    const rf::Transform& w = weapon->transform();
    rf::Vec3 toTarget = rf::math::Normalize(p->IkSettings.LookAt->transform().position() - w.position());
    EXPECT_GT(glm::dot(w.forward(), toTarget), 0.999f);     // the barrel points where the shots go
    EXPECT_GT(glm::dot(w.up(), rf::Vec3(0, 1, 0)), 0.95f);  // upright
    // Right of the head (seen from behind), at about the eyes' height.
    rf::Vec3 local = root->transform().InverseTransformPoint(w.position());
    EXPECT_GT(local.x, 0.06f);
    EXPECT_LT(local.x, 0.35f);
    EXPECT_GT(local.y, 1.45f);
    EXPECT_LT(local.y, 1.8f);
    // Both hands on it: the right at the rear, the left at its grip under the barrel.
    rf::Vec3 right = root->Find("RightHand")->transform().position();
    rf::Vec3 left = root->Find("LeftHand")->transform().position();
    EXPECT_LT(rf::math::Length(right - w.position()), 0.15f);
    EXPECT_LT(rf::math::Length(left - weapon->LeftHandIk->transform().position()), 0.05f);
  }
}

// Through a scope the view is the reticle's alone: the weapon's own shapes are hidden (no tube
// in the picture), the reticle and the scope's black ring are shown, and all comes back after.
TEST_F(PlayerTemplateTest, AScopeShowsTheReticleAndHidesTheWeapon) {
  std::string error;
  rf::TemplateRef player = rf::LoadTemplate("assets/templates/player.json", error);
  ASSERT_TRUE(player) << error;
  for (int slot : {0, 2}) {
    SCOPED_TRACE(slot);
    world.Clear();
    SetUp();
    auto* p = player.Instantiate(world)->GetComponent<PlayerBehaviour>();
    Seconds(1.2f);
    if (slot != 0) {
      Events::SwapWeaponRequested.Call(slot);
      Seconds(1.2f);
    }
    PlayerWeapon* weapon = p->WeaponInHand();
    ASSERT_TRUE(weapon);
    rf::GameObject* model = weapon->ScopeSettings.WeaponModel.Get();
    rf::GameObject* reticle = weapon->ScopeSettings.Hands.Get();
    ASSERT_TRUE(model && reticle);
    ASSERT_TRUE(reticle->Find("Ring"));
    EXPECT_TRUE(model->activeInHierarchy());
    EXPECT_FALSE(reticle->activeInHierarchy());
    Events::AimActivateRequested.Call();
    ASSERT_TRUE(p->IsAiming);
    EXPECT_FALSE(model->activeInHierarchy());
    EXPECT_TRUE(reticle->activeInHierarchy());
    Events::AimActivateRequested.Call();
    EXPECT_TRUE(model->activeInHierarchy());
    EXPECT_FALSE(reticle->activeInHierarchy());
  }
}

// A dropped weapon falls from the hand 3 m ahead (or short of a wall in the way) and comes to
// rest on the ground as a physics body; taken back into the hand, it moves with the hand again.
TEST_F(PlayerTemplateTest, ADroppedWeaponFallsAndRestsOnTheGround) {
  std::string error;
  rf::TemplateRef player = rf::LoadTemplate("assets/templates/player.json", error);
  ASSERT_TRUE(player) << error;
  struct Case {
    const char* name;
    float wallZ;  // the near face of a wall ahead (0: none)
    float restZ;  // where the weapon comes to rest, about
  };
  for (Case c : {Case{"open ground", 0, 3}, Case{"a wall 1.5 m ahead", 1.5f, 1.2f}}) {
    SCOPED_TRACE(c.name);
    world.Clear();
    SetUp();
    if (c.wallZ > 0) {
      auto* wall = world.CreateObject("Wall");
      wall->transform().SetPosition({0, 1.5f, c.wallZ + 0.25f});
      wall->AddComponent<rf::BoxCollider>()->size = {6, 3, 0.5f};
    }
    rf::GameObject* root = player.Instantiate(world);
    auto* p = root->GetComponent<PlayerBehaviour>();
    Seconds(1.2f);
    PlayerWeapon* rifle = p->WeaponInHand();
    ASSERT_TRUE(rifle);
    Events::DropWeaponRequested.Call(0);
    ASSERT_EQ(rifle->gameObject()->parent(), nullptr);
    float dropHeight = rifle->transform().position().y;
    EXPECT_GT(dropHeight, 1.0f);  // from the hand
    Seconds(3);
    rf::Vec3 at = rifle->transform().position();
    EXPECT_GT(at.y, -0.02f);  // on the ground, not through it
    EXPECT_LT(at.y, 0.15f);
    EXPECT_NEAR(at.z, c.restZ, 0.6f);
    if (c.wallZ > 0) {
      EXPECT_LT(at.z, c.wallZ);  // this side of the wall
    }
    auto* body = rifle->gameObject()->GetComponent<rf::Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_LT(rf::math::Length(body->velocity()), 0.05f);  // at rest
    Seconds(1);
    EXPECT_NEAR(rf::math::Length(rifle->transform().position() - at), 0, 0.01f);

    // Back into the hand: no body left to pull it away.
    auto* socket = root->Find("WeaponSocket");
    rifle->gameObject()->SetParent(socket, false);
    rifle->transform().SetLocalPosition(rf::Vec3(0));
    p->PickUpWeapon(rifle);
    Seconds(1.5f);
    EXPECT_EQ(p->WeaponInHand(), rifle);
    EXPECT_LT(rf::math::Length(rifle->transform().position() - socket->transform().position()), 0.01f);
  }
}

// Running into a wall: the game's controller leaves the run and the walk for standing still.
TEST_F(PlayerTemplateTest, RunningIntoAWallStandsStillInsteadOfRunningInPlace) {
  std::string error;
  rf::TemplateRef player = rf::LoadTemplate("assets/templates/player.json", error);
  ASSERT_TRUE(player) << error;
  auto* wall = world.CreateObject("Wall");
  wall->transform().SetPosition({0, 1.5f, 8});
  wall->AddComponent<rf::BoxCollider>()->size = {20, 3, 1};
  rf::GameObject* root = player.Instantiate(world);
  auto* animator = root->GetComponent<rf::Animator>();
  Seconds(1.2f);
  InputController::VerticalMovement = 1;
  InputController::IsRun = true;
  Seconds(0.6f);
  EXPECT_EQ(animator->GetCurrentStateInfo(0).name, "Run");
  Seconds(2);  // against the wall for a good while
  InputController::VerticalMovement = 0;
  InputController::IsRun = false;
  EXPECT_LT(root->transform().position().z, 7.5f);
  EXPECT_EQ(animator->GetCurrentStateInfo(0).name, "Idle");
}

}  // namespace
}  // namespace rimfire::test
