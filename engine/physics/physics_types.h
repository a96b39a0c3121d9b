#pragma once
// Plain records shared by the physics components and queries: surface materials, hit records,
// contacts and the small enums that steer forces and queries.
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace rf {

class Collider;
class GameObject;
class Rigidbody;

/// A physics surface: its name tells bullets which decals to leave; friction and bounce feed the
/// solver.
struct PhysicMaterial {
  std::string name = "Default";
  float friction = 0.6f;    // 0..1+, Coulomb coefficient
  float bounciness = 0.0f;  // 0..1
  bool operator==(const PhysicMaterial&) const = default;
};

/// Whether a query reports trigger volumes.
enum class QueryTriggerInteraction {
  UseGlobal,  // follow Physics::queriesHitTriggers
  Ignore,
  Collide,
};

/// How AddForce and its relatives interpret their vector.
enum class ForceMode {
  Force,           // newtons, spread over the next step
  Acceleration,    // metres per second squared, ignores mass
  Impulse,         // newton-seconds, at once
  VelocityChange,  // metres per second, at once, ignores mass
};

/// One hit of a ray, segment or sphere cast.
struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;             // metres along the cast from its start
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;      // the collider's own object
  Rigidbody* rigidbody = nullptr;        // the collider's rigid body, if it has one
  GameObject* rigidbodyObject = nullptr; // the object that owns that rigid body

  /// The object hit: the rigid body's owner when there is one, else the collider's object.
  GameObject* hitObject() const { return rigidbodyObject ? rigidbodyObject : gameObject; }
};

struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};  // points from the other collider toward this one
  float separation = 0;
};

/// A collision as one side sees it: `collider` is the other side.
struct Collision {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;  // the other collider's object
  Rigidbody* rigidbody = nullptr;    // the other side's rigid body, if any
  Vec3 relativeVelocity{0};          // other's velocity minus ours at first contact, m/s
  std::vector<ContactPoint> contacts;
};

}  // namespace rf
