// The navmesh bake: the level is cut into square tiles, each voxelised and traced by Recast on
// its own (in parallel on the machine's cores), then the tiles are joined into one Detour mesh.
// Tiles are added in a fixed order, so the result does not depend on the thread count.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/core/world.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/nav_mesh.h"

namespace rf {
namespace {

// Node limit for one path search. Detour ends a search that runs out of nodes with a partial
// result, which an agent's SearchPath then reports as a partial path.
constexpr int kMaxQueryNodes = 4096;
constexpr int kMaxVertsPerPoly = 6;
constexpr int kMaxThreads = 8;

// Recast's intermediate products of one tile, freed on every way out.
struct TileScratch {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  // TracePolygons can return after any stage, so some of these pointers may still be null here;
  // the Recast free functions accept that.
  ~TileScratch() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(contours);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

// A null `data` with an empty `error` is a normal outcome: the tile has no ground to walk on. Only
// a filled `error` makes the whole bake fail.
struct TileResult {
  unsigned char* data = nullptr;  // Detour tile data (owned until added to the mesh)
  int size = 0;
  int polygons = 0;
  std::string error;
};

// What all tile workers share and only read. It refers to the caller's geometry and settings, so
// both must outlive the job. The four triangle vectors run parallel to the geometry's triangles,
// one x/z bounding box each.
struct BakeJob {
  const NavGeometry& geometry;
  const NavMeshSettings& settings;
  rcConfig base{};  // shared settings and the whole level's bounds
  int tileSize = 0, border = 0, tilesX = 0, tilesZ = 0;
  std::vector<float> triMinX, triMaxX, triMinZ, triMaxZ;
};

rcConfig BaseConfig(const NavMeshSettings& s, const NavGeometry& g) {
  rcConfig cfg{};
  cfg.cs = std::max(0.01f, s.cellSize);
  cfg.ch = std::max(0.01f, s.cellHeight);
  cfg.walkableSlopeAngle = std::clamp(s.agentMaxSlope, 0.0f, 89.0f);
  // Rounding goes against the agent so that voxels never promise more room than it has: height and
  // radius round up, climb rounds down. With 0.3 m cell height, a 2 m agent needs 7 voxels (6.67)
  // and a 0.4 m climb allows 1 (1.33).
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
  // Reads the first vertex, so the geometry must not be empty; Bake checks that before it makes
  // the job.
  rcCalcBounds(Ptr(g.vertices[0]), int(g.vertices.size()), cfg.bmin, cfg.bmax);
  // Head room over the highest surface: Recast's detail pass reads above the top spans.
  cfg.bmax[1] += s.agentHeight + 2 * cfg.ch;
  // `width` and `height` are both horizontal here, counting cells along x and z; MakeJob derives
  // the tile counts from them.
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  return cfg;
}

bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// Voxelises the triangles over one tile (with a border, so that tiles meet cleanly) and
// traces its walkable polygons.
bool TracePolygons(const BakeJob& job, const rcConfig& cfg, TileScratch& t, std::string& error) {
  // Keeps triangles whose x/z box touches the padded tile. The test is inclusive and works on
  // boxes, so it may keep a triangle that misses the tile but cannot drop one that crosses it.
  const NavGeometry& g = job.geometry;
  std::vector<int> tris;
  for (size_t i = 0; i < g.triangleCount(); ++i)
    if (job.triMaxX[i] >= cfg.bmin[0] && job.triMinX[i] <= cfg.bmax[0] && job.triMaxZ[i] >= cfg.bmin[2] &&
        job.triMinZ[i] <= cfg.bmax[2])
      tris.insert(tris.end(), {g.indices[i * 3], g.indices[i * 3 + 1], g.indices[i * 3 + 2]});
  // Success with `pmesh` still null; BuildTile takes that as an empty tile.
  if (tris.empty()) return true;
  rcContext ctx(false);
  // The kept triangles still index the whole level's vertex array, hence the full vertex count.
  const int nverts = int(g.vertices.size()), ntris = int(tris.size() / 3);
  t.solid = rcAllocHeightfield();
  if (!t.solid || !rcCreateHeightfield(&ctx, *t.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return Fail(error, "navmesh: out of memory for the voxels");
  // Zero is Recast's unwalkable area. The marking call writes only to triangles within the slope
  // limit, so the rest depend on this initial value.
  std::vector<unsigned char> areas(size_t(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, Ptr(g.vertices[0]), nverts, tris.data(), ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, Ptr(g.vertices[0]), nverts, tris.data(), areas.data(), ntris, *t.solid,
                            cfg.walkableClimb))
    return Fail(error, "navmesh: rasterising failed");
  // This filter must run before the ledge filter: it can make spans walkable again and would undo
  // the ledge filter's work.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *t.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *t.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *t.solid);

  t.chf = rcAllocCompactHeightfield();
  if (!t.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *t.solid, *t.chf))
    return Fail(error, "navmesh: compacting the voxels failed");
  // Shrinks the walkable area by the agent's radius, so that later queries can treat the agent as
  // a point. It has to happen before regions are built, because they are formed from what is left.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *t.chf)) return Fail(error, "navmesh: erosion failed");
  // The regions grow from the distance field, so it comes first. Cells within `borderSize` of the
  // edge get no polygons of their own.
  if (!rcBuildDistanceField(&ctx, *t.chf) ||
      !rcBuildRegions(&ctx, *t.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
    return Fail(error, "navmesh: region building failed");
  t.contours = rcAllocContourSet();
  if (!t.contours || !rcBuildContours(&ctx, *t.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *t.contours))
    return Fail(error, "navmesh: contour tracing failed");
  t.pmesh = rcAllocPolyMesh();
  if (!t.pmesh || !rcBuildPolyMesh(&ctx, *t.contours, cfg.maxVertsPerPoly, *t.pmesh))
    return Fail(error, "navmesh: polygon building failed");
  // Leaves `dmesh` null, so callers must check the polygon count before touching the detail mesh.
  if (t.pmesh->npolys == 0) return true;
  t.dmesh = rcAllocPolyMeshDetail();
  if (!t.dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *t.pmesh, *t.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *t.dmesh))
    return Fail(error, "navmesh: detail mesh building failed");
  return true;
}

TileResult BuildTile(const BakeJob& job, int tx, int tz) {
  TileResult out;
  rcConfig cfg = job.base;
  // The box grows by the border on each side, matching the added cells. With 0.25 m cells, 64-cell
  // tiles and a border of 5, tile 1 of a level starting at 0 runs from 14.75 to 33.25 m: 18.5 m,
  // or 74 cells.
  const float tileMetres = float(job.tileSize) * cfg.cs, pad = float(job.border) * cfg.cs;
  cfg.borderSize = job.border;
  cfg.width = cfg.height = job.tileSize + 2 * job.border;
  cfg.bmin[0] = job.base.bmin[0] + float(tx) * tileMetres - pad;
  cfg.bmin[2] = job.base.bmin[2] + float(tz) * tileMetres - pad;
  cfg.bmax[0] = job.base.bmin[0] + float(tx + 1) * tileMetres + pad;
  cfg.bmax[2] = job.base.bmin[2] + float(tz + 1) * tileMetres + pad;
  TileScratch t;
  if (!TracePolygons(job, cfg, t, out.error) || !t.pmesh || t.pmesh->npolys == 0) return out;

  rcPolyMesh& pm = *t.pmesh;
  // Bit 1 marks walkable polygons and is what the query filter set up in Bake asks for; a polygon
  // with flags 0 is invisible to every query using that filter.
  for (int i = 0; i < pm.npolys; ++i) pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? 1 : 0;
  // Recast puts the surface one voxel above the ground it stands on; lower it back so that
  // agents' feet touch the ground.
  for (int i = 0; i < t.dmesh->nverts; ++i) t.dmesh->verts[i * 3 + 1] -= cfg.ch;
  dtNavMeshCreateParams p{};
  p.verts = pm.verts;
  p.vertCount = pm.nverts;
  p.polys = pm.polys;
  p.polyAreas = pm.areas;
  p.polyFlags = pm.flags;
  p.polyCount = pm.npolys;
  p.nvp = pm.nvp;
  p.detailMeshes = t.dmesh->meshes;
  p.detailVerts = t.dmesh->verts;
  p.detailVertsCount = t.dmesh->nverts;
  p.detailTris = t.dmesh->tris;
  p.detailTriCount = t.dmesh->ntris;
  p.walkableHeight = job.settings.agentHeight;
  p.walkableRadius = job.settings.agentRadius;
  p.walkableClimb = job.settings.agentMaxClimb;
  p.tileX = tx;
  p.tileY = tz;
  // Recast has already taken the border off these bounds, so neighbouring tiles meet exactly on
  // the tile grid.
  rcVcopy(p.bmin, pm.bmin);
  rcVcopy(p.bmax, pm.bmax);
  // Polygon vertices are stored as cell offsets from `bmin`, so lowering the box lowers them by
  // the same voxel as the detail vertices above. The two shifts must stay equal.
  p.bmin[1] -= cfg.ch;
  p.bmax[1] -= cfg.ch;
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  // Detour packs copies of the arrays into one new block, so the scratch data can be freed on
  // return.
  if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
    out.error = "navmesh: packing a tile failed (too many vertices: lower tileSize)";
    return out;
  }
  out.polygons = pm.npolys;
  return out;
}

BakeJob MakeJob(const NavGeometry& g, const NavMeshSettings& s) {
  BakeJob job{g, s};
  job.base = BaseConfig(s, g);
  job.tileSize = std::clamp(s.tileSize, 16, 1024);
  // Erosion also eats inward from the cut edge of a tile. A border wider than the radius keeps
  // that false edge inside the part that is thrown away.
  job.border = job.base.walkableRadius + 3;
  // Rounds up so that a partly filled last tile is still built: 300 cells in tiles of 128 give
  // (300 + 127) / 128 = 3.
  job.tilesX = (job.base.width + job.tileSize - 1) / job.tileSize;
  job.tilesZ = (job.base.height + job.tileSize - 1) / job.tileSize;
  const size_t n = g.triangleCount();
  job.triMinX.resize(n), job.triMaxX.resize(n), job.triMinZ.resize(n), job.triMaxZ.resize(n);
  for (size_t i = 0; i < n; ++i) {
    Vec3 a = g.vertices[size_t(g.indices[i * 3])], b = g.vertices[size_t(g.indices[i * 3 + 1])],
         c = g.vertices[size_t(g.indices[i * 3 + 2])];
    job.triMinX[i] = std::min({a.x, b.x, c.x});
    job.triMaxX[i] = std::max({a.x, b.x, c.x});
    job.triMinZ[i] = std::min({a.z, b.z, c.z});
    job.triMaxZ[i] = std::max({a.z, b.z, c.z});
  }
  return job;
}

// Builds every tile, spreading them over up to `threads` workers.
std::vector<TileResult> BuildTiles(const BakeJob& job, int threads, const std::function<void(float)>& progress) {
  const int count = job.tilesX * job.tilesZ;
  std::vector<TileResult> tiles{size_t(count)};
  std::atomic<int> next{0}, done{0};
  auto work = [&] {
    // The atomic counter hands each index to one worker, so every result slot has a single writer
    // and needs no lock. Indices run along x first: with 3 tiles across, index 7 is tile (1, 2).
    for (int i = next++; i < count; i = next++) {
      tiles[size_t(i)] = BuildTile(job, i % job.tilesX, i / job.tilesX);
      // Called from whichever worker finished the tile, so the callback must cope with concurrent
      // calls and with fractions arriving out of order.
      if (progress) progress(float(++done) / float(count));
    }
  };
  // Leave a core to the main thread: background loads bake while the loading screen runs.
  if (threads <= 0) threads = int(std::thread::hardware_concurrency()) - 1;
  // An unknown core count reads as 0 and arrives here as -1, which becomes one thread.
  threads = std::clamp(std::min(threads, count), 1, kMaxThreads);
  if constexpr (!kHaveThreads) threads = 1;
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread is a worker too: 7 threads mean 6 in the pool.
  for (int i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  // The workers hold references to this function's locals, so they must finish before it returns.
  for (auto& t : pool) t.join();
  return tiles;
}

unsigned NextPow2(unsigned v) {
  unsigned p = 1;
  while (p < v) p <<= 1;
  return p;
}

}  // namespace

std::shared_ptr<NavMesh> NavMesh::Bake(World& world, const NavMeshSettings& settings) {
  std::string error;
  // The world is read only here, before any worker starts; the tiles are built from the collected
  // geometry alone.
  auto mesh = Bake(CollectNavGeometry(world, settings.layers), settings, &error);
  if (!mesh) log::Error(error);
  return mesh;
}

std::shared_ptr<NavMesh> NavMesh::Bake(const NavGeometry& geometry, const NavMeshSettings& settings,
                                       std::string* error, const std::function<void(float)>& progress) {
  std::string message;
  auto fail = [&](std::string m) -> std::shared_ptr<NavMesh> {
    if (error) *error = std::move(m);
    return nullptr;
  };
  if (geometry.empty()) return fail("navmesh: no static colliders to bake");
  if (!CheckNavExtent(geometry, message)) return fail(message);
  BakeJob job = MakeJob(geometry, settings);
  std::vector<TileResult> tiles = BuildTiles(job, settings.threads, progress);

  auto impl = std::make_unique<Impl>();
  // Detour's 32-bit polygon ids share their bits between the tile and the polygon index.
  const unsigned tileBits = std::min(14u, unsigned(std::log2(NextPow2(unsigned(tiles.size())))));
  dtNavMeshParams params{};
  rcVcopy(params.orig, job.base.bmin);
  params.tileWidth = params.tileHeight = float(job.tileSize) * job.base.cs;
  params.maxTiles = int(1u << tileBits);
  params.maxPolys = int(1u << (22 - tileBits));
  impl->mesh = dtAllocNavMesh();
  if (!impl->mesh || dtStatusFailed(impl->mesh->init(&params))) {
    // No mesh has taken the tile data yet, so it is freed here.
    for (auto& t : tiles) dtFree(t.data);
    return fail("navmesh: Detour refused the tile layout");
  }
  bool first = true;
  for (auto& t : tiles) {
    // Keeps the first error but carries on, so that each remaining tile's data is either handed to
    // the mesh or freed. The failure is returned after the loop.
    if (!t.error.empty() && message.empty()) message = t.error;
    if (!t.data) continue;
    // On success the mesh owns the data and frees it with the tile; on failure ownership stays
    // here, and the tile counts toward neither bounds nor polygons.
    if (dtStatusFailed(impl->mesh->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(t.data);
      continue;
    }
    const dtMeshHeader* h = reinterpret_cast<const dtMeshHeader*>(t.data);
    Vec3 lo = ToVec3(h->bmin), hi = ToVec3(h->bmax);
    impl->boundsMin = first ? lo : glm::min(impl->boundsMin, lo);
    impl->boundsMax = first ? hi : glm::max(impl->boundsMax, hi);
    impl->polygons += t.polygons;
    first = false;
  }
  if (!message.empty()) return fail(message);
  if (impl->polygons == 0) return fail("navmesh: nothing is walkable");
  impl->query = dtAllocNavMeshQuery();
  if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, kMaxQueryNodes)))
    return fail("navmesh: out of memory for queries");
  impl->filter.setIncludeFlags(1);
  impl->filter.setExcludeFlags(0);
  impl->extents[0] = impl->extents[2] = std::max(2.0f, settings.agentRadius * 4);
  impl->extents[1] = std::max(4.0f, settings.agentHeight * 2);
  return std::shared_ptr<NavMesh>(new NavMesh(std::move(impl), settings));
}

}  // namespace rf
