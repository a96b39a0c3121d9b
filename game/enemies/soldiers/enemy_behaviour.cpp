/*
 * Runs one armed soldier as a body steered by state objects. Start builds the states, enters
 * patrol or idle and subscribes to the player's death; before that there is no current state and
 * Update does nothing. Each Update runs the current state and then corrects the mover, while
 * LateUpdate bends the spine over the finished pose. The states query the senses and switch
 * through ChangeState; a fatal hit switches to the death state, whose entry runs Die. Line of
 * sight and field of view are worked out once per frame and shared by the predicates.
 */
#include "game/enemies/soldiers/enemy_behaviour.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/reflect.h"
#include "game/enemies/enemy_body.h"
#include "game/enemies/soldiers/enemy_states.h"
#include "game/enemies/soldiers/enemy_weapon.h"
#include "game/player/player_behaviour.h"
#include "game/projectiles/bullet.h"

namespace rimfire {

namespace {
constexpr float kAnimFloatSeconds = 0.3f;
// Horizontal distance kept between a soldier's and the player's capsule centres: the agent
// steers soldiers round one another, and this keeps them from standing inside the player.
constexpr float kPlayerClearance = 0.75f;
// A hit jerks the upper body back by this much (degrees) and it recovers in kFlinchSeconds.
constexpr float kFlinchDegrees = 16;
constexpr float kFlinchSeconds = 0.25f;

// Climbs from the object through its parents, so a hit on a nested part of a vehicle still counts.
// A null object gives false.
bool CarriesType(rf::GameObject* o, std::string_view type) {
  for (; o; o = o->parent())
    for (auto& c : o->components())
      if (c->type().name == type) return true;
  return false;
}
}  // namespace

// Copies the settings and hp only. States refer to their host, so a copy must not take them over;
// component pointers, handlers, caches and the subscription flag begin at their defaults too. A
// new setting has to be added to this list, or copies get its default value.
EnemyBehaviour::EnemyBehaviour(const EnemyBehaviour& o)
    : Base(o),
      newEnemy(o.newEnemy),
      killCanvas(o.killCanvas),
      VisionSettings(o.VisionSettings),
      PatrollingSettings(o.PatrollingSettings),
      WeaponSettings(o.WeaponSettings),
      DeathSettings(o.DeathSettings),
      AI_Behaviour(o.AI_Behaviour),
      SettingsIK(o.SettingsIK),
      AnimatorParameters(o.AnimatorParameters),
      InnerAttackRadius(o.InnerAttackRadius),
      OuterAttackRadius(o.OuterAttackRadius),
      MaxPlayerDetectionRadius(o.MaxPlayerDetectionRadius),
      BloodEffect(o.BloodEffect),
      hp(o.hp) {}

EnemyBehaviour::~EnemyBehaviour() = default;

// ---------------------------------------------------------------- lifecycle

void EnemyBehaviour::Awake() { IgnoreOwnParts(); }

void EnemyBehaviour::Start() {
  _idle = std::make_unique<IdleState>(*this);
  _patrol = std::make_unique<PatrolState>(*this);
  _search = std::make_unique<SearchState>(*this);
  _chase = std::make_unique<ChaseState>(*this);
  // Whatever is stored in _attack must be an AttackState, because TargetPoint casts it to that
  // type unchecked.
  if (AI_Behaviour.AttackMotion != AttackMotion::None)
    _attack = std::make_unique<StrafeAttackState>(*this);
  else
    _attack = std::make_unique<AttackState>(*this);
  _death = std::make_unique<DeathState>(*this);
  _playerDied = std::make_unique<PlayerDiedState>(*this);
  _animator = GetComponent<rf::Animator>();
  _mover = GetComponent<rf::CharacterController>();
  _agent = GetComponent<rf::NavMeshAgent>();
  _player = PlayerBehaviour::GetInstance();
  if (_animator) _animator->applyRootMotion = false;
  if (_agent) _agent->autoBraking = false;
  _currentState = HasWaypoints() ? _patrol.get() : _idle.get();
  // The first state is entered after the component and player lookups above, so its entry can
  // already use them.
  _currentState->OnEnter();
  // This takes in held items as well as bones. Die later releases the dropped items and, for a
  // ragdoll, the rest.
  SetRagdollKinematic(true);
  // Announced once the states and components are in place, so listeners receive a soldier that is
  // ready to query.
  Events::EnemyCreated.Call(this);
  Subscribe(true);
}

void EnemyBehaviour::Update() {
  if (!_currentState) return;
  // The state goes first because it may end in death: Die disables the mover, and both corrections
  // below then skip it.
  _currentState->OnUpdate();
  UpdateGravity();
  KeepOffPlayer();
}

void EnemyBehaviour::LateUpdate() {
  // The aim must come before the flinch: LookAt sets the spine's rotation anew and would wipe out
  // a flinch applied earlier.
  UpdateSpineIK();
  UpdateFlinch();
}

void EnemyBehaviour::OnDestroy() {
  // The event's binding points at this soldier, so it has to be removed before the soldier goes.
  Subscribe(false);
  Base::OnDestroy();
}

void EnemyBehaviour::Subscribe(bool on) {
  // Makes repeated calls harmless, including the removal for a soldier destroyed before its Start.
  if (on == _subscribed) return;
  _subscribed = on;
  Link(Events::PlayerDied, Bind<&EnemyBehaviour::OnPlayerDied>(this), on);
}

// A soldier's mover never bumps into its own ragdoll bones or the weapon in its hands.
void EnemyBehaviour::IgnoreOwnParts() { IgnoreOwnColliders(*gameObject()); }

bool EnemyBehaviour::WriteState(nlohmann::json& out) const {
  WriteBodyState(out, CurrentStateName(), hp, transform().position(), TargetPoint());
  return true;
}

const char* EnemyBehaviour::CurrentStateName() const { return _currentState ? _currentState->Name() : "None"; }

// While attacking this is the last shoot point, otherwise the agent's destination, and without a
// path the soldier's own position.
Vec3 EnemyBehaviour::TargetPoint() const {
  if (_currentState && _currentState == _attack.get())
    return static_cast<AttackState*>(_attack.get())->lastShootPoint();
  if (_agent && _agent->enabled() && _agent->hasPath()) return _agent->destination();
  return transform().position();
}

// ---------------------------------------------------------------- validation

void EnemyBehaviour::OnValidate(rf::Validation& v) {
  static constexpr const char* kShotMessage =
      "TimeBeforeShot has to be more or equal 0 and less than EnemyWeapon.shootFrequency. It is a delay that used to "
      "stop Enemy from tracking player before shoot.";
  // The delay is held between 0 and ShootFrequency: -0.2 becomes 0, and 0.8 with a ShootFrequency
  // of 0.5 becomes 0.5. Without a weapon only the lower bound is checked.
  float& before = WeaponSettings.TimeBeforeShot;
  if (before < 0) {
    before = 0;
    v.Error("WeaponSettings", kShotMessage);
  } else if (EnemyWeapon* w = WeaponSettings.Weapon.Get(); w && before > w->ShootFrequency) {
    before = w->ShootFrequency;
    v.Error("WeaponSettings", kShotMessage);
  }
  if (InnerAttackRadius < 0) {
    InnerAttackRadius = 0;
    v.Error("InnerAttackRadius", "InnerAttackRadius must be more than 0.");
  }
  if (OuterAttackRadius < 0) {
    OuterAttackRadius = 0;
    v.Error("OuterAttackRadius", "OuterAttackRadius must be more than 0.");
  }
  // Inner 50 with outer 40 becomes 40 and 40.1. The negative checks come first and the detection
  // radius last, since each step builds on the values repaired above it.
  if (!(InnerAttackRadius < OuterAttackRadius)) {
    InnerAttackRadius = OuterAttackRadius;
    OuterAttackRadius += 0.1f;
    v.Error("InnerAttackRadius", "InnerAttackRadius must be less than OuterAttackRadius.");
  }
  if (!(MaxPlayerDetectionRadius > InnerAttackRadius && MaxPlayerDetectionRadius > OuterAttackRadius)) {
    MaxPlayerDetectionRadius = std::max(InnerAttackRadius, OuterAttackRadius) + 0.1f;
    v.Error("MaxPlayerDetectionRadius",
            "MaxPlayerDetectionRadius must be more than InnerAttackRadius and OuterAttackRadius.");
  }
}

// ---------------------------------------------------------------- senses

PlayerBehaviour* EnemyBehaviour::player() const { return _player.Get(); }

// Before Start both pointers are null and compare equal; the second test makes such a soldier
// count as alive.
bool EnemyBehaviour::IsAlive() const { return _currentState != _death.get() || !_death; }

float EnemyBehaviour::GetDistanceToPlayer() const {
  PlayerBehaviour* p = player();
  // Without a player the distance is infinite, which fails the range checks of the predicates.
  return p ? rf::math::Length(GetPosition() - p->GetPosition()) : rf::kInfiniteDistance;
}

bool EnemyBehaviour::IsPlayerNoticedByRaycast() {
  const int64_t frame = int64_t(rf::Time().frameCount);
  if (_cachedRaycastFrame == frame) return _cachedIsPlayerRaycasted;
  // The frame is stamped before the early returns, so a negative answer is cached as well. The
  // answer then holds for the rest of the frame, even if the player moves.
  _cachedRaycastFrame = frame;
  _cachedIsPlayerRaycasted = false;
  PlayerBehaviour* p = player();
  if (!p) return false;
  // The line ends above the player's position, not at it; without an eye object it starts 1.6
  // above the soldier's own.
  _playerPos = p->GetPosition() + rf::math::kUp;
  rf::GameObject* eye = VisionSettings.VisionPosition.Get();
  _visionPos = eye ? eye->transform().position() : GetPosition() + rf::Vec3(0, 1.6f, 0);
  _playerRaycastHit = rf::Physics::Linecast(_visionPos, _playerPos, VisionSettings.VisionLayers);
  // An unobstructed line that strikes nothing counts as not seen. VisionLayers must therefore
  // include the layer of the player's collider, and of the vehicle while driving.
  if (!_playerRaycastHit) return false;
  rf::GameObject* hit = _playerRaycastHit->collider ? _playerRaycastHit->collider->gameObject() : nullptr;
  // A soldier sees the player's car as well as the player on foot.
  _cachedIsPlayerRaycasted =
      (hit && hit->GetComponentInParent<PlayerBehaviour>()) || (p->IsDrivingVehicle && CarriesType(hit, "Vehicle"));
  return _cachedIsPlayerRaycasted;
}

bool EnemyBehaviour::IsPlayerInFieldOfView() {
  const int64_t frame = int64_t(rf::Time().frameCount);
  if (_cachedFOVFrame == frame) return _cachedIsPlayerInFOV;
  _cachedFOVFrame = frame;
  PlayerBehaviour* p = player();
  // The angle is measured in three dimensions, so a height difference counts too. With fov 80 a
  // player 70 degrees off the forward axis is inside.
  _cachedIsPlayerInFOV =
      p && rf::math::Angle(transform().forward(), p->GetPosition() - GetPosition()) <= VisionSettings.fov;
  return _cachedIsPlayerInFOV;
}

bool EnemyBehaviour::IsPlayerNoiseDetected() const {
  PlayerBehaviour* p = player();
  // Noise acts as a hearing radius: a noise of 12 is heard at 10 but not at exactly 12.
  return p && p->Noise() > GetDistanceToPlayer();
}

bool EnemyBehaviour::CanChangeStateToSearch() {
  // Searching is for a player heard but not seen; as soon as the line of sight holds, this turns
  // false.
  return !IsPlayerNoticedByRaycast() && IsPlayerNoiseDetected() && GetDistanceToPlayer() <= MaxPlayerDetectionRadius &&
         AI_Behaviour.SearchSettings == SearchSettings::Search;
}

bool EnemyBehaviour::CanChangeStateToChase() {
  if (!(IsPlayerInFieldOfView() || IsPlayerNoiseDetected())) return false;
  if (!IsPlayerNoticedByRaycast()) return false;
  const float d = GetDistanceToPlayer();
  return d >= OuterAttackRadius && d <= MaxPlayerDetectionRadius &&
         AI_Behaviour.SearchSettings == SearchSettings::Search;
}

// With the default radii, neither attack nor chase holds at 37: attack needs 35 or less, chase 40
// or more. The gap keeps the two from alternating around a single border.
bool EnemyBehaviour::CanChangeStateToAttack() {
  return (IsPlayerInFieldOfView() || IsPlayerNoiseDetected()) && IsPlayerNoticedByRaycast() &&
         GetDistanceToPlayer() <= InnerAttackRadius;
}

// ---------------------------------------------------------------- commands

void EnemyBehaviour::ChangeState(EnemyBehaviourState* state) {
  // Asking for the current state does nothing, so a second fatal hit cannot run Die again. Before
  // Start the states are null and the request is dropped.
  if (!state || state == _currentState) return;
  if (_currentState) _currentState->OnExit();
  // Set before OnEnter, so code run by the entry already sees the new state; inside Die, IsAlive
  // is false.
  _currentState = state;
  _currentState->OnEnter();
}

// The body turns about the vertical only: the spine takes the pitch toward a raised or lowered
// target, so a soldier shooting at a close player does not lean over like a falling post.
void EnemyBehaviour::LookAtLerp(Vec3 lookAt, float lerp) {
  Vec3 to = lookAt - GetPosition();
  to.y = 0;
  // A target straight above or below leaves no horizontal direction to turn to.
  if (rf::math::Length(to) < 1e-4f) return;
  Quat from = GetRotation();
  Quat goal = rf::math::LookRotation(rf::math::Normalize(to), rf::math::kUp);
  // At a 0.02 s frame and lerp 5 the soldier makes 0.1 of the remaining turn; the clamp stops a
  // long frame from overshooting.
  SetRotation(rf::math::Lerp(from, goal, rf::math::Clamp01(rf::Time().deltaTime * lerp)));
}

void EnemyBehaviour::SmoothFloat(const std::string& name, const char* sequenceId, float value) {
  // Ends the earlier smoothing under this id, so two tweens never write the same float. Forward
  // and strafe use separate ids and can run side by side.
  KillSequence(sequenceId, false);
  if (!_animator || !_animator->HasParameter(name)) return;
  // The tween may outlast the animator, so its callbacks hold a handle and a copy of the name.
  rf::Handle<rf::Animator> a(_animator);
  Sequence({rf::Tween::To([a, name] { return a.Get() ? a.Get()->GetFloat(name) : 0.0f; },
                          [a, name](float v) {
                            if (rf::Animator* an = a.Get()) an->SetFloat(name, v);
                          },
                          value, kAnimFloatSeconds)})
      .SetId(sequenceId);
}

void EnemyBehaviour::SetForwardAnimatorParameter(float value) {
  SmoothFloat(AnimatorParameters.ForwardHash, forwardAnimParamSequenceID, value);
}

void EnemyBehaviour::SetStrafeAnimatorParameter(float value) {
  SmoothFloat(AnimatorParameters.StrafeHash, strafeAnimParamSequenceID, value);
}

void EnemyBehaviour::StopNavigationAgent() {
  // The agent may be missing, or switched off by Die; the call is then skipped.
  if (!_agent || !_agent->enabled()) return;
  _agent->Stop();
  _agent->SetVelocity(Vec3(0));
}

void EnemyBehaviour::ResumeNavigationAgent() {
  if (_agent && _agent->enabled()) _agent->Resume();
}

// ---------------------------------------------------------------- hits

void EnemyBehaviour::OnBulletHit(PlayerBullet* bullet, float damageMultiplier) {
  // Hits on a dead soldier are dropped, so the kill steps below run once.
  if (!IsAlive() || !bullet) return;
  // Damage 30 with multiplier 2 takes hp from 100 to 40. The result is not clamped, so handlers of
  // onHpChanged can read a value below 0.
  hp -= bullet->damage * damageMultiplier;
  onHpChanged.Call();
  if (rf::ParticleSystem* blood = BloodEffect.Get()) {
    blood->transform().SetPosition(bullet->transform().position());
    blood->Stop();
    blood->Play();
  }
  if (hp > 0) {
    // Restarts the jerk at full strength, even when an earlier one is still settling.
    _flinch = 1;
    return;
  }
  if (rf::GameObject* o = newEnemy.Get()) o->SetActive(true);
  if (rf::GameObject* o = killCanvas.Get()) o->SetActive(false);
  ChangeState(_death.get());
}

// hp stays as it was, and onHpChanged is not called.
void EnemyBehaviour::OnGrenadeHit(AbstractGrenade*) { ChangeState(_death.get()); }

void EnemyBehaviour::OnVehicleCollision() {
  PlayerBehaviour* p = player();
  if (p && p->IsDrivingVehicle) ChangeState(_death.get());
}

void EnemyBehaviour::OnPlayerDied() {
  // The check keeps a dead soldier in its death state when the player dies later.
  if (IsAlive()) ChangeState(_playerDied.get());
}

void EnemyBehaviour::SetRagdollKinematic(bool kinematic) {
  for (rf::Rigidbody* rb : gameObject()->GetComponentsInChildren<rf::Rigidbody>(true)) rb->SetKinematic(kinematic);
}

void EnemyBehaviour::Die() {
  // Mover and agent go first, so neither keeps shifting a body that is now left to physics or the
  // death animation.
  if (_mover) _mover->SetEnabled(false);
  if (_agent) _agent->SetEnabled(false);
  if (DeathSettings.IsRagdolled) {
    // The animator is switched off before the bones are released, as it would go on posing them
    // against the physics.
    if (_animator) _animator->SetEnabled(false);
    SetRagdollKinematic(false);
  } else {
    SetForwardAnimatorParameter(0);
    SetStrafeAnimatorParameter(0);
    if (_animator) _animator->SetTrigger(AnimatorParameters.DieHash);
  }
  for (auto& item : DeathSettings.Items) {
    rf::GameObject* o = item.Get();
    if (!o) continue;
    // Detached so that the item no longer follows the body, which also means it needs its own
    // timed removal below.
    o->SetParent(nullptr, true);
    // Needed for an animated death too: Start made this body kinematic, and only the ragdoll
    // branch releases them together.
    if (auto* rb = o->GetComponent<rf::Rigidbody>()) rb->SetKinematic(false);
    world().Destroy(o, DeathSettings.EnemyDieTime);
  }
  // Handlers run while the soldier still exists, since its removal is scheduled afterwards.
  onDied.Call();
  Events::EnemyKilled.Call(this);
  // The effect is given its own duration, so the last burst can play out.
  if (rf::ParticleSystem* blood = BloodEffect.Get()) world().Destroy(blood->gameObject(), blood->duration);
  world().Destroy(gameObject(), DeathSettings.EnemyDieTime);
}

// ---------------------------------------------------------------- movement and pose

// An airborne soldier sinks slowly rather than falling: its mover's downward speed is taken
// off the pull, as the soldiers have always moved.
void EnemyBehaviour::UpdateGravity() { SinkWhileAirborne(_mover); }

void EnemyBehaviour::KeepOffPlayer() {
  PlayerBehaviour* p = player();
  // A disabled mover or a dead soldier is left where it is, so a body does not slide away from the
  // player.
  if (!p || !_mover || !_mover->enabled() || !IsAlive()) return;
  KeepClearOf(*_mover, GetPosition(), transform().forward(), p->GetPosition(), kPlayerClearance);
}

// The hit reaction: over the animated (or aimed) pose, the spine snaps back and settles.
void EnemyBehaviour::UpdateFlinch() {
  if (_flinch <= 0 || !IsAlive()) return;
  // The strength falls in a straight line: 16 degrees right after the hit, 8 after 0.125 s, 0
  // after 0.25 s. A new hit starts it over.
  if (rf::GameObject* spine = SettingsIK.Spine.Get()) spine->transform().Rotate({-kFlinchDegrees * _flinch, 0, 0});
  _flinch = std::max(0.0f, _flinch - rf::Time().deltaTime / kFlinchSeconds);
}

void EnemyBehaviour::UpdateSpineIK() {
  if (!updateSpineIK) return;
  rf::GameObject* spine = SettingsIK.Spine.Get();
  if (!spine) return;
  spine->transform().LookAt(spineIKLookAt);
  // Applied after LookAt, which would otherwise overwrite it; it is the fixed offset between the
  // spine's axes and the aim.
  spine->transform().Rotate(SettingsIK.SpineRotation);
}

}  // namespace rimfire
