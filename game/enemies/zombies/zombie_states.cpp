/*
 * Drives a zombie through state objects that act on one shared host. An update tests its
 * transitions in order and the first that holds calls ChangeState, so at most one change is asked
 * for per update. Entering a state stops or resumes the nav agent and sets the animator flags, and
 * the walking, running and striking states lower their own flag in OnExit. Patrol, search and
 * chase give the agent a destination and turn the body toward its steering target.
 */
#include "game/enemies/zombies/zombie_states.h"

#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "game/player/player_behaviour.h"

namespace rimfire::zombie {

namespace {
constexpr float kTurnLerp = 5;

void SetSpeed(ZombieBehaviour& host, float speed) {
  if (rf::NavMeshAgent* a = host.agent()) a->speed = speed;
}
void SetDestination(ZombieBehaviour& host, Vec3 p) {
  if (rf::NavMeshAgent* a = host.agent(); a && a->enabled()) a->SetDestination(p);
}
// Without a player this is the zombie's own position, so a search or chase begun then has a goal
// at zero distance.
Vec3 PlayerPosition(ZombieBehaviour& host) {
  PlayerBehaviour* p = host.player();
  return p ? p->GetPosition() : host.GetPosition();
}
// A steering target at the zombie's own feet gives no direction: keep the heading.
void FaceSteeringTarget(ZombieBehaviour& host) {
  rf::NavMeshAgent* a = host.agent();
  if (!a) return;
  Vec3 t = a->steeringTarget();
  Vec3 d = t - host.GetPosition();
  // With height dropped, a target straight above or below counts as no direction.
  d.y = 0;
  if (rf::math::Length(d) > 0.05f) host.LookAtLerp({t.x, host.GetPosition().y, t.z}, kTurnLerp);
}
}  // namespace

// ---------------------------------------------------------------- idle

void IdleState::OnEnter() {
  host.StopNavigationAgent();
  host.SetAnimatorBool(ZombieBehaviour::RunHash, false);
  host.SetAnimatorBool(ZombieBehaviour::WalkHash, false);
}

// Search wins when several conditions hold; patrol tests the same three in the opposite order.
void IdleState::OnUpdate() {
  if (host.CanChangeStateToSearch())
    host.ChangeState(host.searchState());
  else if (host.CanChangeStateToChase())
    host.ChangeState(host.chaseState());
  else if (host.CanChangeStateToAttack())
    host.ChangeState(host.attackState());
}

// ---------------------------------------------------------------- patrol

void PatrolState::OnEnter() {
  SetSpeed(host, ZombieBehaviour::MaxWalkSpeed);
  // The index is not reset here, so coming back to patrol picks the route up at the point it was
  // heading for.
  UpdateDestination(_destinationIndex);
  Move();
}

void PatrolState::OnExit() {
  host.SetAnimatorBool(ZombieBehaviour::WalkHash, false);
  // A wait still pending would call Move() later, resuming the agent and raising the walk flag
  // under whichever state had taken over.
  host.KillSequence(WaitSequenceID, false);
}

// An index out of range or an empty destination handle leaves the agent on its old destination.
void PatrolState::UpdateDestination(int index) {
  auto& points = host.waypoints;
  if (index < 0 || index >= int(points.size())) return;
  if (rf::GameObject* d = points[size_t(index)].Destination.Get()) SetDestination(host, d->transform().position());
}

void PatrolState::Move() {
  host.ResumeNavigationAgent();
  host.SetAnimatorBool(ZombieBehaviour::WalkHash, true);
}

void PatrolState::Stop() {
  host.StopNavigationAgent();
  host.SetAnimatorBool(ZombieBehaviour::WalkHash, false);
}

void PatrolState::MoveAfterTime(float time) {
  host.Sequence({host.Delay(time), host.OnFinish([this] { Move(); })}).SetId(WaitSequenceID);
}

bool PatrolState::IsNearDestination() const {
  rf::NavMeshAgent* a = host.agent();
  return a && rf::math::Length(a->destination() - host.GetPosition()) < MinStopDistance;
}

void PatrolState::OnUpdate() {
  FaceSteeringTarget(host);
  if (host.CanChangeStateToAttack()) {
    host.ChangeState(host.attackState());
  } else if (host.CanChangeStateToChase()) {
    host.ChangeState(host.chaseState());
  } else if (host.CanChangeStateToSearch()) {
    host.ChangeState(host.searchState());
  } else if (IsNearDestination()) {
    auto& points = host.waypoints;
    // Also keeps the modulo operations below from dividing by zero.
    if (points.empty()) return;
    // The wait belongs to the point just reached, so it is read before the index moves on. With
    // three points and index 2, the wait comes from point 2 and the next index is (2 + 1) % 3 = 0.
    float wait = points[size_t(_destinationIndex) % points.size()].WaitTime;
    _destinationIndex = (_destinationIndex + 1) % int(points.size());
    Stop();
    // Set before the wait, not after it: while the old destination stood, IsNearDestination would
    // hold on the next update and start another wait.
    UpdateDestination(_destinationIndex);
    MoveAfterTime(wait);
  }
}

// ---------------------------------------------------------------- search

void SearchState::OnEnter() {
  SetSpeed(host, ZombieBehaviour::MaxRunSpeed);
  host.ResumeNavigationAgent();
  host.SetAnimatorBool(ZombieBehaviour::RunHash, true);
  RecalculateDestination();
  // A countdown left part-way by an earlier search would let the attack start too soon.
  _expiredTimeToAttackState = timeToStop;
}

void SearchState::OnExit() { host.SetAnimatorBool(ZombieBehaviour::RunHash, false); }

void SearchState::RecalculateDestination() {
  // Kept because arrival is measured from where the player was at this moment, not from where they
  // are now.
  _playerPosition = PlayerPosition(host);
  SetDestination(host, _playerPosition);
}

// Arrival alone is not enough: 0.4 m from the spot, the search ends only if the player is unseen
// or at least playerDetectionRadius away.
bool SearchState::CanChangeStateToIdle() {
  if (rf::math::Length(host.GetPosition() - _playerPosition) > stopDistance) return false;
  return !host.IsPlayerNoticedByRaycast() || host.GetDistanceToPlayer() >= host.playerDetectionRadius;
}

// Changes the countdown as it tests, so call it at most once per update. The host's condition must
// hold without a break: with frames of 0.125 s, 0.3 falls to 0.175, 0.05 and -0.075, so the third
// frame attacks, while one failed frame starts again from 0.3.
bool SearchState::CanChangeStateToAttack() {
  if (host.CanChangeStateToAttack())
    _expiredTimeToAttackState -= rf::Time().deltaTime;
  else
    _expiredTimeToAttackState = timeToStop;
  return _expiredTimeToAttackState < 0;
}

bool SearchState::IsNeedRecalculation() { return host.IsPlayerNoiseDetected() && !host.IsPlayerNoticedByRaycast(); }

void SearchState::OnUpdate() {
  FaceSteeringTarget(host);
  if (CanChangeStateToIdle())
    host.ChangeState(host.idleState());
  else if (CanChangeStateToAttack())
    host.ChangeState(host.attackState());
  else if (host.CanChangeStateToChase())
    host.ChangeState(host.chaseState());
  else if (IsNeedRecalculation())
    RecalculateDestination();
}

// ---------------------------------------------------------------- chase

void ChaseState::OnEnter() {
  SetSpeed(host, ZombieBehaviour::MaxRunSpeed);
  host.SetAnimatorBool(ZombieBehaviour::RunHash, true);
  host.ResumeNavigationAgent();
  UpdateDestination();
}

void ChaseState::OnExit() { host.SetAnimatorBool(ZombieBehaviour::RunHash, false); }

void ChaseState::UpdateDestination() { SetDestination(host, PlayerPosition(host)); }

// Exactly at playerDetectionRadius the chase goes on, while the search's idle test already counts
// that distance as out of range.
bool ChaseState::IsPlayerLost() {
  return !host.IsPlayerNoticedByRaycast() || host.GetDistanceToPlayer() > host.playerDetectionRadius;
}

// The destination is refreshed only when the frame count divides by 4: frames 100 and 104 set it,
// and 101 to 103 follow the last one.
void ChaseState::OnUpdate() {
  FaceSteeringTarget(host);
  if (host.CanChangeStateToAttack())
    host.ChangeState(host.attackState());
  else if (IsPlayerLost())
    host.ChangeState(host.searchState());
  else if (rf::Time().frameCount % 4 == 0)
    UpdateDestination();
}

// ---------------------------------------------------------------- attack

void AttackState::OnEnter() {
  host.SetAnimatorBool(ZombieBehaviour::AttackHash, true);
  host.StopNavigationAgent();
}

void AttackState::OnExit() { host.SetAnimatorBool(ZombieBehaviour::AttackHash, false); }

// Distance plays no part here; a player who backs away is left to the chase test, which OnUpdate
// makes first.
bool AttackState::IsPlayerLost() { return !host.IsPlayerNoticedByRaycast(); }

void AttackState::OnUpdate() {
  if (host.CanChangeStateToChase())
    host.ChangeState(host.chaseState());
  else if (IsPlayerLost())
    host.ChangeState(host.searchState());
}

// ---------------------------------------------------------------- the player died

void PlayerDiedState::OnEnter() {
  // All three flags are lowered, so the pose does not depend on which state came before.
  host.StopNavigationAgent();
  host.SetAnimatorBool(ZombieBehaviour::WalkHash, false);
  host.SetAnimatorBool(ZombieBehaviour::RunHash, false);
  host.SetAnimatorBool(ZombieBehaviour::AttackHash, false);
}

}  // namespace rimfire::zombie
