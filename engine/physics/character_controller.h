#pragma once
// The capsule character mover: an upright capsule moved by requested displacements that slides
// along walls, climbs steps up to `stepOffset`, stands on slopes up to `slopeLimit` and slides
// down steeper ones. It is a kinematic collider: rays and overlaps find it, dynamic bodies bump
// into it, and it enters trigger volumes.
#include <cstdint>

#include "engine/physics/collider.h"

namespace rf {

/// Which sides of the capsule touched something during the last Move.
enum CollisionFlags : uint32_t {
  kCollisionNone = 0,
  kCollisionSides = 1u << 0,
  kCollisionAbove = 1u << 1,
  kCollisionBelow = 1u << 2,
};

class CharacterController : public Collider {
 public:
  static constexpr const char* kTypeName = "CharacterController";

  float height = 2;         // end to end, metres
  float radius = 0.5f;      // metres
  float slopeLimit = 45;    // steepest walkable ground, degrees
  float stepOffset = 0.3f;  // tallest step climbed, metres
  float skinWidth = 0.08f;  // gap kept to walls and ceilings, metres (feet rest on the ground)
  float minMoveDistance = 0.001f;  // shorter moves are ignored, metres
  /// When off, other bodies and casts pass through the capsule; Move still collides.
  bool detectCollisions = true;

  /// Moves by `motion` (world metres), sliding along what it meets. Does nothing while the
  /// controller is disabled.
  uint32_t Move(Vec3 motion);
  /// Touched walkable ground during the last Move.
  bool isGrounded() const { return (_flags & kCollisionBelow) != 0; }
  uint32_t collisionFlags() const { return _flags; }
  /// Distance covered by the last Move over the frame time, metres per second.
  Vec3 velocity() const { return _velocity; }

  ColliderShape shape() const override {
    return {.kind = ColliderShape::Kind::Capsule, .radius = radius, .height = height};
  }

 private:
  uint32_t _flags = kCollisionNone;
  Vec3 _velocity{0};
  bool _overlapSuspect = true;
  uint32_t _moveCount = 0;
};

}  // namespace rf
