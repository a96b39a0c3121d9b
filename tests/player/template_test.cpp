// The shipped player template on flat ground, animated by the game's own controller: the change
// and reload clips pace the weapon in the hands through their animation events.
#include <gtest/gtest.h>

#include "engine/anim/animation_system.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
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

}  // namespace
}  // namespace rimfire::test
