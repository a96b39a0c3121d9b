#pragma once
// The zombie's seven states. It patrols its route at a walk or stands idle; a heard but unseen
// player is searched for where it was heard, a seen one 2 m or more away is chased at a run,
// one within 1 m is struck (the attack animation deals the blows). A lost player always leads
// to a search, and an empty search ends in idling where it ended. Between 1 and 2 m a chase
// keeps chasing and an attack keeps attacking. The player's death freezes every living zombie.
#include "game/enemies/zombies/zombie_behaviour.h"

// The zombie's states share the soldier's names, so they live in their own namespace.
namespace rimfire::zombie {

class IdleState : public ZombieBehaviourState {
 public:
  using ZombieBehaviourState::ZombieBehaviourState;
  const char* Name() const override { return "Idle"; }
  void OnEnter() override;
  void OnUpdate() override;
};

class PatrolState : public ZombieBehaviourState {
 public:
  static constexpr float MinStopDistance = 1.0f;  // metres: arrival at a waypoint
  static constexpr const char* WaitSequenceID = "patrol";
  using ZombieBehaviourState::ZombieBehaviourState;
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

class SearchState : public ZombieBehaviourState {
 public:
  static constexpr float stopDistance = 0.5f;  // metres: arrival at the searched spot
  static constexpr float timeToStop = 0.3f;    // seconds the attack condition must hold
  using ZombieBehaviourState::ZombieBehaviourState;
  const char* Name() const override { return "Search"; }
  void OnEnter() override;
  void OnExit() override;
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

class ChaseState : public ZombieBehaviourState {
 public:
  using ZombieBehaviourState::ZombieBehaviourState;
  const char* Name() const override { return "Chase"; }
  void OnEnter() override;
  void OnExit() override;
  void OnUpdate() override;

 private:
  void UpdateDestination();
  bool IsPlayerLost();
};

class AttackState : public ZombieBehaviourState {
 public:
  using ZombieBehaviourState::ZombieBehaviourState;
  const char* Name() const override { return "Attack"; }
  void OnEnter() override;
  void OnExit() override;
  void OnUpdate() override;

 private:
  bool IsPlayerLost();
};

class DeathState : public ZombieBehaviourState {
 public:
  using ZombieBehaviourState::ZombieBehaviourState;
  const char* Name() const override { return "Death"; }
  void OnEnter() override { host.Die(); }
};

class PlayerDiedState : public ZombieBehaviourState {
 public:
  using ZombieBehaviourState::ZombieBehaviourState;
  const char* Name() const override { return "PlayerDied"; }
  void OnEnter() override;
};

}  // namespace rimfire::zombie
