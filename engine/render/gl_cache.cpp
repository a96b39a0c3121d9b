/*
 * Keeps GL copies of meshes and textures, keyed by asset id: made on first use, refilled when the
 * asset's version changes and otherwise returned as they are. Entries do not keep their asset
 * alive; Sweep deletes the GL objects of assets that are gone, and Release deletes those of every
 * entry. Each mesh's vertex array also reads per-instance data from one shared buffer, which
 * PointInstances can aim at a different starting instance. All of it needs the GL context current.
 */
#include "engine/render/gl_cache.h"

#include <cstddef>
#include <vector>

namespace rf::gl {

// The pointers are recorded in the bound vertex array and refer to the buffer bound to
// GL_ARRAY_BUFFER, so both must be bound before the call. Starting at `first` lets one buffer hold
// several batches: 10 skips ten whole instances.
void PointInstances(size_t first) {
  const size_t stride = sizeof(Instance);
  const char* base = reinterpret_cast<const char*>(first * stride);
  // An attribute holds at most four floats, so the first 64 bytes of an instance take four slots,
  // at offsets 0, 16, 32 and 48.
  for (int i = 0; i < 4; ++i)
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), base + sizeof(float) * 4 * i);
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), base + offsetof(Instance, color));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), base + offsetof(Instance, emission));
}

const GpuMesh& Cache::Mesh(const std::shared_ptr<const rf::Mesh>& mesh) {
  // An unknown id gets a new entry here, and a zero vao marks it as having no GL objects yet. A
  // changed mesh keeps its objects and only has their contents replaced.
  GpuMesh& g = _meshes[mesh->id()];
  if (g.vao && g.version == mesh->version()) return g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  g.source = mesh;
  g.version = mesh->version();
  // Interleaved position, normal, uv.
  size_t n = mesh->positions.size();
  std::vector<float> v(n * 8, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    float* o = &v[i * 8];
    Vec3 p = mesh->positions[i];
    // Normals and uvs may be shorter than the positions: missing normals point up and missing uvs
    // are zero.
    Vec3 nn = i < mesh->normals.size() ? mesh->normals[i] : Vec3(0, 1, 0);
    Vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vec2(0);
    o[0] = p.x, o[1] = p.y, o[2] = p.z, o[3] = nn.x, o[4] = nn.y, o[5] = nn.z, o[6] = uv.x, o[7] = uv.y;
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
  // The vertex array remembers this binding, so it must be made while that array is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  g.indexCount = GLsizei(mesh->indices.size());
  // The instance buffer has to replace the vertex buffer here, because PointInstances records
  // whichever one is bound.
  glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
  for (int a = 3; a <= 8; ++a) {
    glEnableVertexAttribArray(a);
    // A divisor of 1 advances the attribute once per instance instead of once per vertex.
    glVertexAttribDivisor(a, 1);
  }
  PointInstances(0);
  glBindVertexArray(0);
  return g;
}

GLuint Cache::Texture(const std::shared_ptr<const rf::Texture>& tex) {
  GpuTexture& g = _textures[tex->id()];
  // This path binds nothing, so the caller must bind the returned texture itself.
  if (g.id && g.version == tex->version()) return g.id;
  if (!g.id) glGenTextures(1, &g.id);
  g.source = tex;
  g.version = tex->version();
  glBindTexture(GL_TEXTURE_2D, g.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL reads four bytes per texel without knowing the array's length, so a 64 by 64 image needs at
  // least 16384 bytes. The cast makes the product size_t, avoiding int overflow.
  if (tex->width > 0 && tex->height > 0 && tex->pixels.size() >= size_t(tex->width) * tex->height * 4)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 tex->pixels.data());
  bool mips = tex->filter == rf::Texture::Filter::Trilinear;
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  GLint mag = tex->filter == rf::Texture::Filter::Point ? GL_NEAREST : GL_LINEAR;
  GLint min = mips ? GL_LINEAR_MIPMAP_LINEAR : mag;
  // GL's default minifying filter expects mipmaps, so a texture without them needs this set to be
  // complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  GLint wrap = tex->wrap == rf::Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return g.id;
}

void Cache::Sweep() {
  for (auto it = _meshes.begin(); it != _meshes.end();) {
    if (it->second.source.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      // Erasing invalidates the iterator, so the loop continues from the one returned.
      it = _meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _textures.begin(); it != _textures.end();) {
    if (it->second.source.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = _textures.erase(it);
    } else {
      ++it;
    }
  }
}

void Cache::Release() {
  for (auto& [id, g] : _meshes) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
  for (auto& [id, g] : _textures) glDeleteTextures(1, &g.id);
  // Clearing the maps keeps deleted names from being returned; a later request starts from an
  // empty entry.
  _meshes.clear();
  _textures.clear();
}

}  // namespace rf::gl
