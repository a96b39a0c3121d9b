/*
 * Turns hard collisions into lost health and, at zero, into a single explosion. Damage comes from
 * OnCollisionEnter or from a direct TakeDamage call, while Explode can also be called on its own;
 * `_wasExplode` closes all of these paths after the first blast. The explosion works through the
 * neighbouring WheelDrive, Vehicle and Rigidbody where present, and frees the player through
 * PlayerVehicleAbility.
 */
#include "game/vehicles/vehicle_hp.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/entry_points.h"
#include "engine/core/layers.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/reflect.h"
#include "game/core/custom_extensions.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/player_vehicle_ability.h"
#include "game/vehicles/vehicle.h"
#include "game/vehicles/wheel_drive.h"

namespace rimfire {

void VehicleHP::Awake() { hp = std::clamp(hp, 0.0f, maxHP); }

void VehicleHP::OnCollisionEnter(const rf::Collision& collision) {
  // Running people down is what the car is for, and loose crates and dropped weapons just fly
  // off: only walls, posts and other heavy things wear it.
  const rf::GameObject* other = collision.gameObject;
  if (other && (Vehicle::IsKnockable(other) || rf::layers::Name(other->layer()) == Layers::Player)) return;
  // Things without a rigidbody and kinematic ones count as immovable, whatever their mass.
  if (const rf::Rigidbody* rb = collision.rigidbody; rb && !rb->isKinematic && rb->mass < heavyMass) return;
  float speed = rf::math::Length(collision.relativeVelocity);
  // With the defaults, a 20 m/s impact costs (20 - 12) * 6 = 48 health: two leave 4 of 100 and the
  // third explodes the car.
  if (speed > crashSpeed) TakeDamage((speed - crashSpeed) * crashDamage);
}

void VehicleHP::TakeDamage(float amount) {
  // A negative amount is dropped too, so this cannot be used to heal.
  if (_wasExplode || amount <= 0) return;
  hp = std::max(0.0f, hp - amount);
  if (hp <= 0) Explode();
}

void VehicleHP::Explode() {
  if (_wasExplode) return;
  // Set before the calls below, so damage or another Explode arriving during them is ignored.
  _wasExplode = true;
  hp = 0;
  if (auto* drive = GetComponent<WheelDrive>()) drive->Brake();
  if (auto* fire = explosionParticle.Get()) fire->Play();
  if (auto* smoke = smokeParticle.Get()) smoke->Play();
  if (auto* sound = explosionSound.Get()) sound->Play();
  // Whoever sits inside is thrown out on the driver's side.
  Vehicle* vehicle = GetComponent<Vehicle>();
  PlayerBehaviour* player = PlayerBehaviour::GetInstance();
  // Only when the player is driving this very car; another car's driver stays seated. The player
  // is moved out before the blast changes the car's motion.
  if (vehicle && vehicle->IsPlayerIn() && player && player->DrivingVehicle.Get() == vehicle)
    if (auto* ability = player->GetComponent<PlayerVehicleAbility>()) ability->GetOutVehicle();
  if (auto* rb = GetComponent<rf::Rigidbody>()) {
    // A velocity change ignores mass, so light and heavy cars get the same lift.
    rb->AddForce({0, blastLift, 0}, rf::ForceMode::VelocityChange);
    // The added spin is given in the car's own axes, so it tips the same way relative to the body
    // whatever the heading.
    rb->SetAngularVelocity(rb->angularVelocity() + transform().TransformDirection({0.9f, 0, 0.6f}));
  }
  Burn();
}

void VehicleHP::Burn() {
  if (auto* l = lights.Get()) l->SetActive(false);
  const rf::GameObject* lightsObject = lights.Get();
  for (rf::MeshRenderer* r : gameObject()->GetComponentsInChildren<rf::MeshRenderer>(true)) {
    const rf::GameObject* o = r->gameObject();
    // The lamps are switched off instead and keep their colours.
    if (lightsObject && (o == lightsObject || o->IsChildOf(lightsObject))) continue;
    // Dark parts (tyres, glass) only darken a little; paint goes to soot.
    rf::Color c = r->color;
    // Paint of (0.6, 0.1, 0.1) averages 0.27 and becomes `burntColor`; a tyre of (0.1, 0.1, 0.1)
    // goes only halfway to it.
    float brightness = (c.r + c.g + c.b) / 3;
    r->color = brightness < 0.2f ? rf::math::Lerp(c, burntColor, 0.5f) : burntColor;
  }
}

void VehicleHP::OnValidate() {
  // Must come before the clamp of `hp`, which needs an upper limit not below 0.
  maxHP = std::max(maxHP, 1.0f);
  hp = std::clamp(hp, 0.0f, maxHP);
  crashSpeed = std::max(crashSpeed, 0.0f);
  crashDamage = std::max(crashDamage, 0.0f);
  heavyMass = std::max(heavyMass, 0.0f);
}

void VehicleHP::Register() {
  rf::RegisterComponent<VehicleHP>()
      .Field("explosionSound", &VehicleHP::explosionSound)
      .Field("explosionParticle", &VehicleHP::explosionParticle)
      .Field("smokeParticle", &VehicleHP::smokeParticle)
      .Field("lights", &VehicleHP::lights)
      .Field("burntColor", &VehicleHP::burntColor)
      .Field("maxHP", &VehicleHP::maxHP)
      .Field("hp", &VehicleHP::hp)
      .Field("crashSpeed", &VehicleHP::crashSpeed)
      .Field("crashDamage", &VehicleHP::crashDamage)
      .Field("heavyMass", &VehicleHP::heavyMass)
      .Field("blastLift", &VehicleHP::blastLift)
      .Validate(&VehicleHP::OnValidate);
  rf::EntryPoints::Register<VehicleHP>("Explode", &VehicleHP::Explode);
  rf::EntryPoints::Register<VehicleHP>("TakeDamage", &VehicleHP::TakeDamage);
}

}  // namespace rimfire
