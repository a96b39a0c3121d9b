#include "engine/nav/nav_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/nav/nav_internal.h"

namespace rf {
namespace {

constexpr int kMaxPathPolys = 2048;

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

int NavMesh::polygonCount() const { return _impl->polygons; }
Vec3 NavMesh::boundsMin() const { return _impl->boundsMin; }
Vec3 NavMesh::boundsMax() const { return _impl->boundsMax; }

std::vector<Vec3> NavMesh::SurfaceTriangles() const {
  std::vector<Vec3> out;
  const dtNavMesh& nav = *_impl->mesh;
  for (int ti = 0; ti < nav.getMaxTiles(); ++ti) {
    const dtMeshTile* tile = nav.getTile(ti);
    if (!tile || !tile->header) continue;
    for (int pi = 0; pi < tile->header->polyCount; ++pi) {
      const dtPoly& poly = tile->polys[pi];
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      const dtPolyDetail& detail = tile->detailMeshes[pi];
      // Detail triangles index the polygon's own corners first, then the detail vertices.
      for (int t = 0; t < detail.triCount; ++t) {
        const unsigned char* tri = &tile->detailTris[(detail.triBase + unsigned(t)) * 4];
        for (int k = 0; k < 3; ++k)
          out.push_back(tri[k] < poly.vertCount
                            ? ToVec3(&tile->verts[poly.verts[tri[k]] * 3])
                            : ToVec3(&tile->detailVerts[(detail.vertBase + tri[k] - poly.vertCount) * 3]));
      }
    }
  }
  return out;
}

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
  if (GroundDistance(start, center) > radius) return std::nullopt;  // the mesh is beside, not under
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
