#include "engine/nav/nav_mesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_internal.h"

namespace rf {
namespace {

constexpr int kMaxPathPolys = 2048;
constexpr int kMaxQueryNodes = 4096;
constexpr int kMaxVertsPerPoly = 6;
constexpr unsigned char kWalkableArea = RC_WALKABLE_AREA;

// Recast's intermediate products, freed on every way out of the bake.
struct BuildScratch {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~BuildScratch() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(contours);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

rcConfig MakeConfig(const NavMeshSettings& s, const NavGeometry& g) {
  rcConfig cfg{};
  cfg.cs = std::max(0.01f, s.cellSize);
  cfg.ch = std::max(0.01f, s.cellHeight);
  cfg.walkableSlopeAngle = std::clamp(s.agentMaxSlope, 0.0f, 89.0f);
  cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / cfg.ch)));
  cfg.walkableClimb = std::max(0, int(std::floor(s.agentMaxClimb / cfg.ch)));
  cfg.walkableRadius = std::max(0, int(std::ceil(s.agentRadius / cfg.cs)));
  cfg.maxEdgeLen = int(s.maxEdgeLength / cfg.cs);
  cfg.maxSimplificationError = s.maxEdgeError;
  cfg.minRegionArea = int(s.minRegionArea);
  cfg.mergeRegionArea = int(s.mergeRegionArea);
  cfg.maxVertsPerPoly = kMaxVertsPerPoly;
  cfg.detailSampleDist = cfg.cs * std::max(1.0f, s.detailSampleDistance);  // 0 crashes this Recast
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  rcCalcBounds(Ptr(g.vertices[0]), int(g.vertices.size()), cfg.bmin, cfg.bmax);
  // Head room over the highest surface: Recast's detail pass reads above the top spans.
  cfg.bmax[1] += s.agentHeight + 2 * cfg.ch;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  return cfg;
}

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Voxelises the triangles and traces the walkable polygons out of the voxels.
bool BuildPolyMesh(const NavGeometry& g, const rcConfig& cfg, BuildScratch& b, std::string* error) {
  rcContext ctx(false);
  const int nverts = int(g.vertices.size()), ntris = int(g.triangleCount());
  b.solid = rcAllocHeightfield();
  if (!b.solid || !rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return Fail(error, "navmesh: out of memory for a " + std::to_string(cfg.width) + " x " +
                           std::to_string(cfg.height) + " voxel grid");
  std::vector<unsigned char> areas(size_t(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, Ptr(g.vertices[0]), nverts, g.indices.data(), ntris,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, Ptr(g.vertices[0]), nverts, g.indices.data(), areas.data(), ntris, *b.solid,
                            cfg.walkableClimb))
    return Fail(error, "navmesh: rasterising failed");
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);

  b.chf = rcAllocCompactHeightfield();
  if (!b.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.chf))
    return Fail(error, "navmesh: compacting the voxels failed");
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.chf)) return Fail(error, "navmesh: erosion failed");
  if (!rcBuildDistanceField(&ctx, *b.chf) || !rcBuildRegions(&ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return Fail(error, "navmesh: region building failed");

  b.contours = rcAllocContourSet();
  if (!b.contours || !rcBuildContours(&ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours))
    return Fail(error, "navmesh: contour tracing failed");
  b.pmesh = rcAllocPolyMesh();
  if (!b.pmesh || !rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.pmesh))
    return Fail(error, "navmesh: polygon building failed (too many vertices for one tile?)");
  if (b.pmesh->npolys == 0) return Fail(error, "navmesh: nothing is walkable");
  b.dmesh = rcAllocPolyMeshDetail();
  if (!b.dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh))
    return Fail(error, "navmesh: detail mesh building failed");
  return true;
}

// Packs the polygons into a Detour mesh with a query object over it.
bool BuildDetour(const rcConfig& cfg, const NavMeshSettings& s, BuildScratch& b, NavMesh::Impl& out,
                 std::string* error) {
  for (int i = 0; i < b.pmesh->npolys; ++i) b.pmesh->flags[i] = b.pmesh->areas[i] == kWalkableArea ? 1 : 0;
  dtNavMeshCreateParams p{};
  p.verts = b.pmesh->verts;
  p.vertCount = b.pmesh->nverts;
  p.polys = b.pmesh->polys;
  p.polyAreas = b.pmesh->areas;
  p.polyFlags = b.pmesh->flags;
  p.polyCount = b.pmesh->npolys;
  p.nvp = b.pmesh->nvp;
  p.detailMeshes = b.dmesh->meshes;
  p.detailVerts = b.dmesh->verts;
  p.detailVertsCount = b.dmesh->nverts;
  p.detailTris = b.dmesh->tris;
  p.detailTriCount = b.dmesh->ntris;
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  // Recast puts the surface one voxel above the ground it stands on; lower it back so that
  // agents' feet touch the ground.
  for (int i = 0; i < b.dmesh->nverts; ++i) b.dmesh->verts[i * 3 + 1] -= cfg.ch;
  rcVcopy(p.bmin, b.pmesh->bmin);
  rcVcopy(p.bmax, b.pmesh->bmax);
  p.bmin[1] -= cfg.ch;
  p.bmax[1] -= cfg.ch;
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) return Fail(error, "navmesh: packing the polygons failed");
  out.mesh = dtAllocNavMesh();
  if (!out.mesh || dtStatusFailed(out.mesh->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    return Fail(error, "navmesh: Detour refused the mesh");
  }
  out.query = dtAllocNavMeshQuery();
  if (!out.query || dtStatusFailed(out.query->init(out.mesh, kMaxQueryNodes)))
    return Fail(error, "navmesh: out of memory for queries");
  out.filter.setIncludeFlags(1);
  out.filter.setExcludeFlags(0);
  out.boundsMin = ToVec3(p.bmin);
  out.boundsMax = ToVec3(p.bmax);
  out.polygons = b.pmesh->npolys;
  out.extents[0] = out.extents[2] = std::max(2.0f, s.agentRadius * 4);
  out.extents[1] = std::max(4.0f, s.agentHeight * 2);
  return true;
}

// Detour draws random numbers through a plain function pointer; the caller's generator is
// reached through this slot for the length of one query.
thread_local Random* gQueryRandom = nullptr;
float QueryRandom() { return gQueryRandom->Range(0.0f, 0.99999f); }

struct RandomScope {
  explicit RandomScope(Random& r) { gQueryRandom = &r; }
  ~RandomScope() { gQueryRandom = nullptr; }
};

float GroundDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

NavMesh::Impl::~Impl() {
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
}

dtPolyRef NavMesh::Impl::Nearest(Vec3 p, Vec3* onMesh) const {
  dtPolyRef ref = 0;
  Vec3 nearest = p;
  query->findNearestPoly(Ptr(p), extents, &filter, &ref, Ptr(nearest));
  if (ref && onMesh) *onMesh = nearest;
  return ref;
}

float NavPath::Length() const {
  float total = 0;
  for (size_t i = 1; i < corners.size(); ++i) total += glm::distance(corners[i - 1], corners[i]);
  return total;
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl, const NavMeshSettings& settings)
    : _impl(std::move(impl)), _settings(settings) {}
NavMesh::~NavMesh() = default;

std::shared_ptr<NavMesh> NavMesh::Bake(World& world, const NavMeshSettings& settings) {
  std::string error;
  auto mesh = Bake(CollectNavGeometry(world, settings.layers), settings, &error);
  if (!mesh) log::Error(error);
  return mesh;
}

std::shared_ptr<NavMesh> NavMesh::Bake(const NavGeometry& geometry, const NavMeshSettings& settings,
                                       std::string* error) {
  if (geometry.empty()) {
    Fail(error, "navmesh: no static colliders to bake");
    return nullptr;
  }
  rcConfig cfg = MakeConfig(settings, geometry);
  BuildScratch scratch;
  if (!BuildPolyMesh(geometry, cfg, scratch, error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  if (!BuildDetour(cfg, settings, scratch, *impl, error)) return nullptr;
  return std::shared_ptr<NavMesh>(new NavMesh(std::move(impl), settings));
}

int NavMesh::polygonCount() const { return _impl->polygons; }
Vec3 NavMesh::boundsMin() const { return _impl->boundsMin; }
Vec3 NavMesh::boundsMax() const { return _impl->boundsMax; }

NavPath NavMesh::FindPath(Vec3 from, Vec3 to) const {
  NavPath out;
  const Impl& m = *_impl;
  Vec3 start, end;
  dtPolyRef startRef = m.Nearest(from, &start), endRef = m.Nearest(to, &end);
  if (!startRef || !endRef) return out;
  std::vector<dtPolyRef> polys(kMaxPathPolys);
  int count = 0;
  dtStatus st =
      m.query->findPath(startRef, endRef, Ptr(start), Ptr(end), &m.filter, polys.data(), &count, kMaxPathPolys);
  if (dtStatusFailed(st) || count == 0) return out;
  // A partial path ends on the polygon nearest the goal; end on its point nearest the goal.
  if (polys[size_t(count - 1)] != endRef)
    m.query->closestPointOnPoly(polys[size_t(count - 1)], Ptr(to), Ptr(end), nullptr);
  std::vector<float> corners(size_t(kMaxPathPolys) * 3);
  int ncorners = 0;
  m.query->findStraightPath(Ptr(start), Ptr(end), polys.data(), count, corners.data(), nullptr, nullptr, &ncorners,
                            kMaxPathPolys);
  for (int i = 0; i < ncorners; ++i) out.corners.push_back(ToVec3(&corners[size_t(i) * 3]));
  out.status = (polys[size_t(count - 1)] == endRef && !dtStatusDetail(st, DT_PARTIAL_RESULT)) ? NavPathStatus::Complete
                                                                                              : NavPathStatus::Partial;
  return out;
}

std::optional<NavRaycastHit> NavMesh::Raycast(Vec3 from, Vec3 to) const {
  const Impl& m = *_impl;
  Vec3 start;
  dtPolyRef ref = m.Nearest(from, &start);
  if (!ref) return std::nullopt;
  float t = 0;
  Vec3 normal{0};
  dtPolyRef path[64];
  int count = 0;
  m.query->raycast(ref, Ptr(start), Ptr(to), &m.filter, &t, Ptr(normal), path, &count, 64);
  NavRaycastHit hit;
  hit.hit = t <= 1.0f;
  Vec3 end = hit.hit ? start + (to - start) * t : to;
  // The ray runs on the ground plane; the stop point takes the height of the mesh under it.
  if (count > 0) {
    float h = end.y;
    if (dtStatusSucceed(m.query->getPolyHeight(path[count - 1], Ptr(end), &h))) end.y = h;
  }
  hit.position = end;
  hit.normal = hit.hit ? normal : Vec3(0);
  hit.distance = GroundDistance(start, end);
  return hit;
}

std::optional<NavHit> NavMesh::SamplePosition(Vec3 position, float maxDistance) const {
  const Impl& m = *_impl;
  if (!(maxDistance > 0)) return std::nullopt;
  const float ext[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  Vec3 nearest;
  m.query->findNearestPoly(Ptr(position), ext, &m.filter, &ref, Ptr(nearest));
  if (!ref) return std::nullopt;
  float d = glm::distance(position, nearest);
  if (d > maxDistance) return std::nullopt;  // the search box reaches further than the sphere
  return NavHit{nearest, d};
}

std::optional<Vec3> NavMesh::RandomPointInRadius(Vec3 center, float radius, Random& random) const {
  const Impl& m = *_impl;
  Vec3 start;
  dtPolyRef ref = m.Nearest(center, &start);
  if (!ref) return std::nullopt;
  if (!(radius > 0)) return start;
  RandomScope scope(random);
  // Detour picks a random polygon touching the circle, then a point inside it, which may lie
  // outside the circle: draw again a few times, then settle for the nearest point.
  for (int attempt = 0; attempt < 16; ++attempt) {
    dtPolyRef got = 0;
    Vec3 p;
    if (dtStatusFailed(
            m.query->findRandomPointAroundCircle(ref, Ptr(start), radius, &m.filter, QueryRandom, &got, Ptr(p))))
      break;
    if (GroundDistance(p, center) <= radius) return p;
  }
  return start;
}

std::optional<Vec3> NavMesh::RandomPoint(Random& random) const {
  const Impl& m = *_impl;
  RandomScope scope(random);
  dtPolyRef ref = 0;
  Vec3 p;
  if (dtStatusFailed(m.query->findRandomPoint(&m.filter, QueryRandom, &ref, Ptr(p)))) return std::nullopt;
  return p;
}

}  // namespace rf
