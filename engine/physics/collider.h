#pragma once
// Collider components. A collider without a rigid body above it is a static body; the enabled,
// non-trigger colliders under a rigid body form that body's compound shape; a trigger collider is
// always a volume of its own that follows its object. Tuning fields are plain data: the physics
// system notices edits at the next fixed step (or the next query, for new and removed colliders).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/asset_ref.h"

namespace rf {

class Rigidbody;

namespace detail {
struct PhysicsBody;
class VehicleAction;
/// The link from a component to its Bullet body; never copied with the component.
struct BodyLink {
  PhysicsBody* body = nullptr;
  int child = 0;  // index of the collider in the body's compound
  BodyLink() = default;
  BodyLink(const BodyLink&) {}
  BodyLink& operator=(const BodyLink&) { return *this; }
};
}  // namespace detail

/// Everything that decides a collider's Bullet shape; a change rebuilds the shape.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Mesh, Terrain } kind = Kind::Box;
  Vec3 size{1};      // box edge lengths; terrain extent (x, height scale, z)
  float radius = 0.5f;
  float height = 2;  // capsule length end to end
  int direction = 1; // capsule axis: 0 x, 1 y, 2 z
  const void* data = nullptr;  // mesh or heightfield data
  bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  /// Shape centre in the object's local space (scaled with it).
  Vec3 center{0};
  PhysicMaterial material;

  /// The enabled rigid body on this object or the nearest ancestor, if any.
  Rigidbody* attachedRigidbody() const;
  /// World-space axis-aligned bounds as Bullet sees them (empty when not in the world).
  bool GetBounds(Vec3& min, Vec3& max) const;

  virtual ColliderShape shape() const = 0;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  friend class Rigidbody;
  friend struct detail::PhysicsBody;
  friend class detail::VehicleAction;
  friend class PhysicsSystem;
  detail::BodyLink _link;
};

class BoxCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  Vec3 size{1};  // edge lengths in local units
  ColliderShape shape() const override { return {.kind = ColliderShape::Kind::Box, .size = size}; }
};

class SphereCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "SphereCollider";
  float radius = 0.5f;
  ColliderShape shape() const override {
    return {.kind = ColliderShape::Kind::Sphere, .radius = radius};
  }
};

class CapsuleCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  float radius = 0.5f;
  float height = 2;   // end to end, at least 2 x radius
  int direction = 1;  // 0 x, 1 y, 2 z
  ColliderShape shape() const override {
    return {.kind = ColliderShape::Kind::Capsule, .radius = radius, .height = height,
            .direction = direction};
  }
};

/// Triangles shared between copies of a static mesh collider, wound clockwise seen from
/// outside (as render meshes are); rays and casts meet only their outer side.
struct TriangleMesh {
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle
};

/// A static triangle mesh (on a kinematic or dynamic body it is left out with an error).
class MeshCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "MeshCollider";
  AssetRef<TriangleMesh> mesh;  // scene files name a JSON file of vertices and indices
  /// Builds a mesh from vertex and index arrays (three indices per triangle).
  void SetMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  ColliderShape shape() const override {
    return {.kind = ColliderShape::Kind::Mesh, .data = mesh.get()};
  }
};

/// Height samples of a terrain, row by row along z, `resolutionX` samples per row. JSON files
/// hold metres; a 16-bit greyscale PNG (first row at z = 0) reads as 0..1 of the collider's
/// `heightScale`.
struct Heightfield {
  int resolutionX = 0;
  int resolutionZ = 0;
  std::vector<float> heights;  // metres above the terrain's origin
  /// Height in metres at sample (x, z), clamped to the grid.
  float At(int x, int z) const;
};

/// A terrain: its origin is the corner at sample (0, 0); it spans `size.x` by `size.z` metres.
class TerrainCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "TerrainCollider";
  AssetRef<Heightfield> heightfield;  // scene files name a JSON file of samples or a 16-bit PNG
  Vec3 size{100, 0, 100};  // x and z extent in metres (y is unused)
  float heightScale = 1;   // metres per unit of the samples (the full height of a PNG map)
  /// Height in metres above the terrain's origin at local (x, z), bilinear between samples;
  /// absent off the grid or without samples.
  std::optional<float> HeightAt(float x, float z) const;
  void SetHeights(int resolutionX, int resolutionZ, std::vector<float> heights);
  ColliderShape shape() const override {
    return {.kind = ColliderShape::Kind::Terrain, .size = {size.x, heightScale, size.z}, .data = heightfield.get()};
  }
};

}  // namespace rf
