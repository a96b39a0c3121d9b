#pragma once
// The tuning records of the player: movement, crouch, sounds, weapon slots, body IK, grenades,
// and the names of the animation controller's parameters.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/handle.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/scene/asset_ref.h"

namespace rimfire {

class PlayerWeapon;

struct PlayerMovementSettings {
  float AirSpeed = 5;     // planar speed while airborne, m/s
  float JumpSpeed = 8;    // upward speed while the jump impulse lasts, m/s
  float JumpTime = 0.25f;  // length of the jump impulse, seconds of game time
  bool ApplyRootMotion = false;
  float ForwardSpeed = 4;
  float StrafeSpeed = 4;  // also while running
  float SprintSpeed = 7;
  float CrouchForwardSpeed = 2.5f;
  float CrouchStrafeSpeed = 2.5f;
};

struct PlayerCrouchSettings {
  float CharacterHeightCrouching = 1.2f;
  rf::Vec3 CharacterCenterCrouching{0, 0.6f, 0};
};

struct PlayerSounds {
  /// The one source every player sound goes through (a new sound cuts the previous one off).
  rf::Handle<rf::AudioSource> AudioSource;
  rf::AssetRef<rf::AudioClip> JumpSound;
  rf::AssetRef<rf::AudioClip> LandSound;
  rf::AssetRef<rf::AudioClip> ZoomInSound;
  rf::AssetRef<rf::AudioClip> ZoomOutSound;
  rf::AssetRef<rf::AudioClip> ChangeWeaponSound;
  rf::AssetRef<rf::AudioClip> HitSound;

  /// Plays the clip from its start on AudioSource; a missing clip is reported and plays nothing.
  void PlaySound(const rf::AssetRef<rf::AudioClip>& clip) const;
};

struct PlayerWeaponSettings {
  /// What the aim ray from the screen centre can hit.
  rf::LayerMask shootingLayers = rf::layers::kDefaultCastMask;
  /// The weapon in the hands; the scene value names the starting weapon.
  rf::Handle<PlayerWeapon> CurrentWeapon;
  /// The slots (empty handles are empty slots); kept at MaxWeaponCount entries.
  std::vector<rf::Handle<PlayerWeapon>> AllWeapons = std::vector<rf::Handle<PlayerWeapon>>(8);
};

struct PlayerSettingsIK {
  /// What the upper body aims at; also the aim point when the aim ray hits nothing.
  rf::Handle<rf::GameObject> LookAt;
  rf::Handle<rf::GameObject> Spine;
  /// Extra turn of the spine (Euler degrees, local axes) when not looking through the scope.
  rf::Vec3 SpineRotation{0};
};

/// Grenade tuning: without a template the player has no grenades.
struct PlayerGrenadeSettings {
  rf::TemplateRef GrenadeTemplate;
  /// Where in the hand the grenade appears; also where the path preview starts.
  rf::Handle<rf::GameObject> GrenadePosition;
  /// The hand bone the held grenade rides on.
  rf::Handle<rf::GameObject> GrenadeArmParent;
};

/// Names of the animation controller's parameters.
struct PlayerAnimationParameters {
  std::string verticalMovementFloat = "Forward";
  std::string horizontalMovementFloat = "Strafe";
  /// The share of the asked-for speed the body really moves at (0..1): paces the steps.
  std::string moveSpeedFloat = "MoveSpeed";
  std::string runBool = "IsRun";
  std::string weaponInt = "WeaponMode";
  std::string changeWeaponTrigger = "ChangeWeapon";
  std::string aimingBool = "IsAiming";
  /// The weapon in hand is a handgun: held out in both hands rather than at the cheek.
  std::string handgunBool = "IsHandgun";
  std::string reloadTrigger = "Reload";
  std::string jumpBool = "IsJumping";
  std::string groundedBool = "IsGrounded";
  std::string crouchBool = "IsCrouch";
  std::string standGrenadeTrigger = "StandGrenade";
  std::string standThrowGrenadeTrigger = "ThrowGrenade";
  std::string vehicleBool = "InVehicle";
  std::string dieTrigger = "Died";
};

}  // namespace rimfire
