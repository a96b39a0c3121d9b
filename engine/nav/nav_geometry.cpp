/*
 * Turns static colliders into one world-space triangle list for the navmesh bake. Two recursive
 * walks, one over the live objects of a World and one over a SceneDesc, apply the same filters for
 * activity, bodies and layers and meet in AddCollider. There a shape is tessellated in its own
 * space, and NavGeometry::Add transforms and appends it. The walks note an object's name before
 * its vertices go in, and CheckNavExtent relies on that order to trace a bad vertex back to its
 * object.
 */
#include "engine/nav/nav_geometry.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/scene/scene_desc.h"

namespace rf {
namespace {

// Round shapes only need to block and carry the agents roughly; a coarse tessellation keeps
// the bake quick.
constexpr int kRoundSegments = 12;
// Capsules get half of this, 4 rings.
constexpr int kRoundRings = 8;

std::vector<int> ToInts(const std::vector<uint32_t>& in) { return {in.begin(), in.end()}; }

// Samples are spread so that the first and last land on the terrain's edges: 3 samples over a size
// of 10 sit at 0, 5 and 10. The spacing divides by the sample count less one, hence the early
// return below 2 samples a side. The terrain starts at its local origin and is not centred on it.
void AddTerrain(NavGeometry& out, const TerrainCollider& t, const Mat4& toWorld) {
  const Heightfield* h = t.heightfield.get();
  if (!h || h->resolutionX < 2 || h->resolutionZ < 2) return;
  const int nx = h->resolutionX, nz = h->resolutionZ;
  std::vector<Vec3> verts;
  verts.reserve(size_t(nx) * size_t(nz));
  // Rows run along x with z outermost, so a sample's index is z * nx + x; the triangle loop
  // depends on this order.
  for (int z = 0; z < nz; ++z)
    for (int x = 0; x < nx; ++x)
      verts.push_back({t.size.x * float(x) / float(nx - 1), h->At(x, z) * t.heightScale, t.size.z * float(z) / float(nz - 1)});
  std::vector<int> idx;
  idx.reserve(size_t(nx - 1) * size_t(nz - 1) * 6);
  for (int z = 0; z + 1 < nz; ++z)
    for (int x = 0; x + 1 < nx; ++x) {
      // With nx = 3, the cell at x = 1, z = 0 has a = 1, b = 2, c = 4, d = 5 and yields triangles
      // (1, 4, 2) and (2, 4, 5).
      int a = z * nx + x, b = a + 1, c = a + nx, d = c + 1;
      idx.insert(idx.end(), {a, c, b, b, c, d});  // facing up
    }
  out.Add(verts, idx, toWorld);
}

void AddCollider(NavGeometry& out, const Collider& c, const Mat4& objectToWorld) {
  // The centre offset is applied before the object's matrix, so it turns and scales with the
  // object.
  const Mat4 m = objectToWorld * glm::translate(Mat4(1), c.center);
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    out.AddBox(box->size, m);
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    Mesh s = mesh::Sphere(sphere->radius, kRoundSegments, kRoundRings);
    out.Add(s.positions, ToInts(s.indices), m);
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    Mesh s = mesh::Capsule(capsule->radius, capsule->height, kRoundSegments, kRoundRings / 2);
    Mat4 axis(1);  // the primitive runs along y
    // Direction 0 lays the capsule along x and 2 along z; other values keep it upright. The sense
    // of the quarter turn is irrelevant because both ends are alike.
    if (capsule->direction == 0) axis = glm::mat4_cast(math::AngleAxis(90, math::kForward));
    if (capsule->direction == 2) axis = glm::mat4_cast(math::AngleAxis(90, math::kRight));
    // The axis turn comes first, about the capsule's own middle, and the centre offset follows.
    out.Add(s.positions, ToInts(s.indices), m * axis);
  } else if (auto* mc = dynamic_cast<const MeshCollider*>(&c)) {
    if (const TriangleMesh* tm = mc->mesh.get()) out.Add(tm->vertices, tm->indices, m);
  } else if (auto* terrain = dynamic_cast<const TerrainCollider*>(&c)) {
    AddTerrain(out, *terrain, m);
  }
}

// A true result also guarantees that the component is a Collider, which the callers' static_cast
// needs. Rigid bodies are not looked at here; the walks track those through underBody.
bool IsStaticSolid(const Component& c) {
  auto* col = dynamic_cast<const Collider*>(&c);
  if (!col || !col->enabled() || col->isTrigger) return false;
  return dynamic_cast<const CharacterController*>(&c) == nullptr;  // movers walk, they are not ground
}

// A disabled body does not count, so its object stays static.
bool HasEnabledBody(const std::vector<std::unique_ptr<Component>>& components) {
  for (auto& c : components)
    if (auto* rb = dynamic_cast<const Rigidbody*>(c.get()); rb && rb->enabled()) return true;
  return false;
}

// The range test must come before the shift, since shifting a 32-bit value by a negative amount or
// by 32 and more is undefined. Layer 3 passes mask 0x8 and fails mask 0x4.
bool OnLayer(int layer, uint32_t layers) { return layer >= 0 && layer < 32 && (layers >> layer) & 1u; }

void NameSource(NavGeometry& out, const std::string& name) {
  // An entry covers the vertices from its first one up to the next entry's. An object without
  // colliders leaves an empty range, which the lookup in CheckNavExtent steps over.
  if (out.sources.empty() || out.sources.back().object != name) out.sources.push_back({out.vertices.size(), name});
}

// An inactive object ends the walk for its whole subtree, and a body covers everything below it.
// The layer test concerns the object alone: children of a filtered object are still visited with
// their own layers.
void CollectObject(NavGeometry& out, const GameObject& o, bool underBody, uint32_t layers) {
  if (!o.activeInHierarchy()) return;
  underBody = underBody || HasEnabledBody(o.components());
  if (!underBody && OnLayer(o.layer(), layers)) {
    NameSource(out, o.name);
    for (auto& c : o.components())
      if (IsStaticSolid(*c)) AddCollider(out, static_cast<const Collider&>(*c), o.transform().localToWorld());
  }
  for (GameObject* child : o.children()) CollectObject(out, *child, underBody, layers);
}

void CollectDesc(NavGeometry& out, const ObjectDesc& o, const Mat4& parent, bool underBody, uint32_t layers) {
  if (!o.active) return;
  // Scale applies first, then rotation, then position, then the parent. Under a parent at x = 10
  // with scale 3, a child at x = 2 ends up at 16.
  const Mat4 m =
      parent * glm::translate(Mat4(1), o.position) * glm::mat4_cast(o.rotation) * glm::scale(Mat4(1), o.scale);
  underBody = underBody || HasEnabledBody(o.components);
  if (!underBody && OnLayer(o.layer, layers)) {
    NameSource(out, o.name);
    for (auto& c : o.components)
      if (IsStaticSolid(*c)) AddCollider(out, static_cast<const Collider&>(*c), m);
  }
  for (auto& child : o.children) CollectDesc(out, *child, m, underBody, layers);
}

}  // namespace

void NavGeometry::Add(const std::vector<Vec3>& localVertices, const std::vector<int>& localIndices,
                      const Mat4& toWorld) {
  // Taken before the vertices are appended: with 8 already stored, local index 2 becomes 10.
  const int base = int(vertices.size());
  // Scale (-1, 1, 1) has a negative determinant and turns triangles inside out, so two corners are
  // swapped back. Scale (-1, -1, 1) is just a half turn and needs no swap.
  const bool mirrored = glm::determinant(Mat3(toWorld)) < 0;
  for (Vec3 v : localVertices) vertices.push_back(Vec3(toWorld * Vec4(v, 1)));
  // The bound drops an incomplete triple at the end.
  for (size_t i = 0; i + 2 < localIndices.size(); i += 3) {
    int a = localIndices[i], b = localIndices[i + 1], c = localIndices[i + 2];
    if (mirrored) std::swap(b, c);
    indices.insert(indices.end(), {base + a, base + b, base + c});
  }
}

// Bits 0, 1 and 2 of a corner's number choose the + side on x, y and z, so corner 5 is (+, -, +).
void NavGeometry::AddBox(Vec3 size, const Mat4& toWorld) {
  std::vector<Vec3> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back(Vec3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f) * size);
  // Corners go round the face's rim, so the triangles (0, 1, 2) and (0, 2, 3) of a row fill it.
  // The direction round the rim varies between rows and is settled per triangle below.
  static constexpr std::array<std::array<int, 4>, 6> kFaces{
      {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}}};
  std::vector<int> idx;
  for (auto& f : kFaces) {
    for (auto [a, b, c] : {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
      // Wind each triangle so that it faces away from the box centre.
      Vec3 n = glm::cross(corners[b] - corners[a], corners[c] - corners[a]);
      // The corner sum points from the box centre toward the triangle. For a cube of size 2,
      // corners 0, 2, 6 give a normal of (4, 0, 0) and a sum of (-3, 1, -1); the dot product is
      // -12, so the order becomes 0, 6, 2.
      if (glm::dot(n, corners[a] + corners[b] + corners[c]) < 0) std::swap(b, c);
      idx.insert(idx.end(), {a, b, c});
    }
  }
  Add(corners, idx, toWorld);
}

bool CheckNavExtent(const NavGeometry& g, std::string& error) {
  std::vector<std::string> names;
  // `source` is one past the entry in force, 0 meaning none. `last` starts at a value `source`
  // cannot reach, so geometry without names is still reported once.
  size_t outside = 0, source = 0, last = SIZE_MAX;
  for (size_t i = 0; i < g.vertices.size(); ++i) {
    while (source < g.sources.size() && g.sources[source].firstVertex <= i) ++source;
    Vec3 v = g.vertices[i];
    bool inside = true;
    for (int k = 0; k < 3; ++k) inside = inside && std::isfinite(v[k]) && std::abs(v[k]) <= kMaxNavCoordinate;
    if (inside) continue;
    // Vertices are visited in order and `source` never goes back, so remembering the last reported
    // entry is enough.
    if (source == last) continue;  // one entry an object
    last = source;
    const std::string* name = source > 0 ? &g.sources[source - 1].object : nullptr;
    ++outside;
    // Names stop at five while `outside` keeps counting: 7 offenders list five and end in ", ...".
    if (names.size() < 5) {
      char at[96];
      std::snprintf(at, sizeof at, " at (%g, %g, %g)", double(v.x), double(v.y), double(v.z));
      names.push_back((name ? "'" + *name + "'" : std::string("geometry")) + at);
    }
  }
  if (!outside) return true;
  error = "navmesh: " + std::to_string(outside) + " object" + (outside == 1 ? "" : "s") + " outside the baked world (" +
          std::to_string(int(kMaxNavCoordinate)) + " m from the origin at most): ";
  for (size_t i = 0; i < names.size(); ++i) error += (i ? ", " : "") + names[i];
  if (outside > names.size()) error += ", ...";
  return false;
}

NavGeometry CollectNavGeometry(const World& world, uint32_t layers) {
  NavGeometry out;
  for (GameObject* root : world.roots()) CollectObject(out, *root, false, layers);
  return out;
}

NavGeometry CollectNavGeometry(const SceneDesc& scene, uint32_t layers) {
  NavGeometry out;
  for (auto& root : scene.roots) CollectDesc(out, *root, Mat4(1), false, layers);
  return out;
}

}  // namespace rf
