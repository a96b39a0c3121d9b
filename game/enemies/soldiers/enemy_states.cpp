/*
 * Carries out each soldier state: OnEnter sets up navigation and animation, OnUpdate tests the
 * transitions in a fixed order so that the first one that holds wins, and OnExit stops the timers
 * or spine aiming that would otherwise outlive the state. All states act through the shared host.
 * The helpers at the top accept a soldier without an agent or a scene without a player, so the
 * states need not check for either.
 */
#include "game/enemies/soldiers/enemy_states.h"

#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "game/enemies/soldiers/enemy_weapon.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

namespace {
constexpr float kTurnLerp = 5;

void RunAgent(EnemyBehaviour& host) {
  if (rf::NavMeshAgent* a = host.agent()) {
    a->speed = EnemyBehaviour::MaxRunSpeed;
    a->acceleration = EnemyBehaviour::MaxRunAcceleration;
  }
}
void SetDestination(EnemyBehaviour& host, Vec3 p) {
  if (rf::NavMeshAgent* a = host.agent()) a->SetDestination(p);
}
Vec3 SteeringTarget(EnemyBehaviour& host) {
  rf::NavMeshAgent* a = host.agent();
  // Without an agent the target is a point straight ahead, which leaves the heading as it is.
  return a ? a->steeringTarget() : host.GetPosition() + host.transform().forward();
}
Vec3 PlayerPosition(EnemyBehaviour& host) {
  PlayerBehaviour* p = host.player();
  // Without a player the soldier's own position is used, so a destination set from it leads
  // nowhere.
  return p ? p->GetPosition() : host.GetPosition();
}
// A steering target at the soldier's own feet gives no direction: keep the heading.
void FaceSteeringTarget(EnemyBehaviour& host) {
  Vec3 t = SteeringTarget(host);
  Vec3 d = t - host.GetPosition();
  d.y = 0;
  // The target is brought to the soldier's own height so that the body turns without tilting.
  if (rf::math::Length(d) > 0.05f) host.LookAtLerp({t.x, host.GetPosition().y, t.z}, kTurnLerp);
}
}  // namespace

// ---------------------------------------------------------------- idle

void IdleState::OnEnter() {
  host.StopNavigationAgent();
  host.SetForwardAnimatorParameter(0);
  host.SetStrafeAnimatorParameter(0);
}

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
  RunAgent(host);
  UpdateDestination(_destinationIndex);
  Move();
}

// Without this, a wait still running would call Move later and set the agent going in another
// state, such as a standing attack.
void PatrolState::OnExit() { host.KillSequence(WaitSequenceID, false); }

void PatrolState::UpdateDestination(int index) {
  auto& points = host.PatrollingSettings.Waypoints;
  // An empty waypoint list ends here, and the agent keeps the destination it had.
  if (index < 0 || index >= int(points.size())) return;
  if (rf::GameObject* d = points[size_t(index)].Destination.Get()) SetDestination(host, d->transform().position());
}

void PatrolState::Move() {
  host.ResumeNavigationAgent();
  host.SetForwardAnimatorParameter(1);
  host.SetStrafeAnimatorParameter(0);
}

void PatrolState::Stop() {
  host.StopNavigationAgent();
  host.SetForwardAnimatorParameter(0);
}

void PatrolState::MoveAfterTime(float time) {
  host.Sequence({host.Delay(time), host.OnFinish([this] { Move(); })}).SetId(WaitSequenceID);
}

bool PatrolState::IsNearDestination() const {
  rf::NavMeshAgent* a = host.agent();
  if (!a) return false;
  return rf::math::Length(a->destination() - host.GetPosition()) < MinStopDistance;
}

void PatrolState::OnUpdate() {
  FaceSteeringTarget(host);
  // Attack is tested first and search last, the reverse of the order in idle.
  if (host.CanChangeStateToAttack()) {
    host.ChangeState(host.attackState());
  } else if (host.CanChangeStateToChase()) {
    host.ChangeState(host.chaseState());
  } else if (host.CanChangeStateToSearch()) {
    host.ChangeState(host.searchState());
  } else if (IsNearDestination()) {
    auto& points = host.PatrollingSettings.Waypoints;
    if (points.empty()) return;
    // The wait belongs to the waypoint just reached, so it is read before the index moves on. With
    // three waypoints and index 2, it takes the wait of the last one and goes on to (2 + 1) % 3 =
    // 0.
    float wait = points[size_t(_destinationIndex) % points.size()].WaitTime;
    _destinationIndex = (_destinationIndex + 1) % int(points.size());
    Stop();
    // Set before the wait begins: when the next waypoint is farther than MinStopDistance, the
    // arrival test turns false and this branch is not run again during the wait.
    UpdateDestination(_destinationIndex);
    MoveAfterTime(wait);
  }
}

// ---------------------------------------------------------------- search

void SearchState::OnEnter() {
  RunAgent(host);
  host.ResumeNavigationAgent();
  host.SetForwardAnimatorParameter(1);
  host.SetStrafeAnimatorParameter(0);
  RecalculateDestination();
  _expiredTimeToAttackState = timeToStop;
}

void SearchState::RecalculateDestination() {
  // The spot is remembered because arrival is measured against it, not against where the player is
  // now.
  _playerPosition = PlayerPosition(host);
  SetDestination(host, _playerPosition);
}

bool SearchState::CanChangeStateToIdle() {
  // The soldier gives up only after reaching the spot, and then only if the player is unseen or at
  // least the detection radius away.
  if (rf::math::Length(host.GetPosition() - _playerPosition) > stopDistance) return false;
  return !host.IsPlayerNoticedByRaycast() || host.GetDistanceToPlayer() >= host.MaxPlayerDetectionRadius;
}

bool SearchState::CanChangeStateToAttack() {
  // The attack condition must hold without a break, as one false frame restores the full 0.3 s. At
  // 0.04 s a frame, the eighth frame in a row brings the timer to about -0.02 and allows the
  // attack. Each call takes off a frame's time, so call this once per update.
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
  RunAgent(host);
  host.SetForwardAnimatorParameter(1);
  host.SetStrafeAnimatorParameter(0);
  host.ResumeNavigationAgent();
  UpdateDestination();
}

void ChaseState::UpdateDestination() { SetDestination(host, PlayerPosition(host)); }

bool ChaseState::IsPlayerLost() {
  return !host.IsPlayerNoticedByRaycast() || host.GetDistanceToPlayer() > host.MaxPlayerDetectionRadius;
}

// The destination follows the player on every fourth frame only. The frame count is global, so all
// chasing soldiers refresh on the same frames.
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
  host.SetForwardAnimatorParameter(0);
  host.SetStrafeAnimatorParameter(0);
  host.StopNavigationAgent();
  host.updateSpineIK = true;
  _canLookAtPlayer = true;
}

void AttackState::OnExit() { host.updateSpineIK = false; }

bool AttackState::IsPlayerLost() { return !host.IsPlayerNoticedByRaycast(); }

Vec3 AttackState::GetShootPoint() {
  // While the flag is set the point follows the player; once it is cleared the last point is
  // returned unchanged. A player at (4, 0, 2) is aimed at (4, 1.5, 2) standing and (4, 1, 2)
  // crouching.
  if (_canLookAtPlayer) {
    PlayerBehaviour* p = host.player();
    bool crouching = p && p->IsCrouching;
    _lastShootPoint = PlayerPosition(host) + (crouching ? _playerCrouchOffset : _playerStandOffset);
  }
  return _lastShootPoint;
}

void AttackState::OnUpdate() {
  if (host.CanChangeStateToChase()) {
    host.ChangeState(host.chaseState());
    // After a state change nothing below may run, or a soldier that has left the attack would
    // still aim and fire.
    return;
  }
  if (IsPlayerLost()) {
    if (host.AI_Behaviour.SearchSettings == SearchSettings::Search)
      host.ChangeState(host.searchState());
    else
      host.ChangeState(host.HasWaypoints() ? host.patrolState() : host.idleState());
    return;
  }
  Vec3 p = GetShootPoint();
  host.LookAtLerp(p, kTurnLerp);
  host.spineIKLookAt = p;
  EnemyWeapon* weapon = host.WeaponSettings.Weapon.Get();
  if (weapon && weapon->Fire(p)) {
    _canLookAtPlayer = true;
    // After a shot the aim follows the player for this long and then freezes, which leaves the
    // player time to step aside. With ShootFrequency 2 and TimeBeforeShot 0.5, it follows for 1.5
    // s.
    float follow = weapon->ShootFrequency - host.WeaponSettings.TimeBeforeShot;
    host.DelayAction(
        follow, [this] { _canLookAtPlayer = false; }, false);
  }
}

// ---------------------------------------------------------------- strafing attack

void StrafeAttackState::OnEnter() {
  AttackState::OnEnter();
  // Must come after the base OnEnter, which turns the spine aiming on.
  host.updateSpineIK = false;
  MoveLeftRight();
}

void StrafeAttackState::OnExit() {
  host.updateSpineIK = false;
  // The strafe sequence loops without end, so if left running it would go on setting the strafe
  // animation in the next state.
  host.KillSequence(_attackMotionSequence, false);
}

void StrafeAttackState::MoveLeftRight() {
  if (host.AI_Behaviour.AttackMotion != AttackMotion::Strafe) return;
  // The direction flips first and the wait follows, so entering with 1 starts the soldier at -1.
  // Each leg lasts 0.8 s at 3 m/s, about 2.4 m.
  host.Sequence({host.OnFinish([this] {
                   _moveDirection = -_moveDirection;
                   host.SetStrafeAnimatorParameter(_moveDirection);
                 }),
                 host.Delay(_strafeTime)})
      .SetLoops(-1)
      .SetId(_attackMotionSequence);
}

void StrafeAttackState::OnUpdate() {
  AttackState::OnUpdate();
  // The right vector is read after the base update has turned the soldier, so the sideways path
  // bends around the player.
  if (rf::CharacterController* m = host.mover())
    m->Move(host.transform().right() * _moveDirection * _strafeSpeed * rf::Time().deltaTime);
}

// ---------------------------------------------------------------- the player died

void PlayerDiedState::OnEnter() {
  // This state tests no transitions of its own, so the soldier stays halted until something else
  // changes its state.
  host.StopNavigationAgent();
  host.SetForwardAnimatorParameter(0);
  host.SetStrafeAnimatorParameter(0);
}

}  // namespace rimfire
