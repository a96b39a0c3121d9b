#pragma once
// The soldier's states. An idle or patrolling soldier watches and listens; a heard but unseen
// player is searched for where it was heard, a seen one beyond the outer attack radius is
// chased, a seen one within the inner radius is shot at (standing, or strafing left and right);
// a lost player is searched for, and an empty search ends in idling. The player's death freezes
// every living soldier. Each soldier owns one object of each state for its whole life, so a
// state's fields (the next waypoint, the strafe direction) survive leaving and re-entering it.
#include "game/enemies/soldiers/enemy_behaviour.h"

namespace rimfire {

class IdleState : public EnemyBehaviourState {
 public:
  using EnemyBehaviourState::EnemyBehaviourState;
  const char* Name() const override { return "Idle"; }
  void OnEnter() override;
  void OnUpdate() override;
};

class PatrolState : public EnemyBehaviourState {
 public:
  static constexpr float MinStopDistance = 1.0f;  // metres: arrival at a waypoint
  static constexpr const char* WaitSequenceID = "patrol";
  using EnemyBehaviourState::EnemyBehaviourState;
  const char* Name() const override { return "Patrol"; }
  void OnEnter() override;
  void OnExit() override;
  void OnUpdate() override;
  int destinationIndex() const { return _destinationIndex; }

 private:
  void UpdateDestination(int index);
  void Move();
  void Stop();
  void MoveAfterTime(float time);
  bool IsNearDestination() const;
  int _destinationIndex = 0;
};

class SearchState : public EnemyBehaviourState {
 public:
  static constexpr float stopDistance = 0.5f;  // metres: arrival at the searched spot
  static constexpr float timeToStop = 0.3f;    // seconds the attack condition must hold
  using EnemyBehaviourState::EnemyBehaviourState;
  const char* Name() const override { return "Search"; }
  void OnEnter() override;
  void OnUpdate() override;
  Vec3 playerPosition() const { return _playerPosition; }

 private:
  void RecalculateDestination();
  bool CanChangeStateToIdle();
  bool CanChangeStateToAttack();
  bool IsNeedRecalculation();
  Vec3 _playerPosition{0};
  float _expiredTimeToAttackState = timeToStop;
};

class ChaseState : public EnemyBehaviourState {
 public:
  using EnemyBehaviourState::EnemyBehaviourState;
  const char* Name() const override { return "Chase"; }
  void OnEnter() override;
  void OnUpdate() override;

 private:
  void UpdateDestination();
  bool IsPlayerLost();
};

class AttackState : public EnemyBehaviourState {
 public:
  using EnemyBehaviourState::EnemyBehaviourState;
  const char* Name() const override { return "Attack"; }
  void OnEnter() override;
  void OnExit() override;
  void OnUpdate() override;
  Vec3 lastShootPoint() const { return _lastShootPoint; }

 protected:
  Vec3 GetShootPoint();
  bool IsPlayerLost();
  bool _canLookAtPlayer = false;
  Vec3 _lastShootPoint{0};
  Vec3 _playerStandOffset{0, 1.5f, 0};
  Vec3 _playerCrouchOffset{0, 1, 0};
};

class StrafeAttackState : public AttackState {
 public:
  using AttackState::AttackState;
  const char* Name() const override { return "StrafeAttack"; }
  void OnEnter() override;
  void OnExit() override;
  void OnUpdate() override;
  float moveDirection() const { return _moveDirection; }

 private:
  void MoveLeftRight();
  float _moveDirection = 1;
  float _strafeSpeed = 3;    // metres per second
  float _strafeTime = 0.8f;  // seconds between reversals
  const char* _attackMotionSequence = "at";
};

class DeathState : public EnemyBehaviourState {
 public:
  using EnemyBehaviourState::EnemyBehaviourState;
  const char* Name() const override { return "Death"; }
  void OnEnter() override { host.Die(); }
};

class PlayerDiedState : public EnemyBehaviourState {
 public:
  using EnemyBehaviourState::EnemyBehaviourState;
  const char* Name() const override { return "PlayerDied"; }
  void OnEnter() override;
};

}  // namespace rimfire
