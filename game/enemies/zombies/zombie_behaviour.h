#pragma once
// The zombie: an unarmed enemy that walks a patrol route, listens and looks for the player,
// runs after it and strikes it in melee. Health, senses, the predicates of its state machine
// (zombie_states.h), the intake of bullets, grenades and cars, the death sequence and a simple
// gravity for its mover. The strike itself (OnAttack) is called by the attack animation at the
// moment of each blow, so the damage rate is the animation's.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/layers.h"
#include "engine/physics/physics_types.h"
#include "engine/render/particle_system.h"
#include "game/core/base.h"
#include "game/enemies/soldiers/enemy_behaviour.h"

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
class ZombieBehaviour;

/// The base of the zombie's states: `host` is the zombie that owns the state.
class ZombieBehaviourState {
 public:
  explicit ZombieBehaviourState(ZombieBehaviour& host) : host(host) {}
  virtual ~ZombieBehaviourState() = default;
  virtual void OnEnter() {}
  virtual void OnExit() {}
  virtual void OnUpdate() {}
  /// The state's name in the trace.
  virtual const char* Name() const = 0;

 protected:
  ZombieBehaviour& host;
};

class ZombieBehaviour : public Base {
 public:
  static constexpr const char* kTypeName = "ZombieBehaviour";
  /// A stop on the route: the point to walk to and the seconds to stand there.
  struct Waypoint {
    rf::Handle<rf::GameObject> Destination;
    float WaitTime = 0;
  };
  static constexpr float MaxWalkSpeed = 2.0f;       // metres per second on patrol
  static constexpr float MaxRunSpeed = 3.0f;        // searching and chasing
  static constexpr float InnerAttackRadius = 1.0f;  // metres: strikes at or inside
  static constexpr float OuterAttackRadius = 2.0f;  // metres: chases at or beyond
  static constexpr float MaxHP = 100;               // also the full health bar
  static constexpr const char* WalkHash = "Walk";
  static constexpr const char* RunHash = "Run";
  static constexpr const char* AttackHash = "Attack";
  static constexpr const char* DeathHash = "Death";

  float fov = 60;                             // half-angle of the vision cone, degrees
  float playerDetectionRadius = 75;           // metres: no chase starts or lasts beyond
  rf::Handle<rf::GameObject> visionPosition;  // the eye the line of sight starts from
  rf::LayerMask visionLayers = 1;
  float damage = 5;                            // health the player loses per blow
  float AttackSphereRadius = 0.3f;             // metres
  Vec3 AttackSphereOffset{0, 1, 1};            // the blow's centre in the zombie's frame
  std::vector<Waypoint> waypoints;             // visited cyclically
  rf::Handle<rf::ParticleSystem> bloodEffect;  // optional; replayed at each bullet impact
  float dieTime = 20;                          // seconds before the dead zombie is removed

  float hp = MaxHP;
  Notification onHpChanged;
  Notification onDied;

  ZombieBehaviour() = default;
  /// A copy (an instantiated template) builds its own states when it starts.
  ZombieBehaviour(const ZombieBehaviour& other);
  ~ZombieBehaviour() override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  /// Trace sample: state, hp, position and the point the zombie heads for.
  bool WriteState(nlohmann::json& out) const override;
  void OnValidate();

  // Queries.
  float GetHP() const { return hp; }
  bool IsAlive() const;
  bool HasWaypoints() const { return !waypoints.empty(); }
  float GetDistanceToPlayer() const;
  bool IsPlayerNoticedByRaycast();
  bool IsPlayerNoiseDetected() const;
  bool IsPlayerInFieldOfView();
  bool CanChangeStateToSearch();
  bool CanChangeStateToChase();
  bool CanChangeStateToAttack();

  // Commands for the states.
  void ChangeState(ZombieBehaviourState* state);
  /// Turns part of the way toward a world point: frame time times `lerp` of the remaining turn.
  void LookAtLerp(Vec3 lookAt, float lerp);
  void StopNavigationAgent();
  void ResumeNavigationAgent();
  /// Sets one of the controller's bools ("Walk", "Run", "Attack") at once.
  void SetAnimatorBool(const char* name, bool value);

  // Hit intake.
  void OnBulletHit(PlayerBullet* bullet, float damageMultiplier);
  /// The player's grenade went off with this zombie in its blast: fatal at any health.
  void OnGrenadeHit(AbstractGrenade* grenade);
  /// A vehicle ran into this zombie: fatal while the player drives.
  void OnVehicleCollision();
  void OnPlayerDied();
  /// The blow of the attack animation: the player inside the strike sphere is hit once.
  void OnAttack();
  /// The strike sphere's centre in world space.
  Vec3 AttackSphereCenter() const;

  /// The death sequence (the death state's entry).
  void Die();

  PlayerBehaviour* player() const;
  rf::NavMeshAgent* agent() const { return _agent; }
  rf::CharacterController* mover() const { return _mover; }
  rf::Animator* animator() const { return _animator; }
  ZombieBehaviourState* currentState() const { return _currentState; }
  const char* CurrentStateName() const;
  ZombieBehaviourState* idleState() const { return _idle.get(); }
  ZombieBehaviourState* patrolState() const { return _patrol.get(); }
  ZombieBehaviourState* searchState() const { return _search.get(); }
  ZombieBehaviourState* chaseState() const { return _chase.get(); }
  ZombieBehaviourState* attackState() const { return _attack.get(); }
  ZombieBehaviourState* deathState() const { return _death.get(); }
  ZombieBehaviourState* playerDiedState() const { return _playerDied.get(); }

  Vec3 visionPos() const { return _visionPos; }
  Vec3 playerVisionPos() const { return _playerPos; }
  const std::optional<rf::RaycastHit>& playerRaycastHit() const { return _playerRaycastHit; }
  Vec3 TargetPoint() const;

  static void Register();

 private:
  void Subscribe(bool on);
  void UpdateGravity();
  void KeepOffPlayer();
  void IgnoreOwnParts();

  rf::CharacterController* _mover = nullptr;
  rf::Animator* _animator = nullptr;
  rf::NavMeshAgent* _agent = nullptr;
  rf::Handle<PlayerBehaviour> _player;
  ZombieBehaviourState* _currentState = nullptr;
  std::unique_ptr<ZombieBehaviourState> _idle, _patrol, _search, _chase, _attack, _death, _playerDied;
  bool _subscribed = false;

  bool _cachedIsPlayerRaycasted = false;
  int64_t _cachedRaycastFrame = -1;
  std::optional<rf::RaycastHit> _playerRaycastHit;
  Vec3 _playerPos{0};
  Vec3 _visionPos{0};
  bool _cachedIsPlayerInFOV = false;
  int64_t _cachedFOVFrame = -1;
};

/// Read-only view of one zombie for debug drawing.
class ZombieBehaviourDebugFriend {
 public:
  explicit ZombieBehaviourDebugFriend(const ZombieBehaviour& z) : _z(z) {}
  Vec3 GetVisionPos() const { return _z.visionPos(); }
  Vec3 GetPlayerVisionPos() const { return _z.playerVisionPos(); }
  std::optional<Vec3> GetHitPos() const {
    if (auto& h = _z.playerRaycastHit()) return h->point;
    return std::nullopt;
  }
  bool IsAttacking() const { return _z.currentState() && _z.currentState() == _z.attackState(); }

 private:
  const ZombieBehaviour& _z;
};

}  // namespace rimfire
