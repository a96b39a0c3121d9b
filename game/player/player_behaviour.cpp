/*
 * Moves the player's capsule each frame from smoothed input, gravity, jumps and stance, and feeds
 * the animation controller with what the body really did. Awake finds the capsule and controller,
 * records the standing size and subscribes to the hub; OnDestroy unsubscribes. Update runs the
 * movement steps in a fixed order, since ground state and smoothed input decide running, gravity
 * and speed, and the distance covered then scales the walk parameters. Hub requests change the
 * stance, jump and vehicle flags between those steps. Noise and the written state are read from
 * the same flags and parameters.
 */
#include "game/player/player_behaviour.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "game/core/custom_extensions.h"
#include "game/core/events.h"

namespace rimfire {

void PlayerSounds::PlaySound(const rf::AssetRef<rf::AudioClip>& clip) const {
  // A missing clip is logged as a setup error, while a missing source is passed over quietly.
  if (!clip) {
    rf::log::Error("PlayerBehaviour: AudioClip is not settuped.");
    return;
  }
  auto* source = AudioSource.Get();
  if (!source) return;
  source->clip = clip;
  source->Play();
}

// ---------------------------------------------------------------- lifecycle

void PlayerBehaviour::Awake() {
  instance = this;
  _capsule = GetComponent<rf::CharacterController>();
  _animationController = GetComponent<rf::Animator>();
  // Both component lookups must come first: the root motion callback captures the _capsule pointer
  // as it is now, so a later lookup would leave it moving nothing.
  SetRootMotion(movementSettings.ApplyRootMotion);
  CheckLayers();
  InitializeWeapon();
  InitializeCrouch();
  Subscribe(true);
}

void PlayerBehaviour::OnDisable() {
  // The jump impulse ends with its routine, which deactivation stops: never leave it on.
  _jumpingTriggered = false;
  // UpdateIsFire lowers this flag two frame ends after a shot. If deactivation stops that routine
  // first, the flag would stay up, block running and hold the noise at 30.
  IsFire = false;
  Base::OnDisable();
}

void PlayerBehaviour::OnDestroy() {
  Subscribe(false);
  Base::OnDestroy();
}

// Adding and removing go through one list, so a handler added here is also removed in OnDestroy
// and the hub keeps no binding to a destroyed player.
void PlayerBehaviour::Subscribe(bool on) {
  auto apply = [on](auto& event, auto handler) {
    if (on)
      event += handler;
    else
      event -= handler;
  };
  apply(Events::JumpRequested, Bind<&PlayerBehaviour::OnJumpRequested>(this));
  apply(Events::CrouchRequested, Bind<&PlayerBehaviour::OnCrouchRequested>(this));
  apply(Events::FireRequested, Bind<&PlayerBehaviour::OnFireRequested>(this));
  apply(Events::ReloadRequested, Bind<&PlayerBehaviour::OnReloadRequested>(this));
  apply(Events::SwapWeaponRequested, Bind<&PlayerBehaviour::OnSwapWeaponRequested>(this));
  apply(Events::DropWeaponRequested, Bind<&PlayerBehaviour::OnDropWeaponRequested>(this));
  apply(Events::GrenadeStartThrowRequest, Bind<&PlayerBehaviour::OnGrenadeStartThrowRequest>(this));
  apply(Events::GrenadeFinishThrowRequest, Bind<&PlayerBehaviour::OnGrenadeFinishThrowRequest>(this));
  apply(Events::AimActivateRequested, Bind<&PlayerBehaviour::OnAimActivateRequested>(this));
  apply(Events::PlayerGetInVehicle, Bind<&PlayerBehaviour::OnPlayerGetInVehicle>(this));
  apply(Events::PlayerGetOutVehicle, Bind<&PlayerBehaviour::OnPlayerGetOutVehicle>(this));
}

void PlayerBehaviour::CheckLayers() {
  if (rf::layers::Name(gameObject()->layer()) != Layers::Player)
    rf::log::Error("PlayerBehaviour: Player has to be layered as Player.");
}

void PlayerBehaviour::InitializeCrouch() {
  if (!_capsule) return;
  _capsuleInitialHeight = _capsule->height;
  _capsuleInitialCenter = _capsule->center;
}

void PlayerBehaviour::Update() {
  if (IsAlive && !IsDrivingVehicle) {
    // Taken before either capsule move, so UpdateLocomotion can measure the whole frame's planar
    // travel.
    Vec3 before = transform().position();
    UpdateGroundCheck();
    UpdateWalk();
    UpdateRun();
    UpdateGravity();
    UpdateMovementSpeed();
    UpdateLocomotion(before);
  }
  // Stays outside the guard, so the aim point is also refreshed while dead or driving.
  UpdateFirePoint();
}

void PlayerBehaviour::LateUpdate() { UpdateSpineIK(); }

void PlayerBehaviour::OnAnimatorIK(int /*layer*/) { UpdateLeftHandIK(); }

void PlayerBehaviour::OnValidate() {
  auto* capsule = gameObject() ? GetComponent<rf::CharacterController>() : nullptr;
  float maxHeight = capsule ? capsule->height : crouchSettings.CharacterHeightCrouching;
  crouchSettings.CharacterHeightCrouching = std::clamp(crouchSettings.CharacterHeightCrouching, 0.0f, maxHeight);
  crouchSettings.CharacterCenterCrouching.y = std::max(crouchSettings.CharacterCenterCrouching.y, 0.0f);
  auto& m = movementSettings;
  for (float* v : {&m.AirSpeed, &m.JumpSpeed, &m.JumpTime, &m.ForwardSpeed, &m.StrafeSpeed, &m.SprintSpeed,
                   &m.CrouchForwardSpeed, &m.CrouchStrafeSpeed})
    *v = std::max(*v, 0.0f);
  // The floor at zero must precede the resize: a negative count cast to size_t would become an
  // enormous size. Lowering the count drops slots from the end.
  MaxWeaponCount = std::max(MaxWeaponCount, 0);
  if (int(weaponSettings.AllWeapons.size()) != MaxWeaponCount) weaponSettings.AllWeapons.resize(size_t(MaxWeaponCount));
}

// ---------------------------------------------------------------- movement

void PlayerBehaviour::UpdateGroundCheck() {
  IsGrounded = CheckGrounded();
  SetBool(animationsParameters.groundedBool, IsGrounded);
  SetBool(animationsParameters.jumpBool, IsJumping);
}

// Sweeps a sphere down from one unit above the player's position. With height 2 and radius 0.5 the
// centre travels 1.2, so the sphere's underside reaches 1.7 below the origin, or 0.7 below the
// position. The current height is used, so crouching shortens the reach. Without a capsule the
// player counts as airborne.
bool PlayerBehaviour::CheckGrounded() const {
  if (!_capsule) return false;
  auto& t = transform();
  Vec3 origin = t.position() + t.up();
  return rf::Physics::SphereCast(origin, _capsule->radius, -rf::math::kUp, 0.6f * _capsule->height).has_value();
}

void PlayerBehaviour::UpdateWalk() {
  // At rate 15 an input going from 0 to 1 takes a fifteenth of a second: four frames of 0.25 at 60
  // frames per second.
  float step = _movementLerpSpeed * rf::Time().deltaTime;
  _forward = rf::math::MoveTowards(_forward, InputController::VerticalMovement, step);
  _strafe = rf::math::MoveTowards(_strafe, InputController::HorizontalMovement, step);
}

void PlayerBehaviour::UpdateLocomotion(Vec3 before) {
  // The steps follow the speed the body really makes: pushing into a wall stands still rather
  // than walking in place, and sliding along it walks slower. The share eases over a tenth of
  // a second, so one stubbed frame does not stop the cycle.
  float dt = rf::Time().deltaTime;
  // A zero dt would divide by zero below, and a standing player has no speed to compare with. Root
  // motion on the ground also asks for zero speed, so its share goes straight back to 1.
  if (dt > 0 && _intendedSpeed > kStandingSpeed) {
    Vec3 moved = transform().position() - before;
    float made = rf::math::Length(Vec3(moved.x, 0, moved.z)) / dt;
    // Within a few per cent is the full speed (the mover's sums are not exact).
    float share = made >= _intendedSpeed * 0.97f ? 1.0f : std::clamp(made / _intendedSpeed, 0.0f, 1.0f);
    // Asked for 4 m/s and moved 0.04 m in 0.02 s, the body made 2 m/s, a share of 0.5. The step is
    // 0.02 * 10 = 0.2, so a share of 1 eases to 0.8 this frame.
    _speedShare = rf::math::MoveTowards(_speedShare, share, dt * kSpeedShareRate);
  } else {
    _speedShare = 1;
  }
  SetFloat(animationsParameters.verticalMovementFloat, _forward * _speedShare);
  SetFloat(animationsParameters.horizontalMovementFloat, _strafe * _speedShare);
  SetFloat(animationsParameters.moveSpeedFloat, _speedShare);
}

void PlayerBehaviour::UpdateRun() {
  // Armed, only a clear push forward runs; unarmed, any direction does.
  bool forwardEnough = IsUnarmedMode || _forward > 0.3f;
  IsRunning = InputController::IsRun && forwardEnough && !IsReloading && !IsThrowingGrenade && !IsFire &&
              !IsJumping && !IsCrouching && !IsAiming;
  SetBool(animationsParameters.runBool, IsRunning);
}

void PlayerBehaviour::UpdateGravity() {
  float dt = rf::Time().deltaTime;
  if (IsGrounded) {
    // On the ground a constant downward speed holds the capsule against slopes and steps. It must
    // not carry over into a fall, so the first airborne frame replaces it with the small starting
    // value, and _resetGravity keeps that to once per fall. Half a second later the speed is about
    // 1.2 + 9.81 * 0.5 = 6.1.
    _gravity = _baseGravity;
    _resetGravity = false;
  } else {
    if (!_resetGravity) {
      _gravity = _resetGravityValue;
      _resetGravity = true;
    }
    _gravity += _gravityModifier * dt;
  }
  // The jump is a steady rise at JumpSpeed, not a decaying one. _gravity keeps growing underneath
  // while airborne, so when the flag drops the player falls at once with the speed gathered so
  // far.
  float vertical = _jumpingTriggered ? movementSettings.JumpSpeed : -_gravity;
  if (_capsule) _capsule->Move({0, vertical * dt, 0});
}

void PlayerBehaviour::UpdateMovementSpeed() {
  // A partial stick moves at full speed: only the animation sees the partial value.
  Vec3 direction = rf::math::Normalize(Vec3(_strafe, 0, _forward));
  const auto& m = movementSettings;
  Vec3 velocity{0};
  if (!IsGrounded) {
    velocity = direction * m.AirSpeed;
  } else if (m.ApplyRootMotion) {
    // On the ground the animation's own steps move the capsule through the root motion callback;
    // adding a speed here would move it twice. In the air AirSpeed still applies.
    velocity = Vec3(0);
  } else if (IsCrouching) {
    velocity = {direction.x * m.CrouchStrafeSpeed, 0, direction.z * m.CrouchForwardSpeed};
  } else {
    // Each axis has its own speed after normalizing. An even diagonal gives 0.707 on both, so a
    // strafe speed of 3 and a forward speed of 4 make about 2.12 and 2.83, or 3.54 m/s together.
    // Sprinting changes the forward axis alone.
    velocity = {direction.x * m.StrafeSpeed, 0, direction.z * (IsRunning ? m.SprintSpeed : m.ForwardSpeed)};
  }
  _intendedSpeed = rf::math::Length(velocity);
  if (_capsule) _capsule->Move(transform().TransformDirection(velocity) * rf::Time().deltaTime);
}

// ---------------------------------------------------------------- jump and crouch

void PlayerBehaviour::OnJumpRequested() {
  if (!IsAlive || IsDrivingVehicle) return;
  // A jump request while crouched only stands the player up; jumping takes another request.
  if (IsCrouching) {
    Stand();
    return;
  }
  if (IsAiming) DeactivateAiming();
  CapsuleJump();
}

void PlayerBehaviour::CapsuleJump() {
  // The ground sweep still touches the floor in the first moments of a rise, so IsGrounded alone
  // would allow a second jump and a second StopJump routine.
  if (_jumpingTriggered || !IsGrounded) return;
  sounds.PlaySound(sounds.JumpSound);
  _jumpingTriggered = true;
  _stopJumpRoutine = StartRoutine(StopJump());
}

rf::Routine PlayerBehaviour::StopJump() {
  // The rise is about JumpSpeed * JumpTime: 5 m/s for 0.2 s lifts the player 1 m.
  co_await rf::WaitSeconds(movementSettings.JumpTime);
  _jumpingTriggered = false;
}

void PlayerBehaviour::OnCrouchRequested() {
  if (!IsAlive || IsDrivingVehicle) return;
  if (IsCrouching)
    Stand();
  else
    Crouch();
}

void PlayerBehaviour::Crouch() {
  IsCrouching = true;
  SetBool(animationsParameters.crouchBool, true);
  if (_capsule) {
    _capsule->center = crouchSettings.CharacterCenterCrouching;
    _capsule->height = crouchSettings.CharacterHeightCrouching;
  }
  Events::PlayerCrouch.Call();
}

void PlayerBehaviour::Stand() {
  // No test for room overhead: standing up under a low roof is the level's problem.
  IsCrouching = false;
  SetBool(animationsParameters.crouchBool, false);
  if (_capsule) {
    // These values were recorded in Awake, which must happen before the first crouch or the
    // crouched size would become the standing one.
    _capsule->center = _capsuleInitialCenter;
    _capsule->height = _capsuleInitialHeight;
  }
  Events::PlayerStand.Call();
}

// ---------------------------------------------------------------- vehicles

// The vehicle ability seats the player and sets IsDrivingVehicle before announcing the change.
void PlayerBehaviour::OnPlayerGetInVehicle() {
  // The driving pose cuts the change, reload and landing clips short: settle what they would
  // have marked, or the hands (and running) stay locked after the drive.
  if (_unequipPending) UnequipEvent();
  IsSwapingWeapon = false;
  // A slot asked for during the interrupted change is forgotten, so it is not taken up after the
  // drive.
  _queuedSlot = -1;
  // With the flag down, a late FinishedReloading returns early: the reload is abandoned and its
  // rounds are not moved.
  IsReloading = false;
  IsJumping = false;
  SetBool(animationsParameters.vehicleBool, true);
  if (IsAiming) DeactivateAiming();
  if (auto* weapon = CurrentWeaponBehaviour()) weapon->gameObject()->SetActive(false);
  if (_capsule) _capsule->detectCollisions = false;
}

void PlayerBehaviour::OnPlayerGetOutVehicle() {
  SetBool(animationsParameters.vehicleBool, false);
  if (auto* weapon = CurrentWeaponBehaviour()) weapon->gameObject()->SetActive(true);
  // Two physics steps later, once the character stands clear of the car.
  rf::Handle<rf::CharacterController> capsule(_capsule);
  // The action holds a handle, not the raw pointer, because the player may be destroyed before the
  // delay runs out.
  DelayAction(2 * rf::Time().fixedDeltaTime, [capsule] {
    if (auto* c = capsule.Get()) c->detectCollisions = true;
  }, false);
}

// ---------------------------------------------------------------- noise and state

float PlayerBehaviour::GetNoise() const {
  // The first matching case wins, so the louder causes are tested before the quieter ones.
  if (IsDrivingVehicle || IsFire) return 30;
  if (_jumpingTriggered) return 7;
  // These parameters already carry the speed share, so pushing into a wall falls silent once the
  // share has eased to 0. Comparing with exact zero works because MoveTowards lands on its target.
  // Without a controller both read 0 and walking makes no noise.
  if (GetFloat(animationsParameters.verticalMovementFloat) != 0 ||
      GetFloat(animationsParameters.horizontalMovementFloat) != 0)
    return IsCrouching ? 3 : 5;
  return IsReloading ? 3 : 0;
}

bool PlayerBehaviour::WriteState(nlohmann::json& out) const {
  Vec3 p = transform().position();
  auto* weapon = CurrentWeaponBehaviour();
  out["position"] = {p.x, p.y, p.z};
  out["yaw"] = transform().eulerAngles().y;
  out["hp"] = hp;
  out["IsAlive"] = IsAlive;
  out["IsGrounded"] = IsGrounded;
  out["IsCrouching"] = IsCrouching;
  out["IsRunning"] = IsRunning;
  out["IsJumping"] = IsJumping;
  out["IsAiming"] = IsAiming;
  out["IsReloading"] = IsReloading;
  out["IsSwapingWeapon"] = IsSwapingWeapon;
  out["IsUnarmedMode"] = IsUnarmedMode;
  out["IsFire"] = IsFire;
  out["CurrentWeaponIndex"] = CurrentWeaponIndex;
  // Without a weapon this and the two ammunition entries are written as null, so the keys stay
  // present and an empty hand differs from an empty magazine.
  out["weapon"] = weapon && weapon->gameObject() ? nlohmann::json(weapon->gameObject()->tag) : nlohmann::json();
  out["BulletsInMag"] = weapon ? nlohmann::json(weapon->BulletsInMag) : nlohmann::json();
  out["BulletsAmount"] = weapon ? nlohmann::json(weapon->BulletsAmount) : nlohmann::json();
  out["Noise"] = GetNoise();
  return true;
}

}  // namespace rimfire
