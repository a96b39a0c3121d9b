#pragma once
// Triangle meshes on the CPU: positions, normals, uvs and indices. They need no GL, so physics
// mesh colliders, navmesh baking and headless tests read the same data the renderer uploads.
//
// Winding: seen from outside, cross(b - a, c - a) of every triangle points out of the surface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace rf {

/// An axis-aligned box by centre and half-size.
struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  bool Contains(Vec3 p) const;
  /// Grows the box to hold `p`.
  void Encapsulate(Vec3 p);
};

class Mesh {
 public:
  Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);

  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // one per position (may be empty until RecalculateNormals)
  std::vector<Vec2> uvs;      // one per position, or empty
  std::vector<uint32_t> indices;  // three per triangle

  size_t vertexCount() const { return positions.size(); }
  size_t triangleCount() const { return indices.size() / 3; }
  const Bounds& bounds() const { return _bounds; }

  void RecalculateBounds();
  /// Smooth normals from the triangles (area weighted).
  void RecalculateNormals();
  /// Call after editing the arrays: refreshes the bounds and makes the renderer upload again.
  void MarkChanged();

  /// Unique per mesh object (copies get a new one); the renderer keys its uploads on it.
  uint64_t id() const { return _id; }
  /// Bumped by MarkChanged.
  uint32_t version() const { return _version; }

 private:
  uint64_t _id;
  uint32_t _version = 1;
  Bounds _bounds;
};

enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Cone, Plane, Quad };

/// The shared primitive meshes, built once: a 1 m cube, a sphere of radius 0.5, a capsule and a
/// cylinder of radius 0.5 and height 2, a cone of radius 0.5 and height 1 (tip up), a 10 x 10 m
/// plane facing +Y and a 1 x 1 m quad facing -Z (toward a camera looking along +Z). All are
/// centred on the origin.
std::shared_ptr<const Mesh> Primitive(PrimitiveType type);

namespace mesh {
/// A box of `size` metres with a face per side (uvs 0..1 on each face).
Mesh Box(Vec3 size = Vec3(1));
/// `segments` around (>= 3), `rings` from pole to pole (>= 2).
Mesh Sphere(float radius = 0.5f, int segments = 32, int rings = 20);
/// Along Y; `height` includes both caps (clamped to at least 2 * radius).
Mesh Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int capRings = 8);
/// Along Y, with flat caps.
Mesh Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
/// Base at -height/2, tip at +height/2.
Mesh Cone(float radius = 0.5f, float height = 1.0f, int segments = 24);
/// In the XZ plane facing +Y, `cells` squares per side (>= 1).
Mesh Plane(Vec2 size = Vec2(10), int cells = 10);
/// In the XY plane facing `normalZ` (-1: toward -Z, +1: toward +Z).
Mesh Quad(Vec2 size = Vec2(1), float normalZ = -1);
}  // namespace mesh

}  // namespace rf
