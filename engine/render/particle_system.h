#pragma once
// CPU particles drawn as camera-facing quads. An effect runs for `duration` seconds (a burst at
// the start of each cycle plus a steady rate), then stops emitting unless it loops; particles
// already out live their lifetime. Effects that should vanish are destroyed by the game after
// their duration.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/scene/asset_ref.h"

namespace rf {

struct Particle {
  Vec3 position{0};  // world space, or the object's space when not simulated in world space
  Vec3 velocity{0};  // metres per second, in the same space
  float age = 0;       // seconds
  float lifetime = 1;  // seconds
  float size = 0.1f;   // metres across
};

class ParticleSystem : public Component {
 public:
  static constexpr const char* kTypeName = "ParticleSystem";

  float duration = 1;  // seconds of one cycle
  bool looping = false;
  bool playOnAwake = true;
  Vec2 startLifetime{0.5f, 1.0f};  // seconds, min..max
  Vec2 startSpeed{1, 3};           // metres per second, min..max
  Vec2 startSize{0.1f, 0.2f};      // metres, min..max
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};  // colour over the lifetime: start to end
  float endSize = 1;            // size at the end of life, as a fraction of the start size
  float gravityModifier = 0;    // 1: falls at 9.81 m/s^2
  float drag = 0;               // fraction of speed lost per second (0..1)
  float rateOverTime = 10;      // particles per second while emitting
  int burstCount = 0;           // particles at the start of each cycle
  float coneAngle = 25;         // degrees around the object's forward axis; 180: all around
  float shapeRadius = 0;        // metres: particles start within this sphere
  int maxParticles = 1000;
  /// Off: particles live in the object's space and move with it (a muzzle flash on a gun).
  bool worldSpace = true;
  AssetRef<Material> material;  // empty: soft white dots, alpha blended

  void Play();
  /// Stops emitting; live particles finish their lives (or vanish with `clear`).
  void Stop(bool clear = false);
  void Clear() { _particles.clear(); }
  /// Emits `count` particles now.
  void Emit(int count);
  /// Emitting (stays true until a non-looping effect's duration runs out or Stop).
  bool isPlaying() const { return _playing; }
  /// Playing, or particles still alive.
  bool isAlive() const { return _playing || !_particles.empty(); }
  float time() const { return _time; }
  const std::vector<Particle>& particles() const { return _particles; }
  /// Colour and size of a particle now.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;
  Vec3 WorldPosition(const Particle& p) const;
  /// Advances the effect by `dt` seconds (Update does it with the frame's time).
  void Simulate(float dt);

  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<Particle> _particles;
  float _time = 0;
  float _emitDebt = 0;
  bool _playing = false;
  bool _burstDone = false;
};

}  // namespace rf
