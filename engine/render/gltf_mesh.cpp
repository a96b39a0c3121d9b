/*
 * Reads a glTF file and flattens it into a single mesh. After parsing, the scene's nodes are
 * walked depth first, each matrix multiplied onto its parent's, and the triangles of each node's
 * mesh are appended to shared vertex and index lists. Mirroring X and swapping two corners of each
 * triangle belong together: one without the other turns surfaces inside out. A failure anywhere
 * travels up as false with `error` set, and the half-built mesh is dropped.
 */
#include "engine/render/gltf_mesh.h"

#include <tiny_gltf.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace rf {
namespace {

// Reads element `i` of a float accessor with `n` components.
bool ReadFloats(const tinygltf::Model& m, const tinygltf::Accessor& a, size_t i, int n, float* out) {
  // Other component types, such as normalised integers, are refused; the caller decides whether
  // that is fatal.
  if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.bufferView < 0) return false;
  const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
  const tinygltf::Buffer& b = m.buffers[size_t(v.buffer)];
  // A stride of 0 means tightly packed: three floats take 12 bytes, so element 2 starts 24 bytes
  // in.
  size_t stride = v.byteStride ? v.byteStride : sizeof(float) * size_t(n);
  size_t at = v.byteOffset + a.byteOffset + i * stride;
  if (at + sizeof(float) * size_t(n) > b.data.size()) return false;
  std::memcpy(out, &b.data[at], sizeof(float) * size_t(n));
  return true;
}

// Widens 8, 16 or 32 bit indices to 32 bits; false for other types or a read past the buffer.
bool ReadIndex(const tinygltf::Model& m, const tinygltf::Accessor& a, size_t i, uint32_t& out) {
  if (a.bufferView < 0) return false;
  const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
  const tinygltf::Buffer& b = m.buffers[size_t(v.buffer)];
  size_t size = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                             : 0;
  if (!size) return false;
  size_t at = v.byteOffset + a.byteOffset + i * (v.byteStride ? v.byteStride : size);
  if (at + size > b.data.size()) return false;
  const unsigned char* p = &b.data[at];
  // Put together byte by byte in glTF's little-endian order, so neither alignment nor the host's
  // byte order matters: 0x34, 0x12 gives 0x1234.
  out = size == 1 ? p[0] : size == 2 ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
  return true;
}

// A full matrix wins over separate parts; a missing part counts as identity.
Mat4 NodeMatrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    Mat4 m;
    // Both sides store columns first, so the values copy straight across.
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = float(n.matrix[size_t(i)]);
    return m;
  }
  Mat4 m(1);
  // Multiplied in the order translation, rotation, scale, so a point is scaled first and moved
  // last.
  if (n.translation.size() == 3) m = glm::translate(m, Vec3(n.translation[0], n.translation[1], n.translation[2]));
  // glTF stores x, y, z, w, while the constructor takes w first.
  if (n.rotation.size() == 4)
    m *= glm::mat4_cast(Quat(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2])));
  if (n.scale.size() == 3) m = glm::scale(m, Vec3(n.scale[0], n.scale[1], n.scale[2]));
  return m;
}

bool AddPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p, const Mat4& world, Mesh& out,
                  std::string& error) {
  if (p.mode != TINYGLTF_MODE_TRIANGLES) return true;  // points and lines carry no surface
  auto pos = p.attributes.find("POSITION");
  if (pos == p.attributes.end()) return true;
  const tinygltf::Accessor& pa = m.accessors[size_t(pos->second)];
  auto nrm = p.attributes.find("NORMAL");
  auto uv = p.attributes.find("TEXCOORD_0");
  // The inverse transpose keeps normals perpendicular to surfaces under uneven scale.
  Mat3 normalMatrix = glm::transpose(glm::inverse(Mat3(world)));
  // Indices in the file count from this primitive's first vertex: with 100 vertices already
  // merged, index 2 becomes 102.
  uint32_t base = uint32_t(out.positions.size());
  const Vec3 mirror(-1, 1, 1);
  for (size_t i = 0; i < pa.count; ++i) {
    Vec3 v;
    if (!ReadFloats(m, pa, i, 3, &v.x)) {
      error = "positions are not readable floats";
      return false;
    }
    out.positions.push_back(Vec3(world * Vec4(v, 1)) * mirror);
    // Stays straight up when normals are missing or unreadable, which is not an error, unlike with
    // positions.
    Vec3 n(0, 1, 0);
    if (nrm != p.attributes.end()) ReadFloats(m, m.accessors[size_t(nrm->second)], i, 3, &n.x);
    out.normals.push_back(math::Normalize(normalMatrix * n) * mirror);
    Vec2 t(0);
    if (uv != p.attributes.end()) ReadFloats(m, m.accessors[size_t(uv->second)], i, 2, &t.x);
    out.uvs.push_back({t.x, 1 - t.y});  // glTF's v runs down the image
  }
  std::vector<uint32_t> idx;
  if (p.indices >= 0) {
    const tinygltf::Accessor& ia = m.accessors[size_t(p.indices)];
    idx.resize(ia.count);
    // Checked against this primitive's own vertex count before `base` is added, so a bad index
    // cannot reach another primitive's vertices.
    for (size_t i = 0; i < ia.count; ++i)
      if (!ReadIndex(m, ia, i, idx[i]) || idx[i] >= pa.count) {
        error = "indices are unreadable or out of range";
        return false;
      }
  } else {
    for (uint32_t i = 0; i < pa.count; ++i) idx.push_back(i);
  }
  // The mirror turns every triangle inside out: swap two corners to face outward again.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) out.indices.insert(out.indices.end(), {base + idx[i], base + idx[i + 2], base + idx[i + 1]});
  return true;
}

bool AddNode(const tinygltf::Model& m, int index, const Mat4& parent, Mesh& out, std::string& error, int depth) {
  // Bad indices are skipped without an error, and the depth limit ends the recursion when nodes
  // form a loop.
  if (index < 0 || size_t(index) >= m.nodes.size() || depth > 64) return true;
  const tinygltf::Node& n = m.nodes[size_t(index)];
  Mat4 world = parent * NodeMatrix(n);
  if (n.mesh >= 0 && size_t(n.mesh) < m.meshes.size())
    for (const auto& p : m.meshes[size_t(n.mesh)].primitives)
      if (!AddPrimitive(m, p, world, out, error)) return false;
  for (int c : n.children)
    if (!AddNode(m, c, world, out, error, depth + 1)) return false;
  return true;
}

}  // namespace

std::optional<Mesh> LoadGltfMesh(const std::string& path, std::string& error) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string warn;
  // The match is case-sensitive: any other ending goes to the text loader.
  bool binary = path.size() > 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
  bool ok = binary ? loader.LoadBinaryFromFile(&model, &error, &warn, path)
                   : loader.LoadASCIIFromFile(&model, &error, &warn, path);
  if (!ok) {
    if (error.empty()) error = "not a readable glTF file";
    return std::nullopt;
  }
  Mesh mesh;
  mesh.name = path;
  int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
  if (size_t(sceneIndex) < model.scenes.size()) {
    for (int root : model.scenes[size_t(sceneIndex)].nodes)
      if (!AddNode(model, root, Mat4(1), mesh, error, 0)) return std::nullopt;
  } else {
    // Without a usable scene, each mesh is taken once, untransformed.
    for (const auto& m : model.meshes)
      for (const auto& p : m.primitives)
        if (!AddPrimitive(model, p, Mat4(1), mesh, error)) return std::nullopt;
  }
  // Also catches files that hold only points or lines.
  if (mesh.indices.empty()) {
    error = "no triangles in the file";
    return std::nullopt;
  }
  mesh.RecalculateBounds();
  return mesh;
}

}  // namespace rf
