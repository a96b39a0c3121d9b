// The player on foot: walking and running speeds, jumps, gravity, crouching, noise, health and
// death, set-up checks and the trace state.
#include <cmath>

#include "game/projectiles/bullet.h"
#include "tests/player/player_scene.h"

namespace rimfire::test {
namespace {

using rf::Vec3;

// Plays the player character through scripted input and checks what comes out: position, flags,
// animator parameters, noise, health and the order of announced events. Tests build a player, step
// the world so that input and physics take hold, then raise requests through Events or set
// InputController fields, which are shared static state. Requests act at once, while movement
// needs steps to show. Table tests clear the world and call SetUp again before each row, so that
// nothing carries over between rows. Event lists are compared whole and in order, so an extra or a
// swapped announcement fails a test too.
class MovementTest : public PlayerSceneTest {};

// One row: the stick, the run button and the stance go in, while running and velocity are what
// must come out. The two outputs are separate because a character can count as running without
// moving at sprint speed, as the unarmed strafe at 4 m/s shows.
struct SpeedCase {
  const char* name;
  float forward, strafe;
  bool run, armed, crouch;
  bool running;
  Vec3 velocity;  // local metres per second once the stick has settled
};

TEST_F(MovementTest, PlanarSpeedFollowsStanceAndTheRunThreshold) {
  // The run threshold is strict: 0.3 forward walks at 4 m/s and 0.31 sprints at 7. The diagonal
  // row expects 4 * 0.7071 = 2.83 m/s on each axis, so the total stays 4 and not 5.66.
  const SpeedCase cases[] = {
      {"partial stick walks at full speed", 0.1f, 0, false, true, false, false, {0, 0, 4}},
      {"run at exactly 0.3 forward is a walk", 0.3f, 0, true, true, false, false, {0, 0, 4}},
      {"run just past 0.3 sprints", 0.31f, 0, true, true, false, true, {0, 0, 7}},
      {"unarmed strafe runs at strafe speed", 0, 1, true, false, false, true, {4, 0, 0}},
      {"backwards never sprints", -1, 0, true, true, false, false, {0, 0, -4}},
      {"crouched walk", 1, 0, false, true, true, false, {0, 0, 2.5f}},
      {"crouched run request stays crouched speed", 1, 0, true, true, true, false, {0, 0, 2.5f}},
      {"diagonal is normalised", 1, 1, false, true, false, false, {4 * 0.70710678f, 0, 4 * 0.70710678f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.Clear();
    SetUp();
    MakePlayer({.armed = c.armed});
    Step(2);
    if (c.crouch) Events::CrouchRequested.Call();
    InputController::VerticalMovement = c.forward;
    InputController::HorizontalMovement = c.strafe;
    InputController::IsRun = c.run;
    // At 1/60 s a step the stick moves 0.25 per step, so a full push from 0 to 1 takes 4 steps and
    // 10 leave a margin.
    Step(10);  // the stick value settles (15 units per second)
    // The animator gets the stick as pushed, not the normalised direction: on the diagonal both
    // parameters are 1 although each axis moves at only 2.83 m/s.
    EXPECT_FLOAT_EQ(animator->GetFloat("Forward"), c.forward);
    EXPECT_FLOAT_EQ(animator->GetFloat("Strafe"), c.strafe);
    EXPECT_EQ(player->IsRunning, c.running);
    EXPECT_EQ(animator->GetBool("IsRun"), c.running);
    Vec3 before = Position();
    Step(30);
    // Averaging over 30 steps, half a second, starts after the stick has settled, so the ramp-up
    // does not pull the speed down.
    Vec3 v = (Position() - before) / (30 * kDt);
    EXPECT_NEAR(v.x, c.velocity.x, 0.05f);
    EXPECT_NEAR(v.z, c.velocity.z, 0.05f);
    EXPECT_NEAR(v.y, 0, 0.01f);
    EXPECT_TRUE(player->IsGrounded);
  }
}

// The walk parameters follow the speed the body really makes, not the stick: walking into a
// wall stands still instead of stepping in place, sliding along one steps slower.
TEST_F(MovementTest, TheStepsFollowTheSpeedTheBodyReallyMakes) {
  struct Case {
    const char* name;
    float yaw;  // the character's heading; the wall, if any, stands across +Z
    bool wall;
    // The part of the wanted speed that the wall lets through: at 45 degrees only the component
    // along the wall survives, cos 45 = 0.7071.
    float share;  // MoveSpeed once settled
  };
  const Case cases[] = {
      {"open ground", 0, false, 1},
      {"head on into a wall", 0, true, 0},
      {"at 45 degrees along a wall", 45, true, 0.7071f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.Clear();
    SetUp();
    if (c.wall) {
      auto* wall = world.CreateObject("Wall");
      // The wall is 1 m deep and centred at z = 1.5, so its near face stands at z = 1. It is 40 m
      // wide so that the sliding case cannot reach its end.
      wall->transform().SetPosition({0, 1.5f, 1.5f});
      wall->AddComponent<rf::BoxCollider>()->size = {40, 3, 1};
    }
    MakePlayer();
    player->transform().SetEulerAngles({0, c.yaw, 0});
    Step(2);
    InputController::VerticalMovement = 1;
    Step(60);  // well into the wall
    EXPECT_NEAR(animator->GetFloat("MoveSpeed"), c.share, 0.03f);
    EXPECT_NEAR(animator->GetFloat("Forward"), c.share, 0.03f);
    InputController::VerticalMovement = 0;
    Step(30);
    EXPECT_NEAR(animator->GetFloat("MoveSpeed"), 1, 1e-4f);  // standing: nothing to pace
  }
}

TEST_F(MovementTest, MovementFollowsTheCharactersFacing) {
  MakePlayer();
  player->transform().SetEulerAngles({0, 90, 0});
  InputController::VerticalMovement = 1;
  // Lets the stick reach full deflection before the measured stretch begins.
  Step(12);
  Vec3 before = Position();
  Step(30);
  Vec3 v = (Position() - before) / (30 * kDt);
  EXPECT_NEAR(v.x, 4, 0.05f);  // forward turned toward +X
  EXPECT_NEAR(v.z, 0, 0.05f);
}

TEST_F(MovementTest, WalkingOffALedgeStartsTheFallAtTheResetSpeed) {
  // A 3 m platform under the player; the ground far below.
  auto* platform = world.CreateObject("Platform");
  platform->transform().SetPosition({0, 1.5f, 0});
  platform->AddComponent<rf::BoxCollider>()->size = {2, 3, 2};
  MakePlayer({.position = {0, 3, 0}});
  Step(5);
  ASSERT_TRUE(player->IsGrounded);
  InputController::VerticalMovement = 1;
  float lastY = Position().y;
  int airborneFrames = 0;
  float firstDrop = 0, secondDrop = 0;
  // Stops at the second airborne frame, or after 120 steps so that a player who never falls fails
  // the assertion below instead of looping forever.
  for (int i = 0; i < 120 && airborneFrames < 2; ++i) {
    Step();
    float y = Position().y;
    if (!player->IsGrounded) {
      (airborneFrames == 0 ? firstDrop : secondDrop) = lastY - y;
      ++airborneFrames;
    }
    lastY = y;
  }
  ASSERT_EQ(airborneFrames, 2);
  // Gravity is added before the move: the first frame falls (1.2 + 0.1635) / 60 = 0.0227 m and the
  // second, with two frames of gravity, 0.0255 m. Fall speed built up while standing on the
  // platform would make the first drop larger.
  EXPECT_NEAR(firstDrop, (1.2f + 9.81f * kDt) * kDt, 1e-4f);
  EXPECT_NEAR(secondDrop, (1.2f + 2 * 9.81f * kDt) * kDt, 1e-4f);
}

TEST_F(MovementTest, JumpNeedsGroundAndAnEndedImpulse) {
  EventRecorder events;
  MakePlayer();
  Step(3);
  Events::JumpRequested.Call();
  // Noise serves as the probe for the impulse in this test: 7 while it lasts, 0 once it is over or
  // when a request was refused.
  EXPECT_EQ(player->Noise(), 7);  // the impulse is on at once
  Step(12);                       // 0.2 s: still inside the 0.25 s impulse
  float risen = Position().y;
  EXPECT_GT(risen, 1.0f);
  Events::JumpRequested.Call();  // ignored: the impulse has not ended
  Step(4);                       // 0.27 s: the first impulse is over
  EXPECT_EQ(player->Noise(), 0);
  ASSERT_FALSE(player->IsGrounded);
  Events::JumpRequested.Call();  // ignored: airborne
  EXPECT_EQ(player->Noise(), 0);
  for (int i = 0; i < 120 && !player->IsGrounded; ++i) Step();
  EXPECT_TRUE(player->IsGrounded);
  Step(30);
  EXPECT_NEAR(Position().y, 0, 0.1f);
  Events::JumpRequested.Call();  // back on the ground: a new jump
  EXPECT_EQ(player->Noise(), 7);
  // A jump from a standing pose must not announce standing up; that event belongs to leaving a
  // crouch.
  EXPECT_EQ(events.Count("PlayerStand"), 0);
}

TEST_F(MovementTest, CrouchTogglesTheCapsuleAndAJumpOnlyStandsUp) {
  EventRecorder events;
  MakePlayer();
  Step(2);
  Events::CrouchRequested.Call();
  EXPECT_TRUE(player->IsCrouching);
  EXPECT_TRUE(animator->GetBool("IsCrouch"));
  EXPECT_FLOAT_EQ(capsule->height, 1.2f);
  // The centre is half the height, 0.6 for 1.2 and 0.9 for 1.8, which keeps the capsule's bottom
  // at the feet when the height changes.
  EXPECT_EQ(capsule->center, Vec3(0, 0.6f, 0));
  // While crouched the request is used up by standing, so a second one would be needed to leave
  // the ground.
  Events::JumpRequested.Call();
  EXPECT_FALSE(player->IsCrouching);
  EXPECT_FALSE(animator->GetBool("IsCrouch"));
  EXPECT_FLOAT_EQ(capsule->height, 1.8f);
  EXPECT_EQ(capsule->center, Vec3(0, 0.9f, 0));
  EXPECT_EQ(player->Noise(), 0);  // no jump impulse
  Step(10);
  EXPECT_NEAR(Position().y, 0, 0.1f);
  EXPECT_EQ(events.names, (std::vector<std::string>{"PlayerCrouch", "PlayerStand"}));

  player->Die();
  Events::CrouchRequested.Call();  // ignored while dead
  EXPECT_FALSE(player->IsCrouching);
}

struct NoiseCase {
  const char* name;
  bool fire, crouch, moving, reloading;
  float noise;
};

TEST_F(MovementTest, NoiseTable) {
  // The rows fix which source wins when several apply: firing beats crouching and moving, and
  // moving beats reloading (5, not 3). Crouching lowers the noise of movement from 5 to 3.
  const NoiseCase cases[] = {
      {"firing while crouched", true, true, false, false, 30},
      {"firing while moving", true, false, true, false, 30},
      {"reloading while standing still", false, false, false, true, 3},
      {"crouched and moving", false, true, true, false, 3},
      {"walking", false, false, true, false, 5},
      {"moving while reloading", false, false, true, true, 5},
      {"standing still", false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.Clear();
    SetUp();
    MakePlayer();
    PlayChangeAnimation();
    Step(2);
    if (c.crouch) Events::CrouchRequested.Call();
    if (c.moving) InputController::VerticalMovement = 1;
    if (c.reloading) {
      // With 10 of 30 rounds left there is something to reload; the assertion ends the test if the
      // reload did not start, since the noise would then prove nothing.
      rifle->BulletsInMag = 10;
      Events::ReloadRequested.Call();
      ASSERT_TRUE(player->IsReloading);
    }
    Step(3);
    // Fired after the steps and read straight away, so the noise is checked in the same frame as
    // the request.
    if (c.fire) Events::FireRequested.Call();
    EXPECT_EQ(player->Noise(), c.noise);
    EXPECT_EQ(player->GetNoise(), c.noise);
  }
}

TEST_F(MovementTest, JumpAnimationMarksSetIsJumpingAndBlockRunning) {
  MakePlayer({.armed = false});
  Step(2);
  InputController::IsRun = true;
  InputController::VerticalMovement = 1;
  Step(5);
  EXPECT_TRUE(player->IsRunning);
  Mark("StartJumping");
  // The flags are read after a step, giving the update a chance to recompute running. Stick and
  // run button stay pressed throughout, so running comes back by itself once the jump ends.
  Step();
  EXPECT_TRUE(player->IsJumping);
  EXPECT_TRUE(animator->GetBool("IsJumping"));
  EXPECT_FALSE(player->IsRunning);
  Mark("FinishedJumping");
  Step();
  EXPECT_FALSE(animator->GetBool("IsJumping"));
  EXPECT_TRUE(player->IsRunning);
}

TEST_F(MovementTest, DamageClampsAndDeathIsAnnouncedOnceAfterTheChange) {
  EventRecorder events;
  MakePlayer();
  Step();
  events.Clear();
  for (float expected : {70.0f, 40.0f, 10.0f}) {
    player->TakeHitDamage(30);
    EXPECT_FLOAT_EQ(player->hp, expected);
  }
  EXPECT_TRUE(player->IsAlive);
  // 10 - 30 would be -20; health stops at 0, and the change is announced before the death.
  player->TakeHitDamage(30);
  EXPECT_FLOAT_EQ(player->hp, 0);
  EXPECT_FALSE(player->IsAlive);
  EXPECT_FALSE(capsule->enabled());
  EXPECT_EQ(events.names, (std::vector<std::string>{"PlayerChangedHP", "PlayerChangedHP", "PlayerChangedHP",
                                                    "PlayerChangedHP", "PlayerDied"}));
  // After death hits still clamp and announce the change, but nobody dies twice.
  events.Clear();
  player->TakeHitDamage(10);
  // Even an increase of 0 announces a change, which is why two events are expected below.
  player->IncreaseHP(0);
  EXPECT_FLOAT_EQ(player->hp, 0);
  EXPECT_EQ(events.names, (std::vector<std::string>{"PlayerChangedHP", "PlayerChangedHP"}));
  // Dead: movement and requests stop.
  InputController::VerticalMovement = 1;
  Vec3 before = Position();
  Step(10);
  EXPECT_EQ(Position(), before);
}

TEST_F(MovementTest, EnemyBulletsHurtUntilTheFourthKills) {
  EventRecorder events;
  MakePlayer();
  Step();
  auto shoot = [&] {
    // Built under construction so that speed, damage, lifetime and layers are set before
    // FinishConstruction completes the object.
    auto* o = world.CreateObjectUnderConstruction("EnemyBullet");
    o->transform().SetPosition({0, 1.2f, 6});
    o->transform().SetEulerAngles({0, 180, 0});  // toward the player
    auto* b = o->AddComponent<EnemyBullet>();
    b->speed = 100;
    b->damage = 30;
    b->lifeTime = 1;
    b->hitLayers = rf::layers::Bit(8);
    world.FinishConstruction(o);
    // Six steps are 0.1 s, or 10 m at 100 m/s: enough to cross the 6 m to the player, and well
    // within the bullet's 1 s lifetime.
    Step(6);
  };
  for (float expected : {70.0f, 40.0f, 10.0f}) {
    shoot();
    EXPECT_FLOAT_EQ(player->hp, expected);
  }
  EXPECT_EQ(events.names, (std::vector<std::string>{"PlayerChangedHP", "PlayerBulletHit", "PlayerChangedHP",
                                                    "PlayerBulletHit", "PlayerChangedHP", "PlayerBulletHit"}));
  events.Clear();
  shoot();
  EXPECT_FLOAT_EQ(player->hp, 0);
  EXPECT_FALSE(player->IsAlive);
  // Damage is applied before the hit is announced, so on the fatal shot the death comes between
  // the health change and the bullet hit.
  EXPECT_EQ(events.names, (std::vector<std::string>{"PlayerChangedHP", "PlayerDied", "PlayerBulletHit"}));
}

TEST_F(MovementTest, DrivingHidesTheWeaponAndTheCapsule) {
  EventRecorder events;
  MakePlayer();
  PlayChangeAnimation();
  Step();
  Events::AimActivateRequested.Call();
  // Drops the events of set-up and aiming, leaving only what entering the vehicle raises.
  events.Clear();
  player->IsDrivingVehicle = true;  // as the vehicle ability does before it announces
  Events::PlayerGetInVehicle.Call();
  EXPECT_TRUE(animator->GetBool("InVehicle"));
  EXPECT_FALSE(player->IsAiming);
  EXPECT_FALSE(rifle->gameObject()->activeSelf());
  EXPECT_FALSE(capsule->detectCollisions);
  EXPECT_EQ(events.names, (std::vector<std::string>{"PlayerAimDeactivated"}));
  // Driving: no movement, no jumps, no reloads, no aiming; the fire request still marks IsFire.
  InputController::VerticalMovement = 1;
  Vec3 seat = Position();
  Step(10);
  EXPECT_EQ(Position(), seat);
  Events::JumpRequested.Call();
  Events::AimActivateRequested.Call();
  Events::FireRequested.Call();
  EXPECT_FALSE(player->IsAiming);
  EXPECT_TRUE(player->IsFire);
  EXPECT_EQ(rifle->BulletsInMag, 30);
  // The fire flag alone sets the noise to 30, although no round has left the magazine.
  EXPECT_EQ(player->Noise(), 30);

  player->IsDrivingVehicle = false;
  Events::PlayerGetOutVehicle.Call();
  EXPECT_FALSE(animator->GetBool("InVehicle"));
  EXPECT_TRUE(rifle->gameObject()->activeSelf());
  EXPECT_FALSE(capsule->detectCollisions);
  // Three steps are 0.05 s, which holds two whole physics steps (0.04 s); collisions are still off
  // right after getting out.
  Step(3);  // two physics steps of 0.02 s later
  EXPECT_TRUE(capsule->detectCollisions);
}

TEST_F(MovementTest, EnteringACarSettlesAChangeAReloadOrAJumpUnderWay) {
  MakePlayer();
  PlayChangeAnimation();
  Step();
  rifle->BulletsInMag = 5;
  Events::ReloadRequested.Call();
  player->IsDrivingVehicle = true;
  Events::PlayerGetInVehicle.Call();  // the driving pose cuts the reload clip short
  EXPECT_FALSE(player->IsReloading);
  player->IsDrivingVehicle = false;
  Events::PlayerGetOutVehicle.Call();
  Events::FireRequested.Call();
  // The count goes from 5 to 4, so the interrupted reload added no rounds either.
  EXPECT_EQ(rifle->BulletsInMag, 4);  // the abandoned reload left the rifle unlocked

  Events::SwapWeaponRequested.Call(1);
  Mark("StartChangingWeapon");
  Mark("StartJumping");
  player->IsDrivingVehicle = true;
  Events::PlayerGetInVehicle.Call();  // before the unequip moment and the landing
  EXPECT_FALSE(player->IsSwapingWeapon);
  EXPECT_FALSE(player->IsJumping);
  // The swap is completed rather than cancelled: the pistol is current although the animation
  // never reached the moment of unequipping the rifle.
  EXPECT_EQ(player->CurrentWeaponBehaviour(), pistol);
  EXPECT_FALSE(pistol->gameObject()->activeSelf());  // hidden while driving
  player->IsDrivingVehicle = false;
  Events::PlayerGetOutVehicle.Call();
  EXPECT_TRUE(pistol->gameObject()->activeSelf());
  EXPECT_FALSE(rifle->gameObject()->activeSelf());
}

TEST_F(MovementTest, HealthOperations) {
  MakePlayer();
  player->hp = 80;
  // 80 + 50 is capped at the maximum of 100, so the 150 taken next starts from 100 and stops at 0.
  player->IncreaseHP(50);
  EXPECT_FLOAT_EQ(player->GetCurrentHP(), 100);
  player->DecreaseHP(150);
  EXPECT_FLOAT_EQ(player->hp, 0);
  EXPECT_FALSE(player->IsAlive);
  EXPECT_FLOAT_EQ(player->GetMaxHP(), 100);
}

TEST_F(MovementTest, OwnGrenadeKillsOnlyWithinTwoMetres) {
  EventRecorder events;
  MakePlayer();
  Step();
  events.Clear();
  // The limit is exclusive: a blast at exactly 2.0 m spares the player and one at 1.9 m kills.
  player->OnOwnGrenadeBlast(Position() + Vec3(2.0f, 0, 0));
  EXPECT_TRUE(player->IsAlive);
  player->OnOwnGrenadeBlast(Position() + Vec3(1.9f, 0, 0));
  EXPECT_FALSE(player->IsAlive);
  EXPECT_FLOAT_EQ(player->hp, 100);  // the health bar does not move
  EXPECT_EQ(events.names, (std::vector<std::string>{"PlayerDied"}));
}

TEST_F(MovementTest, DeathMidThrowReleasesTheGrenadeFirstAndEndsAiming) {
  EventRecorder events;
  MakePlayer();
  PlayChangeAnimation();
  Step();
  Events::AimActivateRequested.Call();
  ASSERT_TRUE(player->IsAiming);
  // Set by hand without playing a throw; the flag is enough for Die to request the release, which
  // must come before the aim ends and the death is announced.
  player->IsThrowingGrenade = true;
  events.Clear();
  player->Die();
  EXPECT_FALSE(player->IsAiming);
  EXPECT_FALSE(animator->GetBool("IsAiming"));
  EXPECT_EQ(events.names,
            (std::vector<std::string>{"GrenadeFinishThrowRequest", "PlayerAimDeactivated", "PlayerDied"}));
}

TEST_F(MovementTest, SetUpReportsWrongLayerAndMissingClips) {
  // Has to exist before MakePlayer, because the errors are logged while the player is being set
  // up.
  rf::LogCapture log;
  MakePlayer({.layered = false, .tune = [](PlayerBehaviour& p) { p.sounds.ChangeWeaponSound = {}; }});
  // The starting weapon's change asks for the missing clip once.
  EXPECT_EQ(log.Messages(rf::LogLevel::Error),
            (std::vector<std::string>{"PlayerBehaviour: Player has to be layered as Player.",
                                      "PlayerBehaviour: AudioClip is not settuped."}));
  // Neither error stops the set-up: the player still registers as the instance.
  EXPECT_EQ(PlayerBehaviour::GetInstance(), player);
}

TEST_F(MovementTest, TuningValidationClampsAndResizesSlots) {
  MakePlayer();
  std::vector<std::string> errors;
  // Out-of-range values are accepted and then corrected, so the edit itself succeeds. The
  // crouching height of 5 comes down to 1.8, the standing height, and negative speed and time
  // become 0.
  ASSERT_TRUE(rf::EditFields(*player,
                             {{"MaxWeaponCount", 4},
                              {"crouchSettings", {{"CharacterHeightCrouching", 5}, {"CharacterCenterCrouching", {0, -1, 0}}}},
                              {"movementSettings", {{"SprintSpeed", -3}, {"JumpTime", -1}}}},
                             &errors))
      << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(player->weaponSettings.AllWeapons.size(), 4u);
  // Growing the list to 4 slots must keep the weapons already in it.
  EXPECT_EQ(player->weaponSettings.AllWeapons[1].Get(), pistol);
  EXPECT_FLOAT_EQ(player->crouchSettings.CharacterHeightCrouching, 1.8f);
  EXPECT_FLOAT_EQ(player->crouchSettings.CharacterCenterCrouching.y, 0);
  EXPECT_FLOAT_EQ(player->movementSettings.SprintSpeed, 0);
  EXPECT_FLOAT_EQ(player->movementSettings.JumpTime, 0);
}

TEST_F(MovementTest, StateSampleCarriesThePlayersState) {
  MakePlayer();
  PlayChangeAnimation();
  Step();
  nlohmann::json state;
  ASSERT_TRUE(player->WriteState(state));
  // Checks that the keys are present, naming a lacking one in the failure; renaming a key in
  // WriteState breaks this loop.
  for (const char* key : {"position", "yaw", "hp", "IsAlive", "IsGrounded", "IsCrouching", "IsRunning", "IsJumping",
                          "IsAiming", "IsReloading", "IsSwapingWeapon", "IsUnarmedMode", "IsFire",
                          "CurrentWeaponIndex", "weapon", "BulletsInMag", "BulletsAmount", "Noise"})
    EXPECT_TRUE(state.contains(key)) << key;
  EXPECT_EQ(state["weapon"], "Rifle");
  EXPECT_EQ(state["BulletsInMag"], 30);
  EXPECT_EQ(state["CurrentWeaponIndex"], 0);
}

}  // namespace
}  // namespace rimfire::test
