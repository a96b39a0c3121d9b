/*
 * Runs a zombie as a state machine fed by sight, hearing and hits. Start builds the states and
 * enters the first one; after that Update runs the current state, then gravity, then the clearance
 * from the player. The senses combine into the CanChangeState predicates, and every switch made
 * here goes through ChangeState. Bullets, grenades and vehicles lead to the death state, after
 * which IsAlive is false and further hits are ignored.
 */
#include "game/enemies/zombies/zombie_behaviour.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/scene/reflect.h"
#include "game/core/custom_extensions.h"
#include "game/enemies/enemy_body.h"
#include "game/enemies/zombies/zombie_states.h"
#include "game/player/player_behaviour.h"
#include "game/projectiles/bullet.h"

namespace rimfire {

namespace {
// Horizontal distance kept between a zombie's and the player's capsule centres, inside the
// 1 m strike reach: the agent steers zombies round one another, this keeps them off the player.
constexpr float kPlayerClearance = 0.7f;

// Searches the object and its ancestors for a component with exactly this type name. A null object
// gives false, so the caller may pass a hit without an object.
bool CarriesType(rf::GameObject* o, std::string_view type) {
  for (; o; o = o->parent())
    for (auto& c : o->components())
      if (c->type().name == type) return true;
  return false;
}
}  // namespace

// Copies the settings and the current hp, and leaves states, cached pointers, listeners and the
// subscription flag at their defaults. States hold a reference to their host, so sharing them
// would steer the wrong zombie. A new setting must be added to this list by hand, or copies
// silently get its default.
ZombieBehaviour::ZombieBehaviour(const ZombieBehaviour& o)
    : Base(o),
      fov(o.fov),
      playerDetectionRadius(o.playerDetectionRadius),
      visionPosition(o.visionPosition),
      visionLayers(o.visionLayers),
      damage(o.damage),
      AttackSphereRadius(o.AttackSphereRadius),
      AttackSphereOffset(o.AttackSphereOffset),
      waypoints(o.waypoints),
      bloodEffect(o.bloodEffect),
      dieTime(o.dieTime),
      hp(o.hp) {}

ZombieBehaviour::~ZombieBehaviour() = default;

// ---------------------------------------------------------------- lifecycle

void ZombieBehaviour::Awake() {
  IgnoreOwnParts();
  Subscribe(true);
}

void ZombieBehaviour::Start() {
  _idle = std::make_unique<zombie::IdleState>(*this);
  _patrol = std::make_unique<zombie::PatrolState>(*this);
  _search = std::make_unique<zombie::SearchState>(*this);
  _chase = std::make_unique<zombie::ChaseState>(*this);
  _attack = std::make_unique<zombie::AttackState>(*this);
  _death = std::make_unique<zombie::DeathState>(*this);
  _playerDied = std::make_unique<zombie::PlayerDiedState>(*this);
  // Components and the player are looked up before the first OnEnter, because states reach them
  // through the zombie's accessors.
  _animator = GetComponent<rf::Animator>();
  _mover = GetComponent<rf::CharacterController>();
  _agent = GetComponent<rf::NavMeshAgent>();
  _player = PlayerBehaviour::GetInstance();
  if (_animator) _animator->applyRootMotion = false;
  if (_agent) _agent->autoBraking = false;
  _currentState = HasWaypoints() ? _patrol.get() : _idle.get();
  _currentState->OnEnter();
  // Announced last, so listeners receive a zombie that already has its states and a current one.
  Events::ZombieCreated.Call(this);
}

void ZombieBehaviour::Update() {
  // No state exists until Start has run.
  if (!_currentState) return;
  _currentState->OnUpdate();
  UpdateGravity();
  // Comes after the state's own movement, so it corrects the position reached in this frame.
  KeepOffPlayer();
}

void ZombieBehaviour::OnDestroy() {
  Subscribe(false);
  Base::OnDestroy();
}

void ZombieBehaviour::Subscribe(bool on) {
  // The flag makes repeated calls harmless: one link on the way in, one unlink on the way out.
  if (on == _subscribed) return;
  _subscribed = on;
  Link(Events::PlayerDied, Bind<&ZombieBehaviour::OnPlayerDied>(this), on);
}

// A zombie's mover never bumps into the hit-zone bodies of its own limbs.
void ZombieBehaviour::IgnoreOwnParts() { IgnoreOwnColliders(*gameObject()); }

bool ZombieBehaviour::WriteState(nlohmann::json& out) const {
  WriteBodyState(out, CurrentStateName(), hp, transform().position(), TargetPoint());
  return true;
}

const char* ZombieBehaviour::CurrentStateName() const { return _currentState ? _currentState->Name() : "None"; }

// Where the zombie is heading, or its own position when it has no active path. Die disables the
// agent, so a dead zombie reports where it lies.
Vec3 ZombieBehaviour::TargetPoint() const {
  if (_agent && _agent->enabled() && _agent->hasPath()) return _agent->destination();
  return transform().position();
}

void ZombieBehaviour::OnValidate() {
  playerDetectionRadius = std::max(0.0f, playerDetectionRadius);
  dieTime = std::max(0.0f, dieTime);
}

// ---------------------------------------------------------------- senses

PlayerBehaviour* ZombieBehaviour::player() const { return _player.Get(); }

// True as well before Start has built the death state. A zombie in the player-died state still
// counts as alive and can be killed.
bool ZombieBehaviour::IsAlive() const { return !_death || _currentState != _death.get(); }

float ZombieBehaviour::GetDistanceToPlayer() const {
  PlayerBehaviour* p = player();
  return p ? rf::math::Length(GetPosition() - p->GetPosition()) : rf::kInfiniteDistance;
}

bool ZombieBehaviour::IsPlayerNoticedByRaycast() {
  const int64_t frame = int64_t(rf::Time().frameCount);
  if (_cachedRaycastFrame == frame) return _cachedIsPlayerRaycasted;
  // Stamped before the test, so the early returns below also leave a cached false and the linecast
  // runs at most once per frame.
  _cachedRaycastFrame = frame;
  _cachedIsPlayerRaycasted = false;
  PlayerBehaviour* p = player();
  if (!p) return false;
  _playerPos = p->GetPosition() + rf::math::kUp;
  rf::GameObject* eye = visionPosition.Get();
  _visionPos = eye ? eye->transform().position() : GetPosition() + rf::Vec3(0, 1.6f, 0);
  _playerRaycastHit = rf::Physics::Linecast(_visionPos, _playerPos, visionLayers);
  // A line that meets nothing counts as not seen: the player or its vehicle has to be what the
  // line strikes, so visionLayers must cover them.
  if (!_playerRaycastHit) return false;
  rf::GameObject* hit = _playerRaycastHit->collider ? _playerRaycastHit->collider->gameObject() : nullptr;
  // While the player drives, striking an object that belongs to a Vehicle counts as seeing the
  // player.
  _cachedIsPlayerRaycasted =
      (hit && hit->GetComponentInParent<PlayerBehaviour>()) || (p->IsDrivingVehicle && CarriesType(hit, "Vehicle"));
  return _cachedIsPlayerRaycasted;
}

bool ZombieBehaviour::IsPlayerInFieldOfView() {
  const int64_t frame = int64_t(rf::Time().frameCount);
  if (_cachedFOVFrame == frame) return _cachedIsPlayerInFOV;
  _cachedFOVFrame = frame;
  PlayerBehaviour* p = player();
  // The angle is taken to one side of forward, so fov 60 covers 120 degrees in total.
  _cachedIsPlayerInFOV = p && rf::math::Angle(transform().forward(), p->GetPosition() - GetPosition()) <= fov;
  return _cachedIsPlayerInFOV;
}

bool ZombieBehaviour::IsPlayerNoiseDetected() const {
  PlayerBehaviour* p = player();
  // Noise acts as a hearing radius in metres: a noise of 10 is heard at 9 m but not at 10 m.
  return p && p->Noise() > GetDistanceToPlayer();
}

// Search is for a player heard but out of sight.
bool ZombieBehaviour::CanChangeStateToSearch() { return !IsPlayerNoticedByRaycast() && IsPlayerNoiseDetected(); }

// The linecast is made only once view or noise gives a reason. Between the attack and chase radii
// neither predicate holds: at 1.5 m it is too near to chase and too far to attack.
bool ZombieBehaviour::CanChangeStateToChase() {
  if (!(IsPlayerInFieldOfView() || IsPlayerNoiseDetected())) return false;
  if (!IsPlayerNoticedByRaycast()) return false;
  const float d = GetDistanceToPlayer();
  return d >= OuterAttackRadius && d <= playerDetectionRadius;
}

bool ZombieBehaviour::CanChangeStateToAttack() {
  return (IsPlayerInFieldOfView() || IsPlayerNoiseDetected()) && IsPlayerNoticedByRaycast() &&
         GetDistanceToPlayer() <= InnerAttackRadius;
}

// ---------------------------------------------------------------- commands

void ZombieBehaviour::ChangeState(ZombieBehaviourState* state) {
  // Asking for the current state does not restart it, and a null state, as before Start, is
  // ignored.
  if (!state || state == _currentState) return;
  if (_currentState) _currentState->OnExit();
  // Set before OnEnter, so code run on entry already sees the new state; during Die, IsAlive is
  // false.
  _currentState = state;
  _currentState->OnEnter();
}

void ZombieBehaviour::LookAtLerp(Vec3 lookAt, float lerp) {
  Vec3 to = lookAt - GetPosition();
  // Dropping the height keeps the zombie upright. The length check below avoids normalising a zero
  // vector when the point is straight above or below.
  to.y = 0;
  if (rf::math::Length(to) < 1e-4f) return;
  Quat goal = rf::math::LookRotation(rf::math::Normalize(to), rf::math::kUp);
  // With a 0.02 s frame and lerp 5, a tenth of the remaining turn is made. The clamp stops a long
  // frame from overshooting.
  SetRotation(rf::math::Lerp(GetRotation(), goal, rf::math::Clamp01(rf::Time().deltaTime * lerp)));
}

void ZombieBehaviour::StopNavigationAgent() {
  if (!_agent || !_agent->enabled()) return;
  _agent->Stop();
  _agent->SetVelocity(Vec3(0));
}

void ZombieBehaviour::ResumeNavigationAgent() {
  if (_agent && _agent->enabled()) _agent->Resume();
}

void ZombieBehaviour::SetAnimatorBool(const char* name, bool value) {
  if (_animator) _animator->SetBool(name, value);
}

// ---------------------------------------------------------------- hits

Vec3 ZombieBehaviour::AttackSphereCenter() const { return GetPosition() + GetRotation() * AttackSphereOffset; }

void ZombieBehaviour::OnAttack() {
  const rf::LayerMask playerLayer = rf::layers::Mask({Layers::Player});
  // With the default offset the centre lies 1 m up and 1 m ahead of the zombie, turning with it.
  std::vector<rf::Collider*> found = rf::Physics::OverlapSphere(AttackSphereCenter(), AttackSphereRadius, playerLayer);
  if (found.empty()) return;
  // Only the first collider counts: one blow hurts once.
  if (auto* p = found.front()->gameObject()->GetComponent<PlayerBehaviour>()) p->OnZombieHit(this);
}

void ZombieBehaviour::OnBulletHit(PlayerBullet* bullet, float damageMultiplier) {
  if (!IsAlive() || !bullet) return;
  // Damage 40 on a zone with multiplier 2 takes 80, leaving 20 of 100. hp may drop below zero.
  hp -= bullet->damage * damageMultiplier;
  // Raised before the death check, so listeners get the final hp before onDied.
  onHpChanged.Call();
  if (rf::ParticleSystem* blood = bloodEffect.Get()) {
    blood->transform().SetPosition(bullet->transform().position());
    blood->Stop();
    blood->Play();
  }
  if (hp <= 0) ChangeState(_death.get());
}

void ZombieBehaviour::OnGrenadeHit(AbstractGrenade*) {
  if (IsAlive()) ChangeState(_death.get());
}

void ZombieBehaviour::OnVehicleCollision() {
  PlayerBehaviour* p = player();
  // Which vehicle struck is not known here; the player driving is the condition.
  if (IsAlive() && p && p->IsDrivingVehicle) ChangeState(_death.get());
}

void ZombieBehaviour::OnPlayerDied() {
  if (IsAlive()) ChangeState(_playerDied.get());
}

void ZombieBehaviour::Die() {
  // Disabling the mover also ends KeepOffPlayer for the body.
  if (_mover) _mover->SetEnabled(false);
  if (_agent) _agent->SetEnabled(false);
  if (_animator) _animator->SetTrigger(DeathHash);
  onDied.Call();
  Events::ZobmieKilled.Call(this);
  // The effect's object is removed after its own duration, the body after dieTime.
  if (rf::ParticleSystem* blood = bloodEffect.Get()) world().Destroy(blood->gameObject(), blood->duration);
  world().Destroy(gameObject(), dieTime);
}

// ---------------------------------------------------------------- movement

// As the soldiers: an airborne zombie sinks rather than falls.
void ZombieBehaviour::UpdateGravity() { SinkWhileAirborne(_mover); }

void ZombieBehaviour::KeepOffPlayer() {
  PlayerBehaviour* p = player();
  if (!p || !_mover || !_mover->enabled() || !IsAlive()) return;
  KeepClearOf(*_mover, GetPosition(), transform().forward(), p->GetPosition(), kPlayerClearance);
}

}  // namespace rimfire
