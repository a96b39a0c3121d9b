#pragma once
// GPU copies of meshes and textures, made on first use and freed when the CPU side is gone
// (GL only; private to engine/render).
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace rf::gl {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  uint32_t version = 0;
  std::weak_ptr<const Mesh> source;
};

struct GpuTexture {
  GLuint id = 0;
  uint32_t version = 0;
  std::weak_ptr<const Texture> source;
};

/// Per-instance data of the lit and shadow programs (attributes 3..8).
struct Instance {
  float model[16];
  float color[4];
  float emission[4];  // rgb, a: receives shadows
};

class Cache {
 public:
  /// `instanceBuffer` is bound into every mesh's vertex array for the instance attributes.
  void Init(GLuint instanceBuffer) { _instanceBuffer = instanceBuffer; }
  /// The mesh's vertex array, uploaded (again) when new or changed.
  const GpuMesh& Mesh(const std::shared_ptr<const rf::Mesh>& mesh);
  /// The texture's GL name, uploaded when new or changed.
  GLuint Texture(const std::shared_ptr<const rf::Texture>& texture);
  /// Frees what belongs to meshes and textures no one holds any more.
  void Sweep();
  void Release();

 private:
  GLuint _instanceBuffer = 0;
  std::unordered_map<uint64_t, GpuMesh> _meshes;
  std::unordered_map<uint64_t, GpuTexture> _textures;
};

/// Points the instance attributes of the bound vertex array at `firstInstance` of the bound
/// instance buffer.
void PointInstances(size_t firstInstance);

}  // namespace rf::gl
