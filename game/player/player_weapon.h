#pragma once
// A weapon in a slot: magazine and reserve, the rate-of-fire lock, the muzzle that spawns
// bullets, reloading, and the first-person scope pose used while aiming.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/handle.h"
#include "engine/render/particle_system.h"
#include "engine/scene/asset_ref.h"
#include "game/core/base.h"

namespace rimfire {

struct WeaponScopeSettings {
  bool IsAimingAvailable = true;
  /// Camera field of view while aiming, degrees.
  float FieldOfView = 50;
  /// Extra spine turn while aiming (Euler degrees, local axes).
  Vec3 PlayerSpineRotation{0};
  rf::Handle<rf::GameObject> CameraPosition;
  /// Aiming switches to the first-person scope pose.
  bool IsFPS = true;
  /// Kick added to the weapon's local Euler angles per shot in the scope pose.
  Vec3 WeaponRotationShooting{-3, 0, 0};
  rf::Handle<rf::GameObject> Hands;
  rf::Handle<rf::GameObject> WeaponParent;
  /// Its local position and rotation are the weapon's pose in the scope.
  rf::Handle<rf::GameObject> WeaponLocalPositionRotation;
  /// The weapon's own shapes, hidden in the scope pose so that the view is the reticle's alone
  /// (optional).
  rf::Handle<rf::GameObject> WeaponModel;
};

class PlayerWeapon : public Base {
 public:
  static constexpr const char* kTypeName = "PlayerWeapon";

  /// Made active whenever a reload starts.
  rf::Handle<rf::GameObject> models;
  rf::TemplateRef BulletTemplate;
  /// The muzzle: bullets spawn here, turned toward the aim point.
  rf::Handle<rf::GameObject> BulletPosition;
  int MagCapacity = 30;
  int BulletsInMag = 30;
  int BulletsAmount = 30;  // reserve outside the magazine
  float ShootFrequency = 0.14f;  // seconds between shots
  float MinDeviationAlongY = 0.1f;  // degrees of vertical view kick per shot, lower bound
  float MaxDeviationAlongY = 0.3f;
  float DeviationAlongX = 0.1f;  // horizontal view kick, -x..x degrees
  float CameraShakeForce = 3;  // roll of the camera shake per shot, degrees
  rf::Handle<rf::AudioSource> FireSound;
  /// Played through FireSound's source when an empty weapon with no reserve is fired.
  rf::AssetRef<rf::AudioClip> DryFireSound;
  /// Played through FireSound's source when a reload starts.
  rf::AssetRef<rf::AudioClip> ReloadSound;
  rf::Handle<rf::ParticleSystem> FireParticleSystem;
  /// Where the left hand grips.
  rf::Handle<rf::GameObject> LeftHandIk;
  /// Held out at arm's length in both hands when raised, rather than at the cheek.
  bool IsHandgun = false;
  WeaponScopeSettings ScopeSettings;

  /// Per-frame blend factor of the recoil return in the scope pose (not scaled by frame time).
  float BackSpeed = 0.1f;
  /// The character's own body mesh, hidden in the scope pose.
  rf::Handle<rf::GameObject> scelmesh;

  bool CanShoot() const { return IsLockOpen() && BulletsInMag > 0; }
  bool CanReload() const { return _canReload && BulletsInMag != MagCapacity && BulletsAmount > 0; }
  bool IsReloading() const { return _isReloading; }
  bool IsScoping() const { return _isScoping; }
  /// The rate-of-fire lock is open (rounds aside). It opens at the moment the shot interval
  /// ends, not in the frame after: held fire keeps the weapon's rate at any frame rate.
  bool IsLockOpen() const;
  bool IsReloadAllowed() const { return _canReload; }

  /// One shot toward `aimPoint` (world); the world origin means "no aim point". Call only
  /// when CanShoot holds.
  void Fire(Vec3 aimPoint);
  /// Reopens the rate-of-fire lock unless a reload is running.
  void CanShootNow();
  /// The click of an empty weapon: no round, no shot.
  void DryFire();
  void Reload();
  /// Moves min(room, reserve) rounds into the magazine and reopens the locks.
  void ReloadFinished();
  /// Ends a reload that will not finish (the weapon left the hands): no rounds move.
  void CancelReload();
  void ScopeActive();
  void ScopeDisactivate();
  /// Remembers the current parent and local pose as the hand pose.
  void UpdateParent();
  /// Turns the weapon in the hand, its top up: along the world direction `lowered` at `raise` 0,
  /// pointing at `worldPoint` at `raise` 1, the spherical blend between. A zero `lowered` is the
  /// hand's own carry pose. Nothing in the scope pose.
  void HoldToward(Vec3 worldPoint, Vec3 lowered, float raise);

  void Start() override;
  void OnDisable() override;
  /// Keeps the magazine numbers in range.
  void OnValidate();

  static void Register();

 private:
  rf::Routine ReturnRotationBack();

  rf::Handle<rf::GameObject> _startParent;
  Vec3 _startLocalPosition{0};
  Vec3 _startLocalRotation{0};
  bool _canShoot = true;
  bool _canReload = true;
  bool _isReloading = false;
  bool _isScoping = false;
  Vec3 _emptyFireVector{-90, 0, 0};
  bool _lockPending = false;
  // Game time at which the lock opens again: the last shot's own moment plus ShootFrequency.
  // A shot asked for in the frame the lock opened is dated back to that moment, so the part of
  // a frame that overran the interval is carried to the next shot instead of being lost.
  double _readyAt = 0;
  rf::RoutineHandle _lockTimer;
  rf::RoutineHandle _returnRoutine;
};

}  // namespace rimfire
