#pragma once
// The triangles a navmesh is baked from: every enabled, non-trigger static collider (box,
// sphere, capsule, triangle mesh, terrain) of the active objects, in world space. A collider
// is static when no rigid body sits on its object or above it; character movers are skipped.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace rf {

class World;
struct SceneDesc;

struct NavGeometry {
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle, counter-clockwise seen from outside
  size_t triangleCount() const { return indices.size() / 3; }
  bool empty() const { return indices.empty(); }

  /// Appends triangles transformed by `toWorld`; the winding is kept when the matrix mirrors.
  void Add(const std::vector<Vec3>& localVertices, const std::vector<int>& localIndices, const Mat4& toWorld);
  /// Appends a box of `size` metres centred on `toWorld`'s origin.
  void AddBox(Vec3 size, const Mat4& toWorld);
};

/// The static geometry of the world's active objects on the `layers` mask. Main thread.
NavGeometry CollectNavGeometry(const World& world, uint32_t layers = 0xffffffffu);
/// The static geometry of a scene read from file but not built yet; any thread.
NavGeometry CollectNavGeometry(const SceneDesc& scene, uint32_t layers = 0xffffffffu);

}  // namespace rf
