/*
 * Builds the primitive shapes and keeps the derived data of a mesh (bounds, normals, version) in
 * step with its arrays. Most surfaces come from a function of (u, v) passed to AddGrid, which
 * appends vertices and then lets AddTriangle settle the winding; flat round caps come from
 * AddDisc. These helpers only append, so each shape builder computes the bounds as its last step.
 * Primitive builds a shape on its first request and hands the same object to later callers.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

namespace rf {
namespace {
// Atomic, so meshes built on several threads still get distinct ids. Counting starts at 1, so 0 is
// not handed out as an id.
std::atomic<uint64_t> g_nextMeshId{1};
constexpr float kPi = 3.14159265358979f;

// Appends the triangle a, b, c, flipped when its cross product points against `outward`.
void AddTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
  Vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
  // Swapping two corners reverses the cross product, so callers may pass the corners in either
  // order as long as `outward` is right. A zero-area triangle gives a dot product of 0 and is kept
  // as passed.
  if (glm::dot(n, outward) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

uint32_t AddVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  return uint32_t(m.positions.size() - 1);
}

// A grid of (cols + 1) x (rows + 1) vertices from `at(u, v)`; quads wound outward.
template <class At>
void AddGrid(Mesh& m, int cols, int rows, At at) {
  // Indices are offset by the vertices already present, so one mesh can take several grids (Box
  // adds six).
  uint32_t base = uint32_t(m.positions.size());
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      // Both ends are included: on a round shape the last column lies on the first but has u = 1
      // instead of 0, so the texture does not run backwards across the seam.
      float u = float(c) / cols, v = float(r) / rows;
      auto [p, n] = at(u, v);
      AddVertex(m, p, n, {u, v});
    }
  // Vertices lie row by row, cols + 1 to a row: with cols = 4, column 2 of row 1 is base + 7.
  auto idx = [&](int c, int r) { return base + uint32_t(r * (cols + 1) + c); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      uint32_t i0 = idx(c, r), i1 = idx(c + 1, r), i2 = idx(c + 1, r + 1), i3 = idx(c, r + 1);
      // Only the sign of a dot product is taken from this sum, so it need not be normalized.
      Vec3 out = m.normals[i0] + m.normals[i1] + m.normals[i2] + m.normals[i3];
      // Degenerate quads at the poles still need an outward hint.
      if (glm::dot(out, out) < 1e-8f) out = m.positions[i0];
      AddTriangle(m, i0, i1, i2, out);
      AddTriangle(m, i0, i2, i3, out);
    }
}

// A fan around a centre vertex. It has its own rim vertices rather than the side's, so the cap
// stays flat shaded with a hard edge. The rim holds segments + 1 vertices, the last on top of the
// first, so the index first + i + 1 needs no wrap-around.
void AddDisc(Mesh& m, float radius, float y, float ny, int segments) {
  uint32_t center = AddVertex(m, {0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
  uint32_t first = uint32_t(m.positions.size());
  for (int i = 0; i <= segments; ++i) {
    float a = 2 * kPi * i / segments;
    float x = std::sin(a), z = std::cos(a);
    AddVertex(m, {x * radius, y, z * radius}, {0, ny, 0}, {0.5f + 0.5f * x, 0.5f + 0.5f * z});
  }
  for (int i = 0; i < segments; ++i) AddTriangle(m, center, first + i, first + i + 1, {0, ny, 0});
}

// Unit vector around Y, starting at +Z: 0 gives (0, 0, 1), a quarter turn gives (1, 0, 0).
Vec3 Ring(float a) { return {std::sin(a), 0, std::cos(a)}; }
}  // namespace

// Points on a face count as inside.
bool Bounds::Contains(Vec3 p) const {
  Vec3 d = glm::abs(p - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

// A default box is the point at the origin, not an empty box, so growing it from there keeps the
// origin inside.
void Bounds::Encapsulate(Vec3 p) {
  Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
  center = (lo + hi) * 0.5f;
  extents = (hi - lo) * 0.5f;
}

Mesh::Mesh() : _id(g_nextMeshId++) {}
// The copy takes the data and bounds but a new id, and its version starts again at 1. Declaring
// this constructor also means Mesh has no implicit move, so returning one into make_shared copies
// the arrays.
Mesh::Mesh(const Mesh& o)
    : name(o.name), positions(o.positions), normals(o.normals), uvs(o.uvs), indices(o.indices),
      _id(g_nextMeshId++), _bounds(o._bounds) {}
// The id stays, because this is still the same object; the raised version is what tells readers
// that the contents are new.
Mesh& Mesh::operator=(const Mesh& o) {
  name = o.name;
  positions = o.positions;
  normals = o.normals;
  uvs = o.uvs;
  indices = o.indices;
  _bounds = o._bounds;
  ++_version;
  return *this;
}

// Leaves the version alone; use MarkChanged when the renderer has to notice an edit.
void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    _bounds = {};
    return;
  }
  Vec3 lo = positions[0], hi = positions[0];
  for (Vec3 p : positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  _bounds = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vec3(0));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // The length of the cross product is twice the triangle's area, so adding it unnormalized
    // gives large triangles more weight. Vertices that share a position but not an index are not
    // averaged together, which keeps hard edges hard.
    Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vec3& n : normals) n = math::Normalize(n);
}

// Normals are not touched: after moving vertices, call RecalculateNormals as well if the shading
// should follow.
void Mesh::MarkChanged() {
  RecalculateBounds();
  ++_version;
}

namespace mesh {

// Four vertices per face, 24 in all, so that each face has its own flat normal and uvs.
Mesh Box(Vec3 size) {
  Mesh m;
  m.name = "Cube";
  Vec3 h = size * 0.5f;
  // Each face: its normal and two in-plane axes.
  const std::array<std::array<Vec3, 3>, 6> faces = {{
      {Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0)},
      {Vec3(-1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0)},
      {Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1)},
      {Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, -1)},
      {Vec3(0, 0, 1), Vec3(-1, 0, 0), Vec3(0, 1, 0)},
      {Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(0, 1, 0)},
  }};
  for (const auto& f : faces) {
    Vec3 n = f[0], u = f[1], v = f[2];
    AddGrid(m, 1, 1, [&](float s, float t) {
      // Maps s and t from 0..1 to -1..1 along the face's axes. On the +X face of a unit cube, s =
      // 0 and t = 1 give (1, 1, -1) * 0.5 = (0.5, 0.5, -0.5).
      Vec3 p = (n + u * (s * 2 - 1) + v * (t * 2 - 1)) * h;
      return std::pair{p, n};
    });
  }
  m.RecalculateBounds();
  return m;
}

Mesh Sphere(float radius, int segments, int rings) {
  segments = std::max(3, segments);
  rings = std::max(2, rings);
  Mesh m;
  m.name = "Sphere";
  AddGrid(m, segments, rings, [&](float u, float v) {
    float theta = v * kPi;  // from the south pole up
    // At v = 0.5 theta is 90 degrees, so the ring has full radius and height 0: the equator. At
    // both ends the sine is about 0 and the ring shrinks to a pole.
    Vec3 n = Ring(u * 2 * kPi) * std::sin(theta) + Vec3(0, -std::cos(theta), 0);
    return std::pair{n * radius, n};
  });
  m.RecalculateBounds();
  return m;
}

Mesh Capsule(float radius, float height, int segments, int capRings) {
  segments = std::max(3, segments);
  capRings = std::max(1, capRings);
  // Distance from the middle to each cap's centre: 0.5 for the default size. When height is at
  // most 2 * radius it is 0 and the shape is a sphere.
  float half = std::max(0.0f, height * 0.5f - radius);
  Mesh m;
  m.name = "Capsule";
  // Bottom cap, body, top cap as one grid of rings: the body is the band between the two
  // hemispheres' equators.
  int rows = capRings * 2 + 1;
  AddGrid(m, segments, rows, [&](float u, float v) {
    // Recovers the row number that AddGrid divided by `rows`. Rounding matters, since truncating
    // could land one ring too low after the float division.
    int r = int(std::lround(v * rows));
    float theta;  // angle from the south pole of the sphere that is split in two
    float yOff;
    if (r <= capRings) {
      // With capRings = 8 there are 17 rows: ring 8 is the lower equator and ring 9 the upper one,
      // both at 90 degrees, and ring 17 is the north pole.
      theta = 0.5f * kPi * r / capRings;
      yOff = -half;
    } else {
      theta = 0.5f * kPi + 0.5f * kPi * (r - capRings - 1) / capRings;
      yOff = half;
    }
    Vec3 n = Ring(u * 2 * kPi) * std::sin(theta) + Vec3(0, -std::cos(theta), 0);
    return std::pair{n * radius + Vec3(0, yOff, 0), n};
  });
  m.RecalculateBounds();
  return m;
}

Mesh Cylinder(float radius, float height, int segments) {
  segments = std::max(3, segments);
  Mesh m;
  m.name = "Cylinder";
  float h = height * 0.5f;
  AddGrid(m, segments, 1, [&](float u, float v) {
    Vec3 n = Ring(u * 2 * kPi);
    return std::pair{n * radius + Vec3(0, v * height - h, 0), n};
  });
  AddDisc(m, radius, h, 1, segments);
  AddDisc(m, radius, -h, -1, segments);
  m.RecalculateBounds();
  return m;
}

Mesh Cone(float radius, float height, int segments) {
  segments = std::max(3, segments);
  Mesh m;
  m.name = "Cone";
  float h = height * 0.5f;
  // Radius 0.5 and height 1 give 0.5: the side climbs 1 while moving in 0.5, and (1, 0.5) is
  // perpendicular to (-0.5, 1). The height must not be 0.
  float slope = radius / height;  // the side normal leans up by this much
  AddGrid(m, segments, 1, [&](float u, float v) {
    Vec3 ring = Ring(u * 2 * kPi);
    Vec3 n = math::Normalize(ring + Vec3(0, slope, 0));
    // The tip is a ring of coincident points so each side keeps its own normal.
    return std::pair{ring * radius * (1 - v) + Vec3(0, v * height - h, 0), n};
  });
  AddDisc(m, radius, -h, -1, segments);
  m.RecalculateBounds();
  return m;
}

// size.y runs along Z. The default 10 cells make 121 vertices and 200 triangles.
Mesh Plane(Vec2 size, int cells) {
  cells = std::max(1, cells);
  Mesh m;
  m.name = "Plane";
  AddGrid(m, cells, cells, [&](float u, float v) {
    return std::pair{Vec3((u - 0.5f) * size.x, 0, (v - 0.5f) * size.y), Vec3(0, 1, 0)};
  });
  m.RecalculateBounds();
  return m;
}

// Only the sign of normalZ counts, and 0 is taken as +1.
Mesh Quad(Vec2 size, float normalZ) {
  Mesh m;
  m.name = "Quad";
  Vec3 n(0, 0, normalZ < 0 ? -1.0f : 1.0f);
  AddGrid(m, 1, 1, [&](float u, float v) {
    // Seen from the front, u runs to the viewer's right.
    float x = n.z < 0 ? (u - 0.5f) : (0.5f - u);
    return std::pair{Vec3(x * size.x, (v - 0.5f) * size.y, 0), n};
  });
  m.RecalculateBounds();
  return m;
}

}  // namespace mesh

std::shared_ptr<const Mesh> Primitive(PrimitiveType type) {
  static std::mutex lock;
  static std::shared_ptr<const Mesh> cache[7];
  // Held during the build too, so two threads asking for the same shape at once get one mesh.
  std::lock_guard guard(lock);
  // Indexed by the enum's value: a new PrimitiveType needs a larger cache as well as a case below.
  auto& slot = cache[int(type)];
  if (!slot) {
    switch (type) {
      case PrimitiveType::Cube: slot = std::make_shared<Mesh>(mesh::Box()); break;
      case PrimitiveType::Sphere: slot = std::make_shared<Mesh>(mesh::Sphere()); break;
      case PrimitiveType::Capsule: slot = std::make_shared<Mesh>(mesh::Capsule()); break;
      case PrimitiveType::Cylinder: slot = std::make_shared<Mesh>(mesh::Cylinder()); break;
      case PrimitiveType::Cone: slot = std::make_shared<Mesh>(mesh::Cone()); break;
      case PrimitiveType::Plane: slot = std::make_shared<Mesh>(mesh::Plane()); break;
      case PrimitiveType::Quad: slot = std::make_shared<Mesh>(mesh::Quad()); break;
    }
  }
  return slot;
}

}  // namespace rf
