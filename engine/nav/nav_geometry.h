#pragma once
// The triangles a navmesh is baked from: every enabled, non-trigger static collider (box,
// sphere, capsule, triangle mesh, terrain) of the active objects, in world space. A collider
// is static when no rigid body sits on its object or above it; character movers are skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace rf {

class World;
struct SceneDesc;

/// Levels are baked within this distance of the origin on x, y and z: a 2 km square world, ten
/// times the largest level. The bake's tile count and time grow with the square of its extent
/// (a 10 km one took 49 s), and far beyond it the tile count overflows.
inline constexpr float kMaxNavCoordinate = 1000;

struct NavGeometry {
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle, counter-clockwise seen from outside
  /// Which object the vertices from `firstVertex` on came from (for messages; may be empty).
  struct Source {
    size_t firstVertex;
    std::string object;
  };
  std::vector<Source> sources;
  size_t triangleCount() const { return indices.size() / 3; }
  bool empty() const { return indices.empty(); }

  /// Appends triangles transformed by `toWorld`; the winding is kept when the matrix mirrors.
  void Add(const std::vector<Vec3>& localVertices, const std::vector<int>& localIndices, const Mat4& toWorld);
  /// Appends a box of `size` metres centred on `toWorld`'s origin.
  void AddBox(Vec3 size, const Mat4& toWorld);
};

/// False, with an error naming the objects (up to five) that lie outside kMaxNavCoordinate or
/// have coordinates that are not finite.
bool CheckNavExtent(const NavGeometry& geometry, std::string& error);

/// The static geometry of the world's active objects on the `layers` mask. Main thread.
NavGeometry CollectNavGeometry(const World& world, uint32_t layers = 0xffffffffu);
/// The static geometry of a scene read from file but not built yet; any thread.
NavGeometry CollectNavGeometry(const SceneDesc& scene, uint32_t layers = 0xffffffffu);

}  // namespace rf
