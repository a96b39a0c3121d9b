#pragma once
// The walkable surface of a level, baked with Recast from its static geometry, and the queries
// the enemies use on it: paths, straight-line walks, nearest points and random patrol points.
// A baked mesh is immutable; queries run on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace rf {

class Random;
class World;
struct NavGeometry;

/// How the walkable surface is cut out of the level: the size of the agents it is made for and
/// the voxel resolution. Plain tuning data, validated on load.
struct NavMeshSettings {
  float agentRadius = 0.5f;        // metres kept clear of walls, >= 0
  float agentHeight = 2.0f;        // metres of head room, > 0
  float agentMaxClimb = 0.4f;      // highest step walked up, metres
  float agentMaxSlope = 45;        // steepest walkable slope, degrees 0..89
  float cellSize = 0.3f;           // horizontal voxel size, metres (smaller is finer and slower)
  float cellHeight = 0.2f;         // vertical voxel size, metres
  float minRegionArea = 8;         // islands smaller than this many cells are dropped
  float mergeRegionArea = 20;      // regions smaller than this many cells merge with neighbours
  float maxEdgeLength = 12;        // metres; longer polygon edges are split
  float maxEdgeError = 1.3f;       // cells the contour may stray from the voxels
  float detailSampleDistance = 6;  // cells between height samples (0: flat polygons)
  float detailSampleMaxError = 1;  // cells of height error allowed in the detail mesh
  uint32_t layers = 0xffffffffu;   // layers whose static colliders are walked on and around
  int tileSize = 128;              // cells per side of a tile (16..1024); tiles bake in parallel
  int threads = 0;                 // bake threads; 0: one per core but one (at most 8)
};

/// Whether a path reaches the destination.
enum class NavPathStatus { Complete, Partial, Invalid };

/// A path as the corners of a string pulled through the polygons (start and end included).
struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  std::vector<Vec3> corners;
  /// Metres along the corners.
  float Length() const;
};

/// A point on the mesh.
struct NavHit {
  Vec3 position{0};
  float distance = 0;  // metres from the point asked about
};

/// The result of walking a straight line on the mesh.
struct NavRaycastHit {
  bool hit = false;    // true when an edge of the mesh stopped the walk
  Vec3 position{0};    // where the walk stopped (the end point when nothing was hit)
  Vec3 normal{0};      // the edge's normal on the ground plane (zero when nothing was hit)
  float distance = 0;  // metres walked
};

class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  /// Bakes the static colliders of the world's active objects; null (with an error logged) when
  /// there is nothing to walk on. Main thread.
  static std::shared_ptr<NavMesh> Bake(World& world, const NavMeshSettings& settings = {});
  /// Bakes collected triangles; any thread. Null, with `error` set, when nothing is walkable.
  /// `progress`, when given, hears the share of tiles done (0..1) from the bake's workers.
  static std::shared_ptr<NavMesh> Bake(const NavGeometry& geometry, const NavMeshSettings& settings,
                                       std::string* error = nullptr,
                                       const std::function<void(float)>& progress = {});

  const NavMeshSettings& settings() const { return _settings; }
  int polygonCount() const;
  /// World bounds of the walkable surface.
  Vec3 boundsMin() const;
  Vec3 boundsMax() const;

  /// The walkable surface as triangles, three corners each (debug drawing, area checks).
  std::vector<Vec3> SurfaceTriangles() const;

  /// The shortest path between the points nearest `from` and `to`; Partial when `to` cannot
  /// be reached (the path then ends at the reachable point nearest it), Invalid when either
  /// point is off the mesh (more than a few metres away).
  NavPath FindPath(Vec3 from, Vec3 to) const;
  /// Walks from `from` (projected on the mesh) toward `to` on the ground plane until an edge of
  /// the mesh stops it; nullopt when `from` is off the mesh.
  std::optional<NavRaycastHit> Raycast(Vec3 from, Vec3 to) const;
  /// The point of the mesh nearest `position` within `maxDistance` metres, if any.
  std::optional<NavHit> SamplePosition(Vec3 position, float maxDistance) const;
  /// A random point of the mesh within `radius` metres (on the ground plane) of `center` and
  /// reachable from it; nullopt when `center` is off the mesh. Draws only from `random`.
  std::optional<Vec3> RandomPointInRadius(Vec3 center, float radius, Random& random) const;
  /// A random point anywhere on the mesh, areas weighted alike; draws only from `random`.
  std::optional<Vec3> RandomPoint(Random& random) const;

  struct Impl;
  Impl& impl() const { return *_impl; }

 private:
  NavMesh(std::unique_ptr<Impl> impl, const NavMeshSettings& settings);
  std::unique_ptr<Impl> _impl;
  NavMeshSettings _settings;
};

}  // namespace rf
