/*
 * Runs a grenade from the hand to the blast and draws its expected path. OnReady pins it and
 * starts the fuse routine, Throw hands it over to physics, and Explode ends it, whether it was
 * thrown or not. The blast detaches its effects, pushes bodies, then lets the subclass deal with
 * what the sphere found. The preview is separate: player events start and stop a routine that
 * recomputes the curve each frame from the hand position and the player's throw velocity.
 */
#include "game/projectiles/grenade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/reflect.h"
#include "game/camera/tps_camera.h"
#include "game/core/events.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/vehicle_hp.h"

namespace rimfire {

namespace {
// Seconds an effect object lives: its cycle plus the longest particle life, over it and every
// effect beneath it.
float EffectLifetime(rf::GameObject& o) {
  // An effect that emits for 2 s with particles living up to 1.5 s needs 3.5 s; the longest such
  // sum in the hierarchy wins, and with no effects the result is 0.
  float longest = 0;
  for (auto* p : o.GetComponentsInChildren<rf::ParticleSystem>(true))
    longest = std::max(longest, p->duration + p->startLifetime.y);
  return longest;
}
}  // namespace

// ---------------------------------------------------------------- the grenade

rf::Rigidbody* AbstractGrenade::Body() const { return GetComponent<rf::Rigidbody>(); }

// The grenade must already be parented and posed in the hand, because the local pose it has now is
// the one UpdatePosition keeps restoring. The body is made kinematic so that physics does not pull
// it out of the hand.
void AbstractGrenade::OnReady() {
  isInHand = true;
  localPos = transform().localPosition();
  localRot = transform().localEulerAngles();
  UpdatePosition();
  if (rf::Rigidbody* body = Body()) body->SetKinematic(true);
  StartRoutine(ExplosionTimer());
}

void AbstractGrenade::UpdatePosition() {
  if (!isInHand) return;
  transform().SetLocalPosition(localPos);
  transform().SetLocalEulerAngles(localRot);
}

// The fuse burns on whether the grenade is held or thrown: with a delay of 5 s, throwing after 2 s
// leaves 3 s. The test comes before the subtraction, so the blast falls on the frame after the
// count reaches zero.
rf::Routine AbstractGrenade::ExplosionTimer() {
  currentDelay = delay;
  for (;;) {
    if (currentDelay <= 0) {
      Explode();
      co_return;
    }
    currentDelay -= rf::Time().deltaTime;
    co_await rf::WaitNextFrame();
  }
}

void AbstractGrenade::Throw(Vec3 velocity) {
  // Cleared first, or the next FixedUpdate would write the old hand pose over the flight.
  isInHand = false;
  gameObject()->Detach();
  if (rf::Rigidbody* body = Body()) {
    // The body has to be dynamic before it is given a velocity to fly with.
    body->SetKinematic(false);
    body->SetVelocity(velocity);
  }
}

void AbstractGrenade::Explode() {
  // Both the fuse and outside callers can get here, and the object outlives this call, so the flag
  // makes later calls do nothing.
  if (_exploded) return;
  _exploded = true;
  isInHand = false;
  PlayEffects();
  Vec3 at = transform().position();
  std::vector<rf::Collider*> hits = rf::Physics::OverlapSphere(at, explosionRadius);
  // The grenade's own collider is not something it blows up.
  std::erase_if(hits, [this](rf::Collider* c) { return c->gameObject() == gameObject(); });
  // The push comes first, while the objects are as the sphere found them; the handlers behind
  // AbstractImpact may change them.
  CollidersImpact(hits);
  AbstractImpact(hits);
  world().Destroy(gameObject());
}

void AbstractGrenade::PlayEffects() {
  Vec3 at = transform().position();
  if (rf::ParticleSystem* fx = explosionParticle.Get()) {
    rf::GameObject* o = fx->gameObject();
    // Detached because a child would be destroyed along with the grenade before the effect had
    // played. From here the effect has its own timed destruction.
    o->Detach();
    // Upright whatever way the grenade came to rest: the smoke rises and the sparks fly round.
    o->transform().SetRotation(rf::math::kIdentity);
    o->SetActive(true);
    for (auto* p : o->GetComponentsInChildren<rf::ParticleSystem>(true)) p->Play();
    world().Destroy(o, EffectLifetime(*o));
  }
  if (rf::AudioSource* sound = explosionSound.Get()) {
    rf::GameObject* o = sound->gameObject();
    o->Detach();
    o->SetActive(true);
    sound->Play();
    // The extra 0.1 s lets the end of the clip play out.
    world().Destroy(o, sound->clip ? sound->clip->length() + 0.1f : 0.1f);
  }
  // A scorch mark on whatever lies under the blast, if it is close enough to be burnt.
  if (scorchDecal) {
    // Starting 0.3 m up keeps the origin above a floor the grenade is lying on. With a length of
    // 1.5 m the ray reaches 1.2 m below the grenade, so a blast higher in the air leaves no mark.
    if (auto hit = rf::Physics::Raycast(at + Vec3(0, 0.3f, 0), {0, -1, 0}, 1.5f, rf::layers::kDefaultCastMask,
                                        rf::QueryTriggerInteraction::Ignore)) {
      // The up hint must not run parallel to the normal. On a floor the normal's y is 1, above
      // 0.9, so forward is used; on a wall it is near 0 and up works.
      rf::Quat facing = rf::math::LookRotation(hit->normal, std::abs(hit->normal.y) > 0.9f ? rf::math::kForward : rf::math::kUp);
      // The mark removes itself after a while (its template's DisableObject).
      scorchDecal.Instantiate(world(), hit->point, facing, hit->hitObject());
    }
  }
  if (shakeStrength > 0 && shakeDistance > 0)
    if (TPSCamera* rig = world().FindComponent<TPSCamera>()) {
      float d = rf::math::Length(rig->transform().position() - at);
      // Linear falloff: with the defaults of 6 degrees and 30 m, a camera 15 m away gets 3
      // degrees.
      if (d < shakeDistance) rig->ExplosionShake(shakeStrength * (1 - d / shakeDistance));
    }
}

void AbstractGrenade::CollidersImpact(const std::vector<rf::Collider*>& colliders) {
  Vec3 at = transform().position();
  for (rf::Collider* c : colliders)
    if (auto* body = c->gameObject()->GetComponent<rf::Rigidbody>())
      body->AddExplosionForce(explosionForce, at, explosionRadius);
}

void AbstractGrenade::OnValidate() {
  delay = std::max(0.0f, delay);
  explosionRadius = std::max(0.0f, explosionRadius);
  shakeDistance = std::max(0.0f, shakeDistance);
}

// The return type is deduced, so callers have to come after this definition in the same file.
// Returning the builder lets a subclass chain its own fields.
template <class T>
auto& AbstractGrenade::RegisterFields(T& reg) {
  return reg.Field("delay", &AbstractGrenade::delay)
      .Field("explosionRadius", &AbstractGrenade::explosionRadius)
      .Field("explosionForce", &AbstractGrenade::explosionForce)
      .Field("explosionParticle", &AbstractGrenade::explosionParticle)
      .Field("explosionSound", &AbstractGrenade::explosionSound)
      .Field("scorchDecal", &AbstractGrenade::scorchDecal)
      .Field("shakeStrength", &AbstractGrenade::shakeStrength)
      .Field("shakeDistance", &AbstractGrenade::shakeDistance);
}

// ---------------------------------------------------------------- the player's grenade

void PlayerGrenade::Update() {
  if (rf::Text* t = infoText.Get()) {
    char buf[16];
    // Rounded up, so 4.2 s left reads "05s" and "00s" appears only once the fuse has run out. The
    // countdown can end slightly below zero, hence the clamp.
    std::snprintf(buf, sizeof buf, "%02ds", int(std::ceil(std::max(0.0f, currentDelay))));
    t->SetText(buf);
  }
  if (rf::Image* fill = fillImage.Get()) fill->SetFillAmount(delay > 0 ? std::max(0.0f, currentDelay) / delay : 0);
}

void PlayerGrenade::AbstractImpact(const std::vector<rf::Collider*>& colliders) {
  for (rf::Collider* c : colliders) {
    rf::GameObject* o = c->gameObject();
    // Soldiers, zombies and the player are looked up on the collider's own object, and the first
    // match in the chain is the only one told.
    if (auto* soldier = o->GetComponent<EnemyBehaviour>())
      soldier->OnGrenadeHit(this);
    else if (auto* zombie = o->GetComponent<ZombieBehaviour>())
      zombie->OnGrenadeHit(this);
    else if (auto* player = o->GetComponent<PlayerBehaviour>())
      player->OnGrenadeHit(this);
    else if (auto* car = o->GetComponentInParent<VehicleHP>())
      car->Explode();  // a car's colliders sit below its root; it blows up once however many are hit
  }
}

void PlayerGrenade::Register() {
  auto reg = rf::RegisterComponent<PlayerGrenade>();
  RegisterFields(reg)
      .Field("fillImage", &PlayerGrenade::fillImage)
      .Field("infoText", &PlayerGrenade::infoText)
      .Validate(&AbstractGrenade::OnValidate);
}

// ---------------------------------------------------------------- the path preview

void PlayerGrenadeProjectile::Awake() {
  if (rf::LineRenderer* line = lineRenderer.Get()) {
    // The path is computed in world coordinates, so the line must not be moved by its own object's
    // transform.
    line->useWorldSpace = true;
    line->positions.clear();
  }
  Subscribe(true);
}

void PlayerGrenadeProjectile::OnDestroy() {
  Subscribe(false);
  Base::OnDestroy();
}

void PlayerGrenadeProjectile::Subscribe(bool on) {
  // Makes repeated calls harmless: handlers are never linked twice or unlinked twice.
  if (on == _subscribed) return;
  _subscribed = on;
  Link(Events::PlayerStartGrenadeThrow, Bind<&PlayerGrenadeProjectile::OnPlayerStartGrenadeThrow>(this), on);
  Link(Events::PlayerFinishGreandeThrow, Bind<&PlayerGrenadeProjectile::OnPlayerFinishGreandeThrow>(this), on);
  // A player who dies holding a grenade never reaches the release frame: the path goes too.
  Link(Events::PlayerDied, Bind<&PlayerGrenadeProjectile::OnPlayerFinishGreandeThrow>(this), on);
}

void PlayerGrenadeProjectile::OnPlayerStartGrenadeThrow() {
  // A second start without a finish between would otherwise leave two routines writing the same
  // line.
  if (throwRoutine) StopRoutine(throwRoutine);
  throwRoutine = StartRoutine(UpdateProjectile());
}

void PlayerGrenadeProjectile::OnPlayerFinishGreandeThrow() {
  if (throwRoutine) StopRoutine(throwRoutine);
  throwRoutine = {};
  if (rf::LineRenderer* line = lineRenderer.Get()) line->positions.clear();
}

// Loops until OnPlayerFinishGreandeThrow stops it. The player, hand and line are fetched anew each
// frame, and a frame in which one is missing is skipped.
rf::Routine PlayerGrenadeProjectile::UpdateProjectile() {
  for (;;) {
    PlayerBehaviour* p = PlayerBehaviour::GetInstance();
    rf::GameObject* hand = p ? p->grenadeSettings.GrenadePosition.Get() : nullptr;
    rf::LineRenderer* line = lineRenderer.Get();
    if (hand && line) line->SetPositions(CalculateGrenadePositions(hand->transform().position(), p->GetGreandeVelocity()));
    co_await rf::WaitNextFrame();
  }
}

// Gravity's y is negative, so it is added: at 5 m/s up and 10 m/s ahead under -9.81, one second
// gives 10 m ahead and 5 - 4.905 = 0.095 m up.
Vec3 PlayerGrenadeProjectile::CalculatePositionInTime(Vec3 start, Vec3 velocity, float t) {
  float g = rf::Physics::gravity().y;
  return start + velocity * t + Vec3(0, g * t * t * 0.5f, 0);
}

std::vector<Vec3> PlayerGrenadeProjectile::CalculateGrenadePositions(Vec3 start, Vec3 velocity) {
  PlayerBehaviour* p = PlayerBehaviour::GetInstance();
  rf::LayerMask mask = p ? p->weaponSettings.shootingLayers : rf::layers::kDefaultCastMask;
  std::vector<Vec3> points{start};
  // Each point is computed from the start, so no error builds up. 120 points at 0.06 s cover 119
  // steps, about 7.1 s of flight; a hit replaces the point beyond it and ends the path.
  for (int i = 1; i < MaxPoints; ++i) {
    Vec3 next = CalculatePositionInTime(start, velocity, timeStep * float(i));
    if (auto hit = rf::Physics::Linecast(points.back(), next, mask, rf::QueryTriggerInteraction::Ignore)) {
      points.push_back(hit->point);
      break;
    }
    points.push_back(next);
  }
  return points;
}

void PlayerGrenadeProjectile::Register() {
  rf::RegisterComponent<PlayerGrenadeProjectile>().Field("lineRenderer", &PlayerGrenadeProjectile::lineRenderer);
}

void RegisterGrenades() {
  PlayerGrenade::Register();
  PlayerGrenadeProjectile::Register();
}

}  // namespace rimfire
