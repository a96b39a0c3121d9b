#pragma once
// Bullets: a visible object that flies straight at constant speed, tests the segment it covers
// each frame against its hit layers, leaves decals by surface on the first hit, tells the object
// hit and destroys itself; or is destroyed when its lifetime runs out.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/asset_ref.h"

namespace rimfire {

/// One entry of an impact decal table: what to spawn on one kind of surface.
struct DecalProperty {
  std::string name;                   // a label for editing
  std::string surfacePhysicMaterial;  // the surface material's name this entry applies to
  std::vector<rf::TemplateRef> decalTemplates;
};

/// A shared decal table (a data asset referenced by bullet templates).
struct BulletDecals {
  float destroyTime = 7.5f;  // lifetime of a decal without a particle effect, seconds
  std::vector<DecalProperty> decalProperties;
};

class AbstractBullet : public rf::Component {
 public:
  float speed = 100;  // metres per second
  float damage = 1;
  float lifeTime = 0;  // seconds; every template sets its own
  rf::LayerMask hitLayers = 0;
  rf::AssetRef<BulletDecals> decals;

  void Awake() override;
  void Update() override;

  /// Where the bullet will be now: from its creation values, not accumulated.
  rf::Vec3 GetNextPosition() const;
  /// Spawns the decals of every table entry whose surface matches the collider hit.
  void InstantiateDecals(const rf::RaycastHit& hit) const;
  virtual void OnBulletCollision(const rf::RaycastHit& hit) = 0;

  rf::Vec3 startDirection() const { return _startDirection; }

 protected:
  float _startShootTime = 0;
  rf::Vec3 _startPosition{0};
  rf::Vec3 _startDirection{0, 0, 1};
  bool _spent = false;
};

/// The player's bullet: pushes rigid bodies and tells soldier and zombie hit zones.
class PlayerBullet : public AbstractBullet {
 public:
  static constexpr const char* kTypeName = "PlayerBullet";
  static constexpr float kPushForce = 1800;
  void OnBulletCollision(const rf::RaycastHit& hit) override;
};

/// A soldier's bullet: tells the player. MasterOfBullet is the weapon that fired it.
class EnemyBullet : public AbstractBullet {
 public:
  static constexpr const char* kTypeName = "EnemyBullet";
  rf::Handle<rf::GameObject> MasterOfBullet;
  void OnBulletCollision(const rf::RaycastHit& hit) override;
};

/// Registers the bullet components and the decal table with the scene files.
void RegisterBulletTypes();

}  // namespace rimfire
