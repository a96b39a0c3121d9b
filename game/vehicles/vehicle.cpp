#include "game/vehicles/vehicle.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/entry_points.h"
#include "engine/core/layers.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/reflect.h"
#include "game/core/custom_extensions.h"
#include "game/core/events.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/vehicles/vehicle_hp.h"
#include "game/vehicles/wheel_drive.h"

namespace rimfire {

namespace {
constexpr const char* kVehicleCollisionEntry = "OnVehicleCollision";
constexpr float kKnockDownKeep = 0.85f;  // of the car's speed, after running someone down
}  // namespace

void Vehicle::Awake() {
  _wheelDrive = GetComponent<WheelDrive>();
  _rigidbody = GetComponent<rf::Rigidbody>();
  Subscribe(true);
  // Cars meet soldiers and zombies through their capsules: the hit zones on their limbs would
  // stop a car like posts, and corpses would toss it about.
  auto vehicle = rf::layers::FromName(Layers::Vehicle);
  auto zones = rf::layers::FromName(Layers::EnemyDamagable);
  if (vehicle && zones) rf::Physics::IgnoreLayerCollision(*vehicle, *zones);
}

void Vehicle::OnDestroy() {
  Subscribe(false);
  Base::OnDestroy();
}

void Vehicle::Subscribe(bool on) {
  if (on == _subscribed) return;
  _subscribed = on;
  Link(Events::GamePaused, Bind<&Vehicle::OnGamePaused>(this), on);
  Link(Events::GameResumed, Bind<&Vehicle::OnGameResumed>(this), on);
  Link(Events::GameFinished, Bind<&Vehicle::OnGameFinished>(this), on);
}

float Vehicle::Speed() const {
  const rf::Rigidbody* rb = _rigidbody.Get();
  return rb ? rf::math::Length(rb->velocity()) : 0.0f;
}

void Vehicle::PlayerGetIn() {
  _isPlayerIn = true;
  if (auto* sound = idleSound.Get()) sound->Play();
  if (auto* drive = _wheelDrive.Get()) drive->DeactivateBrake();
  StartRoutine(ChangeSoundPitch());
}

void Vehicle::PlayerGetOut() {
  _isPlayerIn = false;
  if (auto* sound = idleSound.Get()) sound->Stop();
  if (auto* drive = _wheelDrive.Get()) drive->Brake();
}

rf::Routine Vehicle::ChangeSoundPitch() {
  // Rises from 1 at rest to its cap of 2 at 20 m/s.
  for (;;) {
    rf::AudioSource* sound = idleSound.Get();
    if (!_isPlayerIn || !sound) co_return;
    sound->SetPitch(std::min(1 + 0.05f * Speed(), 2.0f));
    co_await rf::WaitNextFrame();
  }
}

void Vehicle::Update() { UpdateSkid(); }

void Vehicle::UpdateSkid() {
  rf::AudioSource* sound = skidSound.Get();
  const rf::Rigidbody* rb = _rigidbody.Get();
  WheelDrive* drive = _wheelDrive.Get();
  bool skidding = false;
  if (_isPlayerIn && rb && drive && rf::Time().timeScale > 0) {
    bool grounded = false;
    for (auto& w : drive->m_Wheels)
      if (const rf::WheelCollider* wheel = w.Get(); wheel && wheel->isGrounded()) grounded = true;
    rf::Vec3 v = rb->velocity();
    float sideways = std::abs(rf::math::Length(v) > 0 ? glm::dot(v, transform().right()) : 0.0f);
    float speed = rf::math::Length(v);
    skidding = grounded && ((drive->handBrake > 0 && speed > skidSpeed) || sideways > skidSpeed);
  }
  if (skidding == _skidding) return;
  _skidding = skidding;
  if (!sound) return;
  if (skidding)
    sound->Play();
  else
    sound->Stop();
}

void Vehicle::OnGamePaused() {
  if (auto* sound = idleSound.Get()) sound->Stop();
}

void Vehicle::OnGameResumed() {
  if (auto* sound = idleSound.Get(); sound && _isPlayerIn) sound->Play();
}

void Vehicle::OnGameFinished() {
  if (auto* sound = idleSound.Get()) sound->Stop();
  // A driver killed at the wheel lets go: the car rolls to a stop instead of driving on.
  if (WheelDrive* drive = _wheelDrive.Get(); drive && _isPlayerIn) drive->LetGo();
}

void Vehicle::OnCollisionEnter(const rf::Collision& collision) {
  // A slow touch only nudges; the soldier or zombie decides whether a hit counts (only while
  // the player drives, whichever car it is).
  // The car's own speed counts, not the closing speed: a zombie flailing at a parked car does
  // not run itself over.
  rf::Vec3 otherVelocity = collision.rigidbody ? collision.rigidbody->velocity() : rf::Vec3(0);
  rf::Vec3 before = otherVelocity - collision.relativeVelocity;
  if (rf::math::Length(before) < knockDownSpeed) return;
  if (!KnockDown(collision.gameObject)) return;
  // A body does not stop a car like a post: it ploughs on with most of its speed.
  if (rf::Rigidbody* rb = _rigidbody.Get()) rb->SetVelocity(before * kKnockDownKeep);
}

namespace {
// Anything else that can be run down registers the entry point: nearest first, from the struck
// collider's object up through its ancestors.
rf::Component* VehicleCollisionEntry(const rf::GameObject* hit) {
  for (const rf::GameObject* o = hit; o; o = o->parent())
    for (auto& c : o->components())
      if (c->isActiveAndEnabled() && rf::EntryPoints::Has(*c, kVehicleCollisionEntry)) return c.get();
  return nullptr;
}
}  // namespace

bool Vehicle::IsKnockable(const rf::GameObject* hit) {
  return hit && (hit->GetComponentInParent<EnemyBehaviour>() || hit->GetComponentInParent<ZombieBehaviour>() ||
                 VehicleCollisionEntry(hit));
}

bool Vehicle::KnockDown(rf::GameObject* hit) {
  if (!hit) return false;
  // Soldiers first, then zombies, then whatever else answers the entry point.
  if (EnemyBehaviour* soldier = hit->GetComponentInParent<EnemyBehaviour>()) {
    soldier->OnVehicleCollision();
    return !soldier->IsAlive();
  }
  if (ZombieBehaviour* zombie = hit->GetComponentInParent<ZombieBehaviour>()) {
    zombie->OnVehicleCollision();
    return !zombie->IsAlive();
  }
  rf::Component* other = VehicleCollisionEntry(hit);
  return other && rf::EntryPoints::Invoke(*other, kVehicleCollisionEntry);
}

bool Vehicle::WriteState(nlohmann::json& out) const {
  const WheelDrive* drive = _wheelDrive.Get();
  const VehicleHP* hp = GetComponent<VehicleHP>();
  float brake = 0;
  if (drive)
    for (auto& w : drive->m_Wheels)
      if (const rf::WheelCollider* wheel = w.Get()) brake = std::max(brake, wheel->brakeTorque);
  rf::Vec3 p = transform().position();
  out["position"] = {p.x, p.y, p.z};
  out["yaw"] = transform().eulerAngles().y;
  out["up"] = transform().up().y;
  out["speed"] = Speed();
  out["forwardSpeed"] = _rigidbody ? glm::dot(_rigidbody->velocity(), transform().forward()) : 0.0f;
  out["steering"] = drive ? drive->angle : 0.0f;
  out["motor"] = drive ? drive->torque : 0.0f;
  out["handBrake"] = drive ? drive->handBrake : 0.0f;
  out["brake"] = brake;
  out["driver"] = _isPlayerIn;
  out["skidding"] = _skidding;
  out["hp"] = hp ? hp->hp : 0.0f;
  out["exploded"] = hp && hp->WasExplode();
  return true;
}

void Vehicle::OnValidate() {
  knockDownSpeed = std::max(knockDownSpeed, 0.0f);
  skidSpeed = std::max(skidSpeed, 0.0f);
}

void Vehicle::Register() {
  rf::RegisterComponent<Vehicle>()
      .Field("playerSit", &Vehicle::playerSit)
      .Field("playerStand", &Vehicle::playerStand)
      .Field("idleSound", &Vehicle::idleSound)
      .Field("skidSound", &Vehicle::skidSound)
      .Field("knockDownSpeed", &Vehicle::knockDownSpeed)
      .Field("skidSpeed", &Vehicle::skidSpeed)
      .Validate(&Vehicle::OnValidate);
  rf::EntryPoints::Register<Vehicle>("PlayerGetIn", &Vehicle::PlayerGetIn);
  rf::EntryPoints::Register<Vehicle>("PlayerGetOut", &Vehicle::PlayerGetOut);
}

}  // namespace rimfire
