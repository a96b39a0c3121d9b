/*
 * Ties the names used by scene data and animation events to C++ members. RegisterPlayerTypes runs
 * the Register function of one type after another. Those for PlayerBehaviour and PlayerWeapon
 * describe their settings records first and then the component that holds these records as fields.
 * Members left out of a field list, such as the slot index or the reload flags, are run-time state
 * that starts from its initialisers and is worked out in play.
 */
#include "game/player/player_registration.h"

#include "engine/core/entry_points.h"
#include "engine/scene/reflect.h"
#include "game/player/footstep_sounds.h"
#include "game/player/head_bob.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_menu_weapon.h"
#include "game/player/pickup_display.h"
#include "game/player/weapon_pick_up.h"
#include "game/player/weapon_sway.h"

namespace rimfire {

void PlayerBehaviour::Register() {
  // Each string is a key of its own, separate from the C++ identifier beside it: renaming the
  // member leaves the key as it was, while changing the string breaks the match with data saved
  // under the old key.
  rf::RegisterRecord<PlayerMovementSettings>("PlayerMovementSettings")
      .Field("AirSpeed", &PlayerMovementSettings::AirSpeed)
      .Field("JumpSpeed", &PlayerMovementSettings::JumpSpeed)
      .Field("JumpTime", &PlayerMovementSettings::JumpTime)
      .Field("ApplyRootMotion", &PlayerMovementSettings::ApplyRootMotion)
      .Field("ForwardSpeed", &PlayerMovementSettings::ForwardSpeed)
      .Field("StrafeSpeed", &PlayerMovementSettings::StrafeSpeed)
      .Field("SprintSpeed", &PlayerMovementSettings::SprintSpeed)
      .Field("CrouchForwardSpeed", &PlayerMovementSettings::CrouchForwardSpeed)
      .Field("CrouchStrafeSpeed", &PlayerMovementSettings::CrouchStrafeSpeed);
  // The two values belong together: with a height of 1.2 and a centre at y 0.6, the lower end is
  // at 0.6 - 1.2 / 2 = 0, so crouching keeps the feet on the ground. Change one and the other has
  // to follow at half the height.
  rf::RegisterRecord<PlayerCrouchSettings>("PlayerCrouchSettings")
      .Field("CharacterHeightCrouching", &PlayerCrouchSettings::CharacterHeightCrouching)
      .Field("CharacterCenterCrouching", &PlayerCrouchSettings::CharacterCenterCrouching);
  // ChangeWeaponSound serves both a staged change and a drop; DropWeapon plays it itself because
  // it skips the change animation.
  rf::RegisterRecord<PlayerSounds>("PlayerSounds")
      .Field("AudioSource", &PlayerSounds::AudioSource)
      .Field("JumpSound", &PlayerSounds::JumpSound)
      .Field("LandSound", &PlayerSounds::LandSound)
      .Field("ZoomInSound", &PlayerSounds::ZoomInSound)
      .Field("ZoomOutSound", &PlayerSounds::ZoomOutSound)
      .Field("ChangeWeaponSound", &PlayerSounds::ChangeWeaponSound)
      .Field("HitSound", &PlayerSounds::HitSound);
  // CurrentWeapon is matched to a slot by tag, not by identity: InitializeWeapon takes the first
  // slot whose object has the same tag. If two slots share a tag the lower one wins, and if none
  // matches the player starts unarmed.
  rf::RegisterRecord<PlayerWeaponSettings>("PlayerWeaponSettings")
      .Field("shootingLayers", &PlayerWeaponSettings::shootingLayers)
      .Field("CurrentWeapon", &PlayerWeaponSettings::CurrentWeapon)
      .Field("AllWeapons", &PlayerWeaponSettings::AllWeapons);
  rf::RegisterRecord<PlayerSettingsIK>("PlayerSettingsIK")
      .Field("LookAt", &PlayerSettingsIK::LookAt)
      .Field("Spine", &PlayerSettingsIK::Spine)
      .Field("SpineRotation", &PlayerSettingsIK::SpineRotation);
  rf::RegisterRecord<PlayerGrenadeSettings>("PlayerGrenadeSettings")
      .Field("GrenadeTemplate", &PlayerGrenadeSettings::GrenadeTemplate)
      .Field("GrenadePosition", &PlayerGrenadeSettings::GrenadePosition)
      .Field("GrenadeArmParent", &PlayerGrenadeSettings::GrenadeArmParent);

  // animationsParameters is not among the fields, so the animation parameter names come from their
  // defaults in code. The slots, by contrast, arrive through weaponSettings.
  rf::RegisterComponent<PlayerBehaviour>()
      .Field("MaxWeaponCount", &PlayerBehaviour::MaxWeaponCount)
      .Field("weaponSettings", &PlayerBehaviour::weaponSettings)
      .Field("grenadeSettings", &PlayerBehaviour::grenadeSettings)
      .Field("sounds", &PlayerBehaviour::sounds)
      .Field("IkSettings", &PlayerBehaviour::IkSettings)
      .Field("crouchSettings", &PlayerBehaviour::crouchSettings)
      .Field("movementSettings", &PlayerBehaviour::movementSettings)
      .Field("_movementLerpSpeed", &PlayerBehaviour::_movementLerpSpeed)
      .Field("_gravityModifier", &PlayerBehaviour::_gravityModifier)
      .Field("_baseGravity", &PlayerBehaviour::_baseGravity)
      .Field("_resetGravityValue", &PlayerBehaviour::_resetGravityValue)
      .Validate(&PlayerBehaviour::OnValidate);

  using P = PlayerBehaviour;
  // The strings are what callers use to reach these methods, so each must stay equal to the name
  // written in the animation or scene that calls it.
  rf::EntryPoints::Register<P>("StartJumping", &P::StartJumping);
  rf::EntryPoints::Register<P>("FinishedJumping", &P::FinishedJumping);
  rf::EntryPoints::Register<P>("LandSound", &P::LandSound);
  rf::EntryPoints::Register<P>("StartChangingWeapon", &P::StartChangingWeapon);
  // The real exchange of weapons happens here. ChangeWeaponUtility only sets the trigger and the
  // flags, and the old object stays active until this call hides it and shows the one at
  // CurrentWeaponIndex.
  rf::EntryPoints::Register<P>("UnequipEvent", &P::UnequipEvent);
  // Has to come after UnequipEvent in a change: it clears IsSwapingWeapon and then requests the
  // queued slot, which can start the next change at once.
  rf::EntryPoints::Register<P>("FinishChangingWeapon", &P::FinishChangingWeapon);
  rf::EntryPoints::Register<P>("FinishedReloading", &P::FinishedReloading);
  rf::EntryPoints::Register<P>("GrenadeStartFlying", &P::GrenadeStartFlying);
  rf::EntryPoints::Register<P>("GrenadeThrown", &P::GrenadeThrown);
  // Scene bindings (a health pickup, a holster switch).
  rf::EntryPoints::Register<P>("IncreaseHP", &P::IncreaseHP);
  rf::EntryPoints::Register<P>("DecreaseHP", &P::DecreaseHP);
  rf::EntryPoints::Register<P>("HideCurrentWeapon", &P::HideCurrentWeapon);
  // Unlike SetCurrentWeapon, this does not compare the slot with the one in hand, so asking for
  // the current slot plays the change again instead of putting the weapon away.
  rf::EntryPoints::Register<P>("SetCurrentWeaponUtiliy", &P::SetCurrentWeaponUtiliy);
}

void PlayerWeapon::Register() {
  // Registered ahead of PlayerWeapon, whose ScopeSettings field is of this type.
  rf::RegisterRecord<WeaponScopeSettings>("WeaponScopeSettings")
      .Field("IsAimingAvailable", &WeaponScopeSettings::IsAimingAvailable)
      .Field("FieldOfView", &WeaponScopeSettings::FieldOfView)
      .Field("PlayerSpineRotation", &WeaponScopeSettings::PlayerSpineRotation)
      .Field("CameraPosition", &WeaponScopeSettings::CameraPosition)
      .Field("IsFPS", &WeaponScopeSettings::IsFPS)
      .Field("WeaponRotationShooting", &WeaponScopeSettings::WeaponRotationShooting)
      .Field("Hands", &WeaponScopeSettings::Hands)
      .Field("WeaponParent", &WeaponScopeSettings::WeaponParent)
      .Field("WeaponLocalPositionRotation", &WeaponScopeSettings::WeaponLocalPositionRotation)
      .Field("WeaponModel", &WeaponScopeSettings::WeaponModel);
  // The hand pose and the locks are not fields: Start takes the pose from the weapon's place in
  // the scene and the shooting lock from BulletsInMag.
  rf::RegisterComponent<PlayerWeapon>()
      .Field("models", &PlayerWeapon::models)
      .Field("BulletTemplate", &PlayerWeapon::BulletTemplate)
      .Field("BulletPosition", &PlayerWeapon::BulletPosition)
      .Field("MagCapacity", &PlayerWeapon::MagCapacity)
      .Field("BulletsInMag", &PlayerWeapon::BulletsInMag)
      .Field("BulletsAmount", &PlayerWeapon::BulletsAmount)
      .Field("ShootFrequency", &PlayerWeapon::ShootFrequency)
      .Field("MinDeviationAlongY", &PlayerWeapon::MinDeviationAlongY)
      .Field("MaxDeviationAlongY", &PlayerWeapon::MaxDeviationAlongY)
      .Field("DeviationAlongX", &PlayerWeapon::DeviationAlongX)
      .Field("CameraShakeForce", &PlayerWeapon::CameraShakeForce)
      .Field("FireSound", &PlayerWeapon::FireSound)
      .Field("DryFireSound", &PlayerWeapon::DryFireSound)
      .Field("ReloadSound", &PlayerWeapon::ReloadSound)
      .Field("FireParticleSystem", &PlayerWeapon::FireParticleSystem)
      .Field("LeftHandIk", &PlayerWeapon::LeftHandIk)
      .Field("IsHandgun", &PlayerWeapon::IsHandgun)
      .Field("ScopeSettings", &PlayerWeapon::ScopeSettings)
      .Field("BackSpeed", &PlayerWeapon::BackSpeed)
      .Field("scelmesh", &PlayerWeapon::scelmesh)
      .Validate(&PlayerWeapon::OnValidate);
}

// As a member function this can name the underscored fields whatever their access level.
void WeaponSway::Register() {
  rf::RegisterComponent<WeaponSway>()
      .Field("_amount", &WeaponSway::_amount)
      .Field("_maxAmount", &WeaponSway::_maxAmount)
      .Field("_smooth", &WeaponSway::_smooth);
}

void HeadBob::Register() {
  rf::RegisterComponent<HeadBob>()
      .Field("_bobbingSpeed", &HeadBob::_bobbingSpeed)
      .Field("_bobbingAmount", &HeadBob::_bobbingAmount);
}

// There are no fields to list: the component finds the player in Start and the tag in the save
// data.
void PlayerMenuWeapon::Register() { rf::RegisterComponent<PlayerMenuWeapon>(); }
// localPosition and localEulerAngles are relative to parentBone, or to the humanoid weapon socket
// when no bone is set. The solid collider and the body are absent from the list because Fall adds
// them on the first drop; mass is read only then. pickUpDelay counts in seconds from the drop:
// dropped at 10 with a delay of 1, the weapon ignores the player until 11.
void WeaponPickUp::Register() {
  rf::RegisterComponent<WeaponPickUp>()
      .Field("parentBone", &WeaponPickUp::parentBone)
      .Field("localPosition", &WeaponPickUp::localPosition)
      .Field("localEulerAngles", &WeaponPickUp::localEulerAngles)
      .Field("OnWeaponPickedUpEvent", &WeaponPickUp::OnWeaponPickedUpEvent)
      .Field("OnWeaponDroppedEvent", &WeaponPickUp::OnWeaponDroppedEvent)
      .Field("mass", &WeaponPickUp::mass)
      .Field("pickUpDelay", &WeaponPickUp::pickUpDelay);
}

// A new player component needs its own line here, or this start-up call leaves it unregistered.
void RegisterPlayerTypes() {
  PlayerBehaviour::Register();
  PlayerWeapon::Register();
  WeaponSway::Register();
  HeadBob::Register();
  FootstepSounds::Register();
  PlayerMenuWeapon::Register();
  WeaponPickUp::Register();
  WeaponPickUpAdditional::Register();
  PlayerAutoshoot::Register();
}

}  // namespace rimfire
