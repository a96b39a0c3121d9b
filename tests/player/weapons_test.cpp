// The player's weapons: slots and changes, drops, firing at the weapon's rate, reloads, the
// muzzle, aiming with its guards and ending actions, the body pose and the weapon view.
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/core/store.h"
#include "engine/render/camera.h"
#include "game/core/save_load.h"
#include "game/player/head_bob.h"
#include "game/player/player_menu_weapon.h"
#include "game/player/weapon_sway.h"
#include "tests/player/player_scene.h"

namespace rimfire::test {
namespace {

using rf::Vec3;

/// Raises FireRequested every frame, as a held fire button does.
class HoldFire : public rf::Component {
 public:
  void Update() override { Events::FireRequested.Call(); }
};

/// Notes the frame of every shot.
struct ShotLog {
  rf::World* world = nullptr;
  std::vector<uint64_t> frames;
  void OnPlayerFire() { frames.push_back(world->time().frameCount); }
};

class WeaponsTest : public PlayerSceneTest {
 public:
  /// The player with the rifle in the hands, the change animation played.
  void Armed(const PlayerOptions& opt = {}) {
    MakePlayer(opt);
    PlayChangeAnimation();
    Step();
  }
};

TEST_F(WeaponsTest, StartingWeaponComesOutAtTheUnequipMoment) {
  MakePlayer();
  EXPECT_EQ(player->CurrentWeaponIndex, 0);
  EXPECT_FALSE(player->IsUnarmedMode);
  EXPECT_EQ(animator->GetInteger("WeaponMode"), 0);
  EXPECT_FALSE(rifle->gameObject()->activeSelf());
  EXPECT_FALSE(pistol->gameObject()->activeSelf());
  PlayChangeAnimation();
  EXPECT_TRUE(rifle->gameObject()->activeSelf());
  EXPECT_EQ(player->CurrentWeaponBehaviour(), rifle);
}

TEST_F(WeaponsTest, NoStartingWeaponStartsUnarmed) {
  MakePlayer({.armed = false});
  EXPECT_TRUE(player->IsUnarmedMode);
  EXPECT_EQ(animator->GetInteger("WeaponMode"), -1);
  PlayChangeAnimation();
  EXPECT_EQ(player->CurrentWeaponIndex, -1);
  EXPECT_EQ(player->CurrentWeaponBehaviour(), nullptr);
}

TEST_F(WeaponsTest, SelectingTheSlotInHandTogglesUnarmed) {
  EventRecorder events;
  Armed();
  events.Clear();
  Events::SwapWeaponRequested.Call(1);
  // Until the unequip moment the index names the new slot and the old weapon is in hand.
  EXPECT_EQ(player->CurrentWeaponIndex, 1);
  EXPECT_EQ(player->CurrentWeaponBehaviour(), rifle);
  Mark("StartChangingWeapon");
  Mark("UnequipEvent");
  EXPECT_EQ(player->CurrentWeaponBehaviour(), pistol);
  EXPECT_TRUE(pistol->gameObject()->activeSelf());
  EXPECT_FALSE(rifle->gameObject()->activeSelf());
  Mark("FinishChangingWeapon");

  Events::SwapWeaponRequested.Call(1);  // the slot in hand: put away
  PlayChangeAnimation();
  EXPECT_TRUE(player->IsUnarmedMode);
  EXPECT_EQ(player->CurrentWeaponIndex, -1);
  EXPECT_EQ(player->CurrentWeaponBehaviour(), nullptr);
  EXPECT_FALSE(pistol->gameObject()->activeSelf());

  Events::SwapWeaponRequested.Call(1);  // and out again
  PlayChangeAnimation();
  EXPECT_FALSE(player->IsUnarmedMode);
  EXPECT_EQ(player->CurrentWeaponBehaviour(), pistol);

  for (int bad : {-1, 2, 8}) Events::SwapWeaponRequested.Call(bad);  // empty or outside: ignored
  EXPECT_EQ(player->CurrentWeaponIndex, 1);
  EXPECT_EQ(events.names,
            (std::vector<std::string>{"PlayerShowWeapon", "PlayerHideWeapon", "PlayerShowWeapon"}));
}

// From the request to the finish mark the hands are busy: the old weapon is going away or the
// new one is coming out. Fire, aim, reload and drop do nothing then, in every phase.
TEST_F(WeaponsTest, RequestsDuringAChangeDoNothing) {
  struct Phase {
    const char* name;
    std::vector<const char*> marks;  // played after the swap request
  };
  const Phase phases[] = {
      {"asked, the clip not started", {}},
      {"started, the rifle still in hand", {"StartChangingWeapon"}},
      {"the pistol shown, not finished", {"StartChangingWeapon", "UnequipEvent"}},
  };
  for (const Phase& phase : phases) {
    SCOPED_TRACE(phase.name);
    world.Clear();
    SetUp();
    Armed();
    rifle->BulletsInMag = pistol->BulletsInMag = 5;
    EventRecorder events;
    Events::SwapWeaponRequested.Call(1);
    for (const char* m : phase.marks) Mark(m);
    PlayerWeapon* inHand = player->CurrentWeaponBehaviour();
    for (int frame = 0; frame < 3; ++frame) {
      Events::FireRequested.Call();
      Events::AimActivateRequested.Call();
      Events::ReloadRequested.Call();
      Events::DropWeaponRequested.Call(player->CurrentWeaponIndex);
      Events::DropWeaponRequested.Call(0);  // the rifle, named no longer by the index
      Step();
    }
    EXPECT_EQ(rifle->BulletsInMag, 5);
    EXPECT_EQ(pistol->BulletsInMag, 5);
    EXPECT_FALSE(player->IsFire);
    EXPECT_FALSE(player->IsAiming);
    EXPECT_FALSE(player->IsReloading);
    EXPECT_FALSE(inHand->IsScoping());
    EXPECT_EQ(player->weaponSettings.AllWeapons[0].Get(), rifle);
    EXPECT_EQ(player->weaponSettings.AllWeapons[1].Get(), pistol);
    EXPECT_EQ(events.Count("PlayerFire") + events.Count("PlayerAimActivated") + events.Count("PlayerDropWeapon"), 0);

    // Once the change has finished the pistol answers as usual.
    const char* clip[] = {"StartChangingWeapon", "UnequipEvent", "FinishChangingWeapon"};
    for (size_t i = phase.marks.size(); i < 3; ++i) Mark(clip[i]);
    ASSERT_EQ(player->WeaponInHand(), pistol);
    Events::FireRequested.Call();
    EXPECT_EQ(pistol->BulletsInMag, 4);
    Events::AimActivateRequested.Call();
    EXPECT_TRUE(player->IsAiming);
  }
}

TEST_F(WeaponsTest, AChangeEndsTheAimAndTheReloadUnderWay) {
  auto* scopeParent = world.CreateObject("ScopeParent");
  auto* scopePose = world.CreateObject("ScopePose", scopeParent);
  Armed({.tune = [&](PlayerBehaviour&) {
    rifle->ScopeSettings.WeaponParent = scopeParent;
    rifle->ScopeSettings.WeaponLocalPositionRotation = scopePose;
  }});
  Events::AimActivateRequested.Call();
  ASSERT_TRUE(rifle->IsScoping());
  Events::SwapWeaponRequested.Call(1);
  EXPECT_FALSE(player->IsAiming);
  EXPECT_EQ(rifle->gameObject()->parent(), hand);  // back in the hand before it is put away
  PlayChangeAnimation();

  // A reload cut short by a change (a pick-up, a scene binding): nothing moves, the pistol
  // stays usable, and the reload clip's late end mark changes nothing.
  pistol->BulletsInMag = 4;
  Events::ReloadRequested.Call();
  ASSERT_TRUE(player->IsReloading);
  EventRecorder events;
  player->SetCurrentWeapon(0);
  EXPECT_FALSE(player->IsReloading);
  EXPECT_FALSE(pistol->IsReloading());
  EXPECT_TRUE(pistol->IsLockOpen());
  Mark("FinishedReloading");
  EXPECT_EQ(pistol->BulletsInMag, 4);
  EXPECT_EQ(rifle->BulletsInMag, 30);
  EXPECT_EQ(events.Count("PlayerReloaded"), 0);
}

TEST_F(WeaponsTest, ASlotAskedForDuringAChangeIsTakenWhenItEnds) {
  struct Case {
    const char* name;
    std::vector<int> asked;  // slots asked for during the change to the pistol
    int after;               // the slot the next change goes to (-1: none)
  };
  const Case cases[] = {
      {"one key", {0}, 0},
      {"the last one wins", {0, 1}, 1},  // the pistol's own key puts it away again
      {"an empty slot is no request", {0, 5}, 0},
      {"nothing asked", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.Clear();
    SetUp();
    Armed();
    Events::SwapWeaponRequested.Call(1);
    Mark("StartChangingWeapon");
    for (int slot : c.asked) Events::SwapWeaponRequested.Call(slot);
    Mark("UnequipEvent");
    EXPECT_EQ(player->CurrentWeaponIndex, 1);
    Mark("FinishChangingWeapon");
    EXPECT_EQ(player->IsChangingWeapon(), c.after >= 0);
    if (c.after < 0) continue;
    PlayChangeAnimation();
    EXPECT_FALSE(player->IsChangingWeapon());
    if (c.after == 1) {
      EXPECT_TRUE(player->IsUnarmedMode);
    } else {
      EXPECT_EQ(player->CurrentWeaponBehaviour(), rifle);
    }
  }
}

TEST_F(WeaponsTest, NoShotBeforeTheStartingWeaponIsDrawn) {
  MakePlayer();
  Step();
  Events::FireRequested.Call();
  Mark("StartChangingWeapon");
  Events::FireRequested.Call();
  EXPECT_EQ(rifle->BulletsInMag, 30);
  EXPECT_FALSE(player->IsFire);
  Mark("UnequipEvent");
  Mark("FinishChangingWeapon");
  Events::FireRequested.Call();
  EXPECT_EQ(rifle->BulletsInMag, 29);
}

TEST_F(WeaponsTest, SwapIsIgnoredWhileReloadingOrDead) {
  Armed();
  rifle->BulletsInMag = 5;
  Events::ReloadRequested.Call();
  Events::SwapWeaponRequested.Call(1);
  EXPECT_EQ(player->CurrentWeaponIndex, 0);
  Mark("FinishedReloading");
  player->Die();
  Events::SwapWeaponRequested.Call(1);
  EXPECT_EQ(player->CurrentWeaponIndex, 0);
}

TEST_F(WeaponsTest, DropRules) {
  EventRecorder events;
  MakePlayer({.armed = false, .pistolPickUp = false});
  PlayChangeAnimation();
  Events::DropWeaponRequested.Call(0);  // unarmed: ignored even for a full slot
  EXPECT_EQ(player->weaponSettings.AllWeapons[0].Get(), rifle);

  Events::SwapWeaponRequested.Call(1);
  PlayChangeAnimation();
  ASSERT_EQ(player->CurrentWeaponBehaviour(), pistol);
  Events::DropWeaponRequested.Call(1);  // no pick-up component: stays
  EXPECT_EQ(player->weaponSettings.AllWeapons[1].Get(), pistol);

  events.Clear();
  Vec3 ahead = rifle->transform().position() + player->transform().forward() * 3.0f;
  Events::DropWeaponRequested.Call(0);  // another slot: into the world, the pistol stays in hand
  EXPECT_EQ(player->weaponSettings.AllWeapons[0].Get(), nullptr);
  EXPECT_EQ(player->CurrentWeaponBehaviour(), pistol);
  EXPECT_EQ(rifle->gameObject()->parent(), nullptr);
  EXPECT_TRUE(rifle->gameObject()->activeSelf());
  Vec3 p = rifle->transform().position();
  EXPECT_NEAR(p.x, ahead.x, 1e-4f);  // 3 m ahead of the player, at hand height
  EXPECT_NEAR(p.z, ahead.z, 1e-4f);
  EXPECT_NEAR(p.y, hand->transform().position().y, 1e-4f);
  EXPECT_EQ(events.names, (std::vector<std::string>{"PlayerDropWeapon"}));
  EXPECT_TRUE(player->CanPickUpWeapon());

  // Picking it up again fills the first empty slot and takes it into the hands.
  rifle->gameObject()->SetParent(hand, false);
  player->PickUpWeapon(rifle);
  EXPECT_EQ(player->weaponSettings.AllWeapons[0].Get(), rifle);
  EXPECT_EQ(player->CurrentWeaponIndex, 0);
  PlayChangeAnimation();
  EXPECT_EQ(player->CurrentWeaponBehaviour(), rifle);

  // Dropping the weapon in hand goes straight to unarmed.
  Events::DropWeaponRequested.Call(0);
  EXPECT_TRUE(player->IsUnarmedMode);
  EXPECT_EQ(player->CurrentWeaponIndex, -1);
  EXPECT_EQ(player->CurrentWeaponBehaviour(), nullptr);
  EXPECT_EQ(animator->GetInteger("WeaponMode"), -1);
}

TEST_F(WeaponsTest, AWeaponDroppedMidReloadFiresWhenTakenAgain) {
  Armed();
  rifle->BulletsInMag = 10;
  Events::ReloadRequested.Call();
  Events::DropWeaponRequested.Call(0);
  Mark("FinishedReloading");  // the reload animation ends with empty hands
  EXPECT_FALSE(player->IsReloading);
  EXPECT_EQ(rifle->BulletsInMag, 10);  // nothing moved
  rifle->gameObject()->SetParent(hand, false);
  player->PickUpWeapon(rifle);
  PlayChangeAnimation();
  Step();
  Events::FireRequested.Call();
  EXPECT_EQ(rifle->BulletsInMag, 9);
}

TEST_F(WeaponsTest, HeldFireEmptiesTheMagazineAtTheWeaponRateThenReloads) {
  EventRecorder events;
  ShotLog shots{&world};
  Armed();
  Events::PlayerFire += Bind<&ShotLog::OnPlayerFire>(&shots);
  events.Clear();
  auto* trigger = world.CreateObject("FireButton")->AddComponent<HoldFire>();
  for (int i = 0; i < 400 && shots.frames.size() < 30; ++i) Step();
  Step(30);
  Events::PlayerFire -= Bind<&ShotLog::OnPlayerFire>(&shots);
  ASSERT_EQ(shots.frames.size(), 30u);
  // Shots fall on frames, each on the first frame at or past the weapon's interval (8 or 9
  // frames at 60 a second for 0.14 s), so that they average 0.14 s.
  for (size_t i = 1; i < shots.frames.size(); ++i) {
    uint64_t gap = shots.frames[i] - shots.frames[i - 1];
    EXPECT_GE(gap, uint64_t(std::floor(0.14f / kDt))) << i;
    EXPECT_LE(gap, uint64_t(std::ceil(0.14f / kDt))) << i;
  }
  EXPECT_EQ(rifle->BulletsInMag, 0);
  EXPECT_TRUE(player->IsReloading);
  EXPECT_EQ(events.Count("PlayerFire"), 30);
  // The 30th shot asks for the reload straight after it.
  ASSERT_GE(events.names.size(), 2u);
  EXPECT_EQ(events.names.back(), "ReloadRequested");
  EXPECT_EQ(events.names[events.names.size() - 2], "PlayerFire");
  EXPECT_TRUE(player->IsFire);
  Mark("FinishedReloading");
  EXPECT_EQ(rifle->BulletsInMag, 30);
  EXPECT_EQ(rifle->BulletsAmount, 0);
  EXPECT_FALSE(player->IsReloading);
  world.Destroy(trigger->gameObject());
  Step(3);
  EXPECT_FALSE(player->IsFire);
  EXPECT_EQ(events.Count("PlayerReloaded"), 1);
}

// Held fire averages the weapon's rate at any frame rate: the part of a frame that overruns
// the interval is carried to the next shot. Shots still leave on frames.
TEST_F(WeaponsTest, HeldFireAveragesTheWeaponRateAtAnyFrameRate) {
  struct Case {
    float fps;
    float shootFrequency;
  };
  const Case cases[] = {{30, 0.14f}, {60, 0.14f}, {144, 0.14f}, {30, 0.3f}, {60, 0.3f}, {144, 0.3f}, {60, 1.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.shootFrequency << " s");
    world.Clear();
    SetUp();
    Armed({.tune = [&](PlayerBehaviour&) {
      rifle->ShootFrequency = c.shootFrequency;
      rifle->MagCapacity = rifle->BulletsInMag = 1000;
    }});
    ShotLog shots{&world};
    Events::PlayerFire += Bind<&ShotLog::OnPlayerFire>(&shots);
    world.CreateObject("FireButton")->AddComponent<HoldFire>();
    const float dt = 1 / c.fps;
    for (int i = 0; i < int(c.fps * 12); ++i) world.Step(dt);
    Events::PlayerFire -= Bind<&ShotLog::OnPlayerFire>(&shots);
    ASSERT_GE(shots.frames.size(), 10u);
    float average = float(shots.frames.back() - shots.frames.front()) * dt / float(shots.frames.size() - 1);
    EXPECT_NEAR(average, c.shootFrequency, c.shootFrequency * 0.02f);
    for (size_t i = 1; i < shots.frames.size(); ++i)  // never two shots closer than a frame short
      EXPECT_GT(float(shots.frames[i] - shots.frames[i - 1]) * dt, c.shootFrequency - dt) << i;
  }
}

// An empty weapon with no reserve: a dry click once per press, no shot, no noise, no reload.
TEST_F(WeaponsTest, AnEmptyWeaponClicksOncePerPressAndIsNotHeard) {
  Armed({.tune = [&](PlayerBehaviour&) {
    rifle->FireSound = rifle->gameObject()->AddComponent<rf::AudioSource>();
    rifle->FireSound->playOnAwake = false;
    rifle->DryFireSound = Clip("empty_click");
  }});
  rifle->BulletsInMag = 0;
  rifle->BulletsAmount = 0;
  auto* source = rifle->FireSound.Get();
  EventRecorder events;
  auto press = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      Events::FireRequested.Call();
      Step();
    }
  };
  press(1);  // pressed
  EXPECT_TRUE(source->isPlaying());
  press(40);  // held on: the click dies away and no other follows
  EXPECT_FALSE(source->isPlaying());
  Step();    // let go
  press(1);  // and pressed again
  EXPECT_TRUE(source->isPlaying());
  Step(30);
  EXPECT_EQ(events.Count("PlayerFire"), 0);
  EXPECT_EQ(events.Count("ReloadRequested"), 0);
  EXPECT_FALSE(player->IsFire);
  EXPECT_FALSE(player->IsReloading);
  EXPECT_EQ(player->Noise(), 0);
  nlohmann::json state;
  source->WriteState(state);
  EXPECT_EQ(state["clip"], "");  // the click is a one-shot: the shot clip is left alone
}

TEST_F(WeaponsTest, AReloadPlaysItsSound) {
  Armed({.tune = [&](PlayerBehaviour&) {
    rifle->FireSound = rifle->gameObject()->AddComponent<rf::AudioSource>();
    rifle->FireSound->playOnAwake = false;
    rifle->ReloadSound = Clip("reload");
  }});
  rifle->BulletsInMag = 3;
  Step();
  ASSERT_FALSE(rifle->FireSound->isPlaying());
  Events::ReloadRequested.Call();
  EXPECT_TRUE(rifle->FireSound->isPlaying());
}

struct ReloadCase {
  int mag, reserve;
  bool reloads;
  int magAfter, reserveAfter;
};

TEST_F(WeaponsTest, ReloadMovesWhatFitsFromTheReserve) {
  const ReloadCase cases[] = {
      {12, 5, true, 17, 0},
      {12, 30, true, 30, 12},
      {0, 30, true, 30, 0},
      {30, 30, false, 30, 30},  // full magazine
      {10, 0, false, 10, 0},    // empty reserve
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mag << "/" << c.reserve);
    world.Clear();
    SetUp();
    Armed();
    rifle->BulletsInMag = c.mag;
    rifle->BulletsAmount = c.reserve;
    Events::ReloadRequested.Call();
    EXPECT_EQ(player->IsReloading, c.reloads);
    EXPECT_EQ(rifle->IsReloading(), c.reloads);
    if (c.reloads) Mark("FinishedReloading");
    EXPECT_EQ(rifle->BulletsInMag, c.magAfter);
    EXPECT_EQ(rifle->BulletsAmount, c.reserveAfter);
  }
}

TEST_F(WeaponsTest, TheLockStaysClosedThroughAReload) {
  Armed();
  Events::FireRequested.Call();
  ASSERT_EQ(rifle->BulletsInMag, 29);
  EXPECT_FALSE(rifle->IsLockOpen());
  Events::ReloadRequested.Call();  // between two shots
  Step(int(0.5f / kDt));           // the rate timer runs out during the reload
  EXPECT_FALSE(rifle->IsLockOpen());
  Events::FireRequested.Call();
  EXPECT_EQ(rifle->BulletsInMag, 29);
  Mark("FinishedReloading");
  EXPECT_TRUE(rifle->IsLockOpen());
  Events::FireRequested.Call();
  EXPECT_EQ(rifle->BulletsInMag, 29);  // 30 after the reload, one shot
}

TEST_F(WeaponsTest, APutAwayWeaponComesBackWithItsLockOpen) {
  Armed();
  Events::FireRequested.Call();
  Events::SwapWeaponRequested.Call(1);
  PlayChangeAnimation();  // the rifle goes inactive while its lock timer runs
  Step(30);
  Events::SwapWeaponRequested.Call(0);
  PlayChangeAnimation();
  EXPECT_TRUE(rifle->IsLockOpen());
}

TEST_F(WeaponsTest, IsFireLastsTwoFrameEndsAndNeedsAWeaponInHand) {
  MakePlayer({.armed = false});
  PlayChangeAnimation();
  Step();
  Events::FireRequested.Call();  // empty hands: nothing fires, nothing is heard
  EXPECT_FALSE(player->IsFire);
  EXPECT_EQ(player->Noise(), 0);

  Events::SwapWeaponRequested.Call(0);
  PlayChangeAnimation();
  Step();
  Events::FireRequested.Call();
  EXPECT_TRUE(player->IsFire);
  Step();
  EXPECT_TRUE(player->IsFire);  // two frame ends after the request
  Step();
  EXPECT_FALSE(player->IsFire);
}

TEST_F(WeaponsTest, MuzzleTurnsTowardTheAimPoint) {
  Armed();
  auto* muzzle = rifle->BulletPosition.Get();
  // No camera: the aim point is the LookAt object.
  Step();
  EXPECT_EQ(player->FirePoint, lookAt->transform().position());
  EXPECT_EQ(player->FireHitObject.Get(), nullptr);
  Events::FireRequested.Call();
  Vec3 toLookAt = rf::math::Normalize(lookAt->transform().position() - muzzle->transform().position());
  EXPECT_GT(glm::dot(muzzle->transform().forward(), toLookAt), 0.9999f);

  // No aim point at all: the fixed orientation points the muzzle straight up.
  player->IkSettings.LookAt = nullptr;
  Step(20);
  EXPECT_EQ(player->FirePoint, Vec3(0));
  Events::FireRequested.Call();
  EXPECT_GT(glm::dot(muzzle->transform().forward(), Vec3(0, 1, 0)), 0.9999f);

  // A camera looking at a wall: the aim point is where its centre ray hits.
  auto* wall = world.CreateObject("Wall");
  wall->transform().SetPosition({0, 1.5f, 10});
  wall->AddComponent<rf::BoxCollider>()->size = {10, 10, 1};
  auto* cam = world.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().SetPosition({2, 1.5f, -3});  // over the shoulder, clear of the capsule
  cam->AddComponent<rf::Camera>();
  Step();
  EXPECT_EQ(player->FireHitObject.Get(), wall);
  EXPECT_NEAR(player->FirePoint.z, 9.5f, 0.01f);
}

TEST_F(WeaponsTest, AimGuards) {
  struct Case {
    const char* name;
    std::function<void(WeaponsTest&)> setUp;
  };
  const Case cases[] = {
      {"reloading", [](WeaponsTest& t) {
         t.rifle->BulletsInMag = 3;
         Events::ReloadRequested.Call();
       }},
      {"no aiming on this weapon", [](WeaponsTest& t) { t.rifle->ScopeSettings.IsAimingAvailable = false; }},
      {"unarmed", [](WeaponsTest& t) {
         Events::SwapWeaponRequested.Call(0);
         t.PlayChangeAnimation();
       }},
      {"changing weapon", [](WeaponsTest& t) {
         Events::SwapWeaponRequested.Call(1);
         t.Mark("StartChangingWeapon");
       }},
      {"dead", [](WeaponsTest& t) { t.player->Die(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.Clear();
    SetUp();
    Armed();
    c.setUp(*this);
    EventRecorder events;
    Events::AimActivateRequested.Call();
    EXPECT_FALSE(player->IsAiming);
    EXPECT_EQ(events.Count("PlayerAimActivated"), 0);
  }
}

TEST_F(WeaponsTest, ActionsThatEndAiming) {
  struct Case {
    const char* name;
    std::function<void(WeaponsTest&)> act;
  };
  const Case cases[] = {
      {"jump", [](WeaponsTest&) { Events::JumpRequested.Call(); }},
      {"reload", [](WeaponsTest& t) {
         t.rifle->BulletsInMag = 3;
         Events::ReloadRequested.Call();
       }},
      {"weapon change", [](WeaponsTest&) { Events::SwapWeaponRequested.Call(1); }},
      {"drop", [](WeaponsTest&) { Events::DropWeaponRequested.Call(0); }},
      {"death", [](WeaponsTest& t) { t.player->TakeHitDamage(100); }},
      {"toggle", [](WeaponsTest&) { Events::AimActivateRequested.Call(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.Clear();
    SetUp();
    auto* scopeParent = world.CreateObject("ScopeParent");
    auto* scopePose = world.CreateObject("ScopePose", scopeParent);
    scopePose->transform().SetLocalPosition({0, -0.1f, 0.2f});
    Armed({.tune = [&](PlayerBehaviour&) {
      rifle->ScopeSettings.WeaponParent = scopeParent;
      rifle->ScopeSettings.WeaponLocalPositionRotation = scopePose;
    }});
    Vec3 handPose = rifle->transform().localPosition();
    EventRecorder events;
    Events::AimActivateRequested.Call();
    ASSERT_TRUE(player->IsAiming);
    EXPECT_EQ(rifle->gameObject()->parent(), scopeParent);  // the first-person scope pose
    EXPECT_EQ(rifle->transform().localPosition(), scopePose->transform().localPosition());
    c.act(*this);
    EXPECT_FALSE(player->IsAiming);
    EXPECT_EQ(events.names[0], "PlayerAimActivated");
    EXPECT_EQ(events.Count("PlayerAimDeactivated"), 1);
    if (player->weaponSettings.AllWeapons[0]) {
      EXPECT_EQ(rifle->gameObject()->parent(), hand);  // back in the hand pose
      EXPECT_EQ(rifle->transform().localPosition(), handPose);
    }
  }
}

TEST_F(WeaponsTest, ScopeKickReturnsToThePose) {
  auto* scopeParent = world.CreateObject("ScopeParent");
  auto* scopePose = world.CreateObject("ScopePose", scopeParent);
  Armed({.tune = [&](PlayerBehaviour&) {
    rifle->ScopeSettings.WeaponParent = scopeParent;
    rifle->ScopeSettings.WeaponLocalPositionRotation = scopePose;
  }});
  Events::AimActivateRequested.Call();
  Events::FireRequested.Call();
  // Kicked 3 degrees up, and a tenth of the way back at once and in every frame after.
  auto pitch = [&] { return rf::math::DeltaAngle(0, rifle->transform().localEulerAngles().x); };
  EXPECT_NEAR(pitch(), -3 * 0.9f, 1e-3f);
  Step(3);
  EXPECT_NEAR(pitch(), -3 * std::pow(0.9f, 4.0f), 1e-3f);
  Step(150);
  EXPECT_NEAR(rf::math::Length(rifle->transform().localEulerAngles()), 0, 1e-4f);
}

TEST_F(WeaponsTest, BodyPoseAndLeftHandFollowTheWeapon) {
  auto* spine = world.CreateObject("Spine");
  Armed({.tune = [&](PlayerBehaviour& p) { p.IkSettings.Spine = spine; }});
  Step();
  EXPECT_TRUE(animator->GetBool("IsAiming"));  // armed and standing: weapon raised, no scope
  Vec3 toTarget = rf::math::Normalize(lookAt->transform().position() - spine->transform().position());
  EXPECT_GT(glm::dot(spine->transform().forward(), toTarget), 0.9999f);
  EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(rf::IKGoal::LeftHand), 1);
  EXPECT_EQ(animator->GetIKPosition(rf::IKGoal::LeftHand), rifle->LeftHandIk->transform().position());

  Events::AimActivateRequested.Call();  // a first-person scope: the hand lets go
  Step();
  EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(rf::IKGoal::LeftHand), 0);
  Events::AimActivateRequested.Call();

  InputController::IsRun = true;
  InputController::VerticalMovement = 1;
  Step(5);
  ASSERT_TRUE(player->IsRunning);
  EXPECT_FALSE(animator->GetBool("IsAiming"));

  // The pistol aims over the shoulder: the hand stays on the grip.
  InputController::IsRun = false;
  Events::SwapWeaponRequested.Call(1);
  PlayChangeAnimation();
  Events::AimActivateRequested.Call();
  Step();
  ASSERT_TRUE(player->IsAiming);
  EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(rf::IKGoal::LeftHand), 1);
  EXPECT_EQ(pistol->gameObject()->parent(), hand);  // no scope pose
}

TEST_F(WeaponsTest, MenuWeaponReplacesTheStartingWeapon) {
  struct Case {
    const char* tag;
    int slot;
  };
  for (Case c : {Case{"Pistol", 1}, Case{"Rifle", 0}, Case{"Launcher", 0}, Case{"", 0}}) {
    SCOPED_TRACE(c.tag);
    world.Clear();
    SetUp();
    rf::SetPrefsFolder(std::filesystem::temp_directory_path() / ("rimfire_player_" + std::to_string(::getpid())));
    SaveLoad::SetWeaponTag(c.tag);
    MakePlayer({.tune = [](PlayerBehaviour& p) { p.gameObject()->AddComponent<PlayerMenuWeapon>(); }});
    Step();
    EXPECT_EQ(player->CurrentWeaponIndex, c.slot);
    EXPECT_FALSE(player->IsUnarmedMode);
    PlayChangeAnimation();
    EXPECT_EQ(player->CurrentWeaponBehaviour(), c.slot == 1 ? pistol : rifle);
  }
  SaveLoad::SetWeaponTag("");
}

TEST_F(WeaponsTest, WeaponSwayLagsTheLookWhileAiming) {
  Armed();
  auto* view = world.CreateObject("WeaponView");
  view->transform().SetLocalPosition({0.1f, 0.2f, 0.3f});
  auto* sway = view->AddComponent<WeaponSway>();
  Step();
  Events::AimActivateRequested.Call();
  InputController::HorizontalRotation = 10;  // -0.05, clamped to -0.03
  InputController::VerticalRotation = -2;    // +0.01
  Step(120);
  EXPECT_NEAR(view->transform().localPosition().x, 0.1f - 0.03f, 1e-3f);
  EXPECT_NEAR(view->transform().localPosition().y, 0.2f + 0.01f, 1e-3f);
  EXPECT_FALSE(sway->onceSet);
  Events::AimActivateRequested.Call();
  Step();
  EXPECT_EQ(view->transform().localPosition(), Vec3(0.1f, 0.2f, 0.3f));  // at once
  view->transform().SetLocalPosition({1, 1, 1});
  Step();
  EXPECT_EQ(view->transform().localPosition(), Vec3(1, 1, 1));  // later frames leave it alone
}

TEST_F(WeaponsTest, HeadBobMovesTheViewOnlyWhileAimingAndMoving) {
  Armed();
  auto* view = world.CreateObject("HeadView");
  view->transform().SetLocalPosition({0, 1.6f, 0});
  view->AddComponent<HeadBob>();
  Step();
  InputController::VerticalMovement = 1;
  Step(5);
  EXPECT_FLOAT_EQ(view->transform().localPosition().y, 1.6f);  // not aiming
  Events::AimActivateRequested.Call();
  Step();
  EXPECT_FLOAT_EQ(view->transform().localPosition().y, 1.6f);  // the phase starts at 0
  float highest = 0;
  for (int i = 0; i < 120; ++i) {
    Step();
    highest = std::max(highest, std::abs(view->transform().localPosition().y - 1.6f));
  }
  EXPECT_NEAR(highest, 0.1f * kDt, 0.1f * kDt * 0.02f);
  InputController::VerticalMovement = 0;
  Step();
  EXPECT_FLOAT_EQ(view->transform().localPosition().y, 1.6f);
}

}  // namespace
}  // namespace rimfire::test
