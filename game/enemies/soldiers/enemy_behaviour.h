#pragma once
// The armed soldier: health, senses (line of sight, field of view, hearing the player's noise),
// the predicates that let it search, chase or attack, the intake of bullet, grenade and vehicle
// hits, the death sequence, the two smoothed locomotion floats, the spine turn toward its aim
// point and a simple gravity for its mover. Its life over time is the state machine of
// enemy_states.h; this file is the body the states steer.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/physics/physics_types.h"
#include "engine/render/particle_system.h"
#include "game/core/base.h"
#include "game/core/events.h"

namespace rf {
class Validation;
class Animator;
class CharacterController;
class NavMeshAgent;
}  // namespace rf

namespace rimfire {

class PlayerBehaviour;
class PlayerBullet;
class AbstractGrenade;
class EnemyWeapon;
class EnemyBehaviour;

/// A per-soldier notification without arguments (the health bar listens to two of them).
class Notification {
 public:
  void Add(Callback<> h) { _handlers.push_back(h); }
  void Remove(Callback<> h) {
    for (auto it = _handlers.begin(); it != _handlers.end(); ++it)
      if (*it == h) {
        _handlers.erase(it);
        return;
      }
  }
  /// Calls the handlers, newest first (nothing happens without one).
  void Call() {
    for (size_t i = _handlers.size(); i-- > 0;)
      if (i < _handlers.size()) _handlers[i]();
  }
  size_t size() const { return _handlers.size(); }

 private:
  std::vector<Callback<>> _handlers;
};

struct EnemyVisionSettings {
  float fov = 80;                             // half-angle of the vision cone about the forward axis, degrees
  rf::Handle<rf::GameObject> VisionPosition;  // the eye the line of sight starts from
  rf::LayerMask VisionLayers = 1;             // what the line of sight can hit
};

struct WaypointBase {
  rf::Handle<rf::GameObject> Destination;
  float WaitTime = 0;  // seconds of rest after arriving
};

struct EnemyPatrollingSettings {
  std::vector<WaypointBase> Waypoints;  // walked cyclically
};

struct EnemyWeaponSettings {
  rf::Handle<EnemyWeapon> Weapon;
  float TimeBeforeShot = 0.1f;  // seconds before each shot the aim stops following the player
};

struct EnemyDeathSettings {
  bool IsRagdolled = false;
  float EnemyDieTime = 20;                        // seconds before the body and its dropped items are removed
  std::vector<rf::Handle<rf::GameObject>> Items;  // dropped on death; each carries a rigid body
};

struct EnemySettingsIK {
  rf::Handle<rf::GameObject> Spine;
  Vec3 SpineRotation{0};  // extra local rotation after the turn, Euler degrees
};

enum class AttackMotion { None = 0, Strafe = 1 };
enum class SearchSettings { None = 0, Search = 1 };

struct EnemyAIBehaviour {
  rimfire::AttackMotion AttackMotion = AttackMotion::None;
  rimfire::SearchSettings SearchSettings = SearchSettings::Search;
};

struct EnemyAnimationParameters {
  std::string ForwardHash = "Forward";  // float: 0 standing, 1 running
  std::string StrafeHash = "Strafe";    // float: -1..1 sideways while strafing
  std::string DieHash = "Die";          // trigger of a death by animation
};

/// The base of the soldier's states: `host` is the soldier that owns the state.
class EnemyBehaviourState {
 public:
  explicit EnemyBehaviourState(EnemyBehaviour& host) : host(host) {}
  virtual ~EnemyBehaviourState() = default;
  virtual void OnEnter() {}
  virtual void OnExit() {}
  virtual void OnUpdate() {}
  /// The state's name in the trace and the debug drawing.
  virtual const char* Name() const = 0;

 protected:
  EnemyBehaviour& host;
};

class EnemyBehaviour : public Base {
 public:
  static constexpr const char* kTypeName = "EnemyBehaviour";
  static constexpr float MaxRunSpeed = 5.0f;          // metres per second on the navmesh
  static constexpr float MaxRunAcceleration = 20.0f;  // metres per second squared
  static constexpr const char* forwardAnimParamSequenceID = "f";
  static constexpr const char* strafeAnimParamSequenceID = "s";
  static constexpr float MaxHP = 100;  // also the full health bar

  rf::Handle<rf::GameObject> newEnemy;    // activated when a bullet kills this soldier
  rf::Handle<rf::GameObject> killCanvas;  // deactivated when a bullet kills this soldier
  EnemyVisionSettings VisionSettings;
  EnemyPatrollingSettings PatrollingSettings;
  EnemyWeaponSettings WeaponSettings;
  EnemyDeathSettings DeathSettings;
  EnemyAIBehaviour AI_Behaviour;
  EnemySettingsIK SettingsIK;
  EnemyAnimationParameters AnimatorParameters;
  float InnerAttackRadius = 35;                // metres: attacks at or inside
  float OuterAttackRadius = 40;                // metres: an attacker chases at or beyond
  float MaxPlayerDetectionRadius = 150;        // metres: neither searches nor chases beyond
  rf::Handle<rf::ParticleSystem> BloodEffect;  // optional; replayed at each bullet impact

  float hp = MaxHP;
  bool updateSpineIK = false;
  Vec3 spineIKLookAt{0};
  Notification onHpChanged;
  Notification onDied;

  EnemyBehaviour() = default;
  /// A copy (an instantiated template) builds its own states when it starts.
  EnemyBehaviour(const EnemyBehaviour& other);
  ~EnemyBehaviour() override;

  // Lifecycle.
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  /// Trace sample: state, hp, position and the point the soldier heads for or aims at.
  bool WriteState(nlohmann::json& out) const override;
  void OnValidate(rf::Validation& v);

  // Queries.
  float GetHP() const { return hp; }
  bool IsAlive() const;
  bool HasWaypoints() const { return !PatrollingSettings.Waypoints.empty(); }
  float GetDistanceToPlayer() const;
  bool IsPlayerNoticedByRaycast();
  bool IsPlayerNoiseDetected() const;
  bool IsPlayerInFieldOfView();
  bool CanChangeStateToSearch();
  bool CanChangeStateToChase();
  bool CanChangeStateToAttack();

  // Commands for the states.
  void ChangeState(EnemyBehaviourState* state);
  /// Turns part of the way toward a world point: frame time times `lerp` of the remaining turn.
  void LookAtLerp(Vec3 lookAt, float lerp);
  /// Smooths the "Forward" float toward `value` over 0.3 s.
  void SetForwardAnimatorParameter(float value);
  /// Smooths the "Strafe" float toward `value` over 0.3 s.
  void SetStrafeAnimatorParameter(float value);
  void StopNavigationAgent();
  void ResumeNavigationAgent();

  // Hit intake.
  void OnBulletHit(PlayerBullet* bullet, float damageMultiplier);
  /// The player's grenade went off with this soldier in its blast: fatal at any health.
  void OnGrenadeHit(AbstractGrenade* grenade);
  /// A vehicle ran into this soldier: fatal while the player drives.
  void OnVehicleCollision();
  void OnPlayerDied();

  /// The death sequence (the death state's entry).
  void Die();

  // Parts the states use.
  PlayerBehaviour* player() const;
  rf::NavMeshAgent* agent() const { return _agent; }
  rf::CharacterController* mover() const { return _mover; }
  rf::Animator* animator() const { return _animator; }
  EnemyBehaviourState* currentState() const { return _currentState; }
  const char* CurrentStateName() const;
  EnemyBehaviourState* idleState() const { return _idle.get(); }
  EnemyBehaviourState* patrolState() const { return _patrol.get(); }
  EnemyBehaviourState* searchState() const { return _search.get(); }
  EnemyBehaviourState* chaseState() const { return _chase.get(); }
  EnemyBehaviourState* attackState() const { return _attack.get(); }
  EnemyBehaviourState* deathState() const { return _death.get(); }
  EnemyBehaviourState* playerDiedState() const { return _playerDied.get(); }

  // What the last line-of-sight test saw (debug drawing).
  Vec3 visionPos() const { return _visionPos; }
  Vec3 playerVisionPos() const { return _playerPos; }
  const std::optional<rf::RaycastHit>& playerRaycastHit() const { return _playerRaycastHit; }
  /// The point the soldier heads for (agent destination) or aims at while attacking.
  Vec3 TargetPoint() const;

  static void Register();

 private:
  void Subscribe(bool on);
  void UpdateGravity();
  void UpdateSpineIK();
  void UpdateFlinch();
  void KeepOffPlayer();
  void SmoothFloat(const std::string& name, const char* sequenceId, float value);
  void SetRagdollKinematic(bool kinematic);
  void IgnoreOwnParts();

  rf::CharacterController* _mover = nullptr;
  rf::Animator* _animator = nullptr;
  rf::NavMeshAgent* _agent = nullptr;
  rf::Handle<PlayerBehaviour> _player;
  EnemyBehaviourState* _currentState = nullptr;
  std::unique_ptr<EnemyBehaviourState> _idle, _patrol, _search, _chase, _attack, _death, _playerDied;
  bool _subscribed = false;
  float _flinch = 0;  // 1 right after a hit, back to 0 over a quarter second

  bool _cachedIsPlayerRaycasted = false;
  int64_t _cachedRaycastFrame = -1;
  std::optional<rf::RaycastHit> _playerRaycastHit;
  Vec3 _playerPos{0};
  Vec3 _visionPos{0};
  bool _cachedIsPlayerInFOV = false;
  int64_t _cachedFOVFrame = -1;
};

/// Read-only view of one soldier for debug drawing.
class EnemyBehaviourDebugFriend {
 public:
  explicit EnemyBehaviourDebugFriend(const EnemyBehaviour& e) : _e(e) {}
  Vec3 GetVisionPos() const { return _e.visionPos(); }
  Vec3 GetPlayerVisionPos() const { return _e.playerVisionPos(); }
  std::optional<Vec3> GetHitPos() const {
    if (auto& h = _e.playerRaycastHit()) return h->point;
    return std::nullopt;
  }
  bool IsAttacking() const { return _e.currentState() && _e.currentState() == _e.attackState(); }

 private:
  const EnemyBehaviour& _e;
};

}  // namespace rimfire
