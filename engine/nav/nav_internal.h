#pragma once
// Detour objects behind NavMesh (engine/nav only; Recast and Detour stay out of public headers).
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"

namespace rf {

struct NavMesh::Impl {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  Vec3 boundsMin{0}, boundsMax{0};
  int polygons = 0;
  /// Half size of the box searched around a point to find the polygon under it.
  float extents[3] = {2, 4, 2};
  ~Impl();

  /// The polygon nearest `p` within the search box, with the nearest point on it.
  dtPolyRef Nearest(Vec3 p, Vec3* onMesh = nullptr) const;
};

inline const float* Ptr(const Vec3& v) { return &v.x; }
inline float* Ptr(Vec3& v) { return &v.x; }
inline Vec3 ToVec3(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace rf
