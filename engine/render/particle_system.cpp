/*
 * Moves, expires and emits particles on the CPU. Update passes the frame time to Simulate, which
 * first ages and moves the live particles and then, while playing, emits the burst and the steady
 * rate through Emit. Play resets the cycle clock, burst flag and emission remainder that Simulate
 * advances. Colour, size and world position are worked out on demand from a particle's stored
 * values.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/render_registry.h"

namespace rf {

// Live particles are kept, so a restart adds to those still out.
void ParticleSystem::Play() {
  _playing = true;
  _time = 0;
  _emitDebt = 0;
  _burstDone = false;
}

void ParticleSystem::Stop(bool clear) {
  _playing = false;
  if (clear) _particles.clear();
}

void ParticleSystem::Emit(int count) {
  Random& rng = Rng();
  const Transform& t = transform();
  Vec3 origin = worldSpace ? t.position() : Vec3(0);
  Quat rot = worldSpace ? t.rotation() : math::kIdentity;
  float cosMax = std::cos(glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)));
  for (int i = 0; i < count && int(_particles.size()) < maxParticles; ++i) {
    // A uniform direction inside the cone around forward.
    float z = rng.Range(cosMax, 1.0f);
    float phi = rng.Range(0.0f, 6.2831853f);
    float s = std::sqrt(std::max(0.0f, 1 - z * z));
    Vec3 dir = rot * Vec3(s * std::cos(phi), s * std::sin(phi), z);
    Particle p;
    // The offset follows the flight direction, so starting points fill only the cone's part of the
    // sphere.
    p.position = origin + (shapeRadius > 0 ? dir * rng.Range(0.0f, shapeRadius) : Vec3(0));
    p.velocity = dir * rng.Range(startSpeed.x, startSpeed.y);
    // The floor keeps age / lifetime from dividing by zero.
    p.lifetime = std::max(0.01f, rng.Range(startLifetime.x, startLifetime.y));
    p.size = rng.Range(startSize.x, startSize.y);
    _particles.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  Vec3 g(0, -9.81f * gravityModifier, 0);
  // Turns world-down gravity into the object's space, so particles fall down even when the object
  // is tilted.
  if (!worldSpace) g = glm::inverse(transform().rotation()) * g;
  // Drag is per second whatever the step: at 0.5, two half-second steps keep 0.707 each, so half
  // the speed remains.
  float keep = std::pow(std::clamp(1 - drag, 0.0f, 1.0f), dt);
  for (Particle& p : _particles) {
    p.age += dt;
    p.velocity = (p.velocity + g * dt) * keep;
    p.position += p.velocity * dt;
  }
  // Done before emitting, so expired particles free room under maxParticles and new ones start at
  // age 0.
  std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!_playing) return;
  if (!_burstDone) {
    _burstDone = true;
    Emit(burstCount);
  }
  float cycle = std::max(1e-3f, duration);
  // A non-looping effect emits only for what is left of its duration: at 0.95 of 1 s, a 0.1 s step
  // counts as 0.05 s.
  float emitTime = std::min(dt, std::max(0.0f, cycle - _time));
  _time += dt;
  // Carries the fraction between frames: 10 per second at 60 frames per second adds 0.167, so a
  // particle comes out about every sixth frame.
  _emitDebt += rateOverTime * (looping ? dt : emitTime);
  int n = int(_emitDebt);
  _emitDebt -= float(n);
  Emit(n);
  if (_time >= cycle) {
    if (looping) {
      // Keeps the overshoot, so cycles do not drift. The next burst comes with the next Simulate
      // call.
      _time = std::fmod(_time, cycle);
      _burstDone = false;
    } else {
      _playing = false;
    }
  }
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  return math::Lerp(startColor, endColor, p.age / p.lifetime);
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return worldSpace ? p.position : transform().TransformPoint(p.position);
}

float ParticleSystem::SizeOf(const Particle& p) const {
  return p.size * math::Lerp(1.0f, endSize, p.age / p.lifetime);
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Update() { Simulate(Time().deltaTime); }

void ParticleSystem::OnEnable() { RenderRegistry::Add(RenderRegistry::Of(world()).particleSystems, this); }
void ParticleSystem::OnDisable() { RenderRegistry::Remove(RenderRegistry::Of(world()).particleSystems, this); }

}  // namespace rf
