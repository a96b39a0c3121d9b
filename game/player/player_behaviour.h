#pragma once
// The player character: the one owner of its state. Movement and stance (player_behaviour.cpp),
// health and death (player_health.cpp), weapon slots (player_inventory.cpp), firing and
// reloading (player_firing.cpp), aiming and the body pose (player_aiming.cpp).
//
// Requests arrive through the hub and are ignored silently when a guard fails; outcomes are
// announced on the hub. The animation drives the timing of jumps, weapon changes and reloads
// through the named entry points registered in player_registration.cpp.
#include <cstdint>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "game/core/base.h"
#include "game/player/player_settings.h"
#include "game/player/player_weapon.h"

namespace rf {
class Animator;
class CharacterController;
}  // namespace rf

namespace rimfire {

class Vehicle;
class AbstractGrenade;
class EnemyBullet;
class ZombieBehaviour;

class PlayerBehaviour : public Base {
 public:
  static constexpr const char* kTypeName = "PlayerBehaviour";

  bool IsAiming = false;
  bool IsThrowingGrenade = false;
  /// The grenade held in the hand while a throw is under way.
  rf::Handle<rf::GameObject> _currentGrenade;
  static constexpr float MaxHP = 100;
  float hp = 100;  // 0..MaxHP
  bool IsRunning = false;
  bool IsCrouching = false;
  /// Between the jump animation's start and finish marks.
  bool IsJumping = false;
  bool IsGrounded = false;
  bool IsDrivingVehicle = false;
  rf::Handle<Vehicle> DrivingVehicle;
  /// Fired within the last two frames.
  bool IsFire = false;
  bool IsReloading = false;
  bool IsSwapingWeapon = false;
  bool IsUnarmedMode = false;
  /// World point the weapon aims at, refreshed every frame.
  Vec3 FirePoint{0};
  /// The object under the screen centre, if any.
  rf::Handle<rf::GameObject> FireHitObject;
  int CurrentWeaponIndex = -1;  // -1: no slot
  rf::RoutineHandle fireRoutine;
  int MaxWeaponCount = 8;
  PlayerWeaponSettings weaponSettings;
  PlayerGrenadeSettings grenadeSettings;
  PlayerSounds sounds;
  PlayerSettingsIK IkSettings;
  PlayerCrouchSettings crouchSettings;
  PlayerMovementSettings movementSettings;
  PlayerAnimationParameters animationsParameters;
  bool IsAlive = true;

  /// The player created most recently (absent once it is destroyed).
  static PlayerBehaviour* GetInstance() { return instance.Get(); }

  PlayerWeapon* CurrentWeaponBehaviour() const { return weaponSettings.CurrentWeapon.Get(); }
  /// A change has been asked for and has not finished: from the request, through the frame
  /// before the animation marks its start, to its finish mark.
  bool IsChangingWeapon() const { return _unequipPending || IsSwapingWeapon; }
  /// The weapon ready in the hands: none while unarmed or while a change is under way.
  PlayerWeapon* WeaponInHand() const { return IsChangingWeapon() ? nullptr : CurrentWeaponBehaviour(); }
  void SetCurrentWeaponBehaviour(PlayerWeapon* weapon) { weaponSettings.CurrentWeapon = weapon; }
  /// How far the player can be heard now, metres.
  float GetNoise() const;
  float Noise() const { return GetNoise(); }

  // Lifecycle.
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnAnimatorIK(int layer) override;
  void OnDisable() override;
  void OnDestroy() override;
  bool WriteState(nlohmann::json& out) const override;
  /// Clamps the tuning and keeps the slot array at MaxWeaponCount entries.
  void OnValidate();

  // Hub handlers.
  void OnJumpRequested();
  void OnCrouchRequested();
  void OnFireRequested();
  void OnReloadRequested();
  void OnSwapWeaponRequested(int slot);
  void OnDropWeaponRequested(int slot);
  void OnGrenadeStartThrowRequest();
  void OnGrenadeFinishThrowRequest();
  void OnAimActivateRequested();
  void OnPlayerGetInVehicle();
  void OnPlayerGetOutVehicle();

  // Movement and stance.
  void Crouch();
  void Stand();

  // Animation events.
  void StartJumping() { IsJumping = true; }
  void FinishedJumping() { IsJumping = false; }
  void LandSound() { sounds.PlaySound(sounds.LandSound); }
  void StartChangingWeapon() { IsSwapingWeapon = true; }
  void UnequipEvent();
  /// Ends the change and takes the slot asked for during it, if any.
  void FinishChangingWeapon();
  void FinishedReloading();
  /// The release frame of the throw: the grenade in the hand (if it has not gone off) flies.
  void GrenadeStartFlying();
  /// The end of the throw: a new grenade can be taken out.
  void GrenadeThrown();

  // Grenades.
  /// Takes a live grenade into the hand: its fuse burns from now on.
  void GrenadeStartThrow();
  /// Starts the throw animation; the grenade leaves the hand on its release frame.
  void GrenadeFinishThrow();
  /// Metres per second: 10 along the main camera's view plus 7 up.
  Vec3 GetGreandeVelocity() const;

  // Health.
  float GetMaxHP() const { return MaxHP; }
  float GetCurrentHP() const { return hp; }
  /// Adds `delta` (clamped to 0..MaxHP), announces the change, dies at 0.
  void AddDeltaHP(float delta);
  void IncreaseHP(float delta) { AddDeltaHP(delta); }
  void DecreaseHP(float amount) { AddDeltaHP(-amount); }
  void Die();
  /// Hit by a soldier's bullet: loses its damage.
  void OnBulletHit(EnemyBullet* bullet);
  /// Struck by a zombie: loses its damage (defined with the zombies).
  void OnZombieHit(ZombieBehaviour* zombie);
  /// Caught in the blast of the player's own grenade.
  void OnGrenadeHit(AbstractGrenade* grenade);
  /// A blast of the player's own grenade at `position`: fatal closer than 2 m, harmless beyond.
  void OnOwnGrenadeBlast(Vec3 position);
  /// The hit handlers' shared path: hit sound, then the health change.
  void TakeHitDamage(float damage);

  // Weapons.
  void SetCurrentWeapon(int slot);
  void HideCurrentWeapon() { ChangeWeaponUtility(true); }
  void SetCurrentWeaponUtiliy(int slot);
  bool CanPickUpWeapon() const;
  void PickUpWeapon(PlayerWeapon* weapon);
  void DropWeapon(int slot);

  // Firing.
  void Fire();
  void Reload();

  // Aiming.
  void ActivateAiming();
  void DeactivateAiming();
  bool NeedToUseSpineIK() const;

  static void Register();

 private:
  void CheckLayers();
  void InitializeWeapon();
  void InitializeCrouch();
  void Subscribe(bool on);

  void UpdateGroundCheck();
  bool CheckGrounded() const;
  void UpdateWalk();
  void UpdateRun();
  void UpdateGravity();
  void UpdateMovementSpeed();
  /// Writes the walk parameters from the smoothed input, scaled by the share of the asked-for
  /// speed that the move from `before` really made.
  void UpdateLocomotion(Vec3 before);
  void UpdateFirePoint();
  void UpdateSpineIK();
  /// Turns the weapon in hand along the line of sight while it is raised.
  void UpdateWeaponHold(bool raised);
  void PositionSpine();
  void UpdateLeftHandIK();
  void CapsuleJump();
  rf::Routine StopJump();
  rf::Routine UpdateIsFire();
  void ChangeWeaponUtility(bool hide);

  // The animation controller, by parameter name; quiet without a controller.
  void SetFloat(const std::string& name, float v) const;
  void SetBool(const std::string& name, bool v) const;
  void SetInteger(const std::string& name, int v) const;
  void SetTrigger(const std::string& name) const;
  float GetFloat(const std::string& name) const;
  void SetRootMotion(bool on) const;
  void SetLeftHandGoal(float weight, Vec3 position, Quat rotation) const;

  float _capsuleInitialHeight = 0;
  Vec3 _capsuleInitialCenter{0};
  float _forward = 0;
  float _strafe = 0;
  float _movementLerpSpeed = 15;
  bool _resetGravity = false;
  float _gravity = 0;
  float _gravityModifier = 9.81f;
  float _baseGravity = 50;
  float _resetGravityValue = 1.2f;
  bool _jumpingTriggered = false;
  bool _unequipPending = false;  // a change has been asked for and its unequip moment is to come
  static constexpr float kStandingSpeed = 0.01f;    // m/s asked for below which nothing is paced
  static constexpr float kSpeedShareRate = 10;      // per second
  float _intendedSpeed = 0;                         // planar speed asked of the mover this frame, m/s
  float _speedShare = 1;                            // of it, what the body really made (eased)
  static constexpr float kWeaponRaiseSpeed = 6;     // raise per second, 0..1
  static constexpr float kNearestWeaponTarget = 2;  // metres from the weapon
  float _weaponRaise = 0;                           // 0 the hand's carry, 1 along the line of sight
  int _queuedSlot = -1;          // the last slot asked for during a change, taken when it ends
  int64_t _lastFireRequestFrame = -2;  // a request one frame after another is the same press
  rf::RoutineHandle _stopJumpRoutine;
  rf::CharacterController* _capsule = nullptr;
  rf::Animator* _animationController = nullptr;
  static inline rf::Handle<PlayerBehaviour> instance;
};

}  // namespace rimfire
