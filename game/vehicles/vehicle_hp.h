#pragma once
// A car's one-time explosion: hard crashes wear its health down and a grenade (or a scene
// entry point) sets it off at once. The explosion plays its fire, smoke and sound, throws the
// car up a little, burns the body black, puts the lights out and applies the parking brake;
// the burnt shell stays in the scene and can no longer be entered.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace rf {
class AudioSource;
class ParticleSystem;
}  // namespace rf

namespace rimfire {

class VehicleHP : public rf::Component {
 public:
  static constexpr const char* kTypeName = "VehicleHP";

  rf::Handle<rf::AudioSource> explosionSound;
  /// The burst of the blast (fire).
  rf::Handle<rf::ParticleSystem> explosionParticle;
  /// What keeps rising from the shell afterwards (optional).
  rf::Handle<rf::ParticleSystem> smokeParticle;
  /// Headlights and tail lights, put out by the blast (optional).
  rf::Handle<rf::GameObject> lights;
  /// What the body's paint turns to.
  rf::Color burntColor{0.09f, 0.08f, 0.07f, 1};
  float maxHP = 100;
  float hp = 100;
  /// Crash speed (metres per second) from which a collision costs health: each m/s above it
  /// costs `crashDamage`.
  float crashSpeed = 12;
  float crashDamage = 6;
  /// Moving things lighter than this (kilograms) never cost health when hit.
  float heavyMass = 200;
  /// Upward speed change the blast gives the car, metres per second.
  float blastLift = 4;

  bool WasExplode() const { return _wasExplode; }

  void Awake() override;
  void OnCollisionEnter(const rf::Collision& collision) override;
  /// Loses `amount` health (never below 0) and explodes at 0; nothing once exploded.
  void TakeDamage(float amount);
  /// Explodes once; a second call does nothing.
  void Explode();
  /// Keeps the health within 0..maxHP.
  void OnValidate();

  static void Register();

 private:
  void Burn();
  bool _wasExplode = false;
};

}  // namespace rimfire
