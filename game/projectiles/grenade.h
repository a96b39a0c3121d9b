#pragma once
// Hand grenades: a physics object with a burning fuse that rides in the hand until thrown and
// explodes where it is when the fuse runs out, pushing bodies and killing what stands in the
// blast; and the predicted flight path drawn while the grenade is held.
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/asset_ref.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/base.h"

namespace rf {
class Collider;
class Rigidbody;
}  // namespace rf

namespace rimfire {

class AbstractGrenade : public Base {
 public:
  /// Seconds of fuse from take-out to the blast.
  float delay = 5;
  /// Metres: everything in this sphere is hit and pushed.
  float explosionRadius = 5;
  float explosionForce = 1000;
  /// Played at the blast (with every effect beneath it); a child of the grenade until then.
  rf::Handle<rf::ParticleSystem> explosionParticle;
  /// Played at the blast; a child of the grenade until then.
  rf::Handle<rf::AudioSource> explosionSound;
  float currentDelay = 0;
  bool isInHand = false;
  Vec3 localPos{0};
  Vec3 localRot{0};

  // The look of the blast beyond the effect and sound: a scorch mark on the ground under it and
  // a camera shake that fades with distance.
  rf::TemplateRef scorchDecal;
  /// Degrees of camera roll for a blast at the camera; nothing beyond `shakeDistance` metres.
  float shakeStrength = 6;
  float shakeDistance = 30;

  /// Takes the grenade into the hand (kinematic, pinned where it is now) and lights the fuse.
  void OnReady();
  /// Lets go of the grenade with a velocity in metres per second; physics moves it from here.
  void Throw(Vec3 velocity);
  /// The blast: effects, push, hits, then the grenade is destroyed. Runs at most once.
  void Explode();
  bool HasExploded() const { return _exploded; }

  void FixedUpdate() override { UpdatePosition(); }
  void OnValidate();

 protected:
  /// What the blast does to what it found, beyond the push.
  virtual void AbstractImpact(const std::vector<rf::Collider*>& colliders) = 0;
  template <class T>
  static auto& RegisterFields(T& reg);

 private:
  void UpdatePosition();
  rf::Routine ExplosionTimer();
  void CollidersImpact(const std::vector<rf::Collider*>& colliders);
  void PlayEffects();
  rf::Rigidbody* Body() const;
  bool _exploded = false;
};

/// The player's grenade; the HUD's fuse panel hands it its countdown image and text.
class PlayerGrenade : public AbstractGrenade {
 public:
  static constexpr const char* kTypeName = "PlayerGrenade";
  /// Filled by the fuse left (optional).
  rf::Handle<rf::Image> fillImage;
  /// The fuse in whole seconds, "05s" (optional).
  rf::Handle<rf::Text> infoText;

  void Update() override;
  static void Register();

 protected:
  void AbstractImpact(const std::vector<rf::Collider*>& colliders) override;
};

/// Draws where a grenade thrown now would fly, up to where it first meets something shootable.
class PlayerGrenadeProjectile : public Base {
 public:
  static constexpr const char* kTypeName = "PlayerGrenadeProjectile";
  static constexpr float timeStep = 0.06f;
  /// The preview ends after this many points even if it meets nothing (thrown off the level).
  static constexpr int MaxPoints = 120;
  rf::Handle<rf::LineRenderer> lineRenderer;

  void Awake() override;
  void OnDestroy() override;
  void OnPlayerStartGrenadeThrow();
  void OnPlayerFinishGreandeThrow();

  /// The path from `start` at `velocity` under the physics gravity, cut where it first hits.
  static std::vector<Vec3> CalculateGrenadePositions(Vec3 start, Vec3 velocity);
  static Vec3 CalculatePositionInTime(Vec3 start, Vec3 velocity, float t);
  static void Register();

 private:
  void Subscribe(bool on);
  rf::Routine UpdateProjectile();
  rf::RoutineHandle throwRoutine;
  bool _subscribed = false;
};

void RegisterGrenades();

}  // namespace rimfire
