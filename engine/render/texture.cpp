/*
 * Holds RGBA images in memory and fills them from image files. LoadTexture reads a file's bytes,
 * passes them to DecodeTexture and remembers the result by path, while DecodeTexture can also be
 * used alone and caches nothing. Both constructors draw a fresh id from one atomic counter, so
 * textures can be created on several threads at once.
 */
#include "engine/render/texture.h"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <unordered_map>

namespace rf {
namespace {
std::atomic<uint64_t> g_nextTextureId{1};
// Clamps, then rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, which GetPixel returns as about
// 0.502.
uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Texture::Texture() : _id(g_nextTextureId++) {}

Texture::Texture(int w, int h, Color fill) : width(w), height(h), _id(g_nextTextureId++) {
  // Negative sizes count as 0 here, giving an empty buffer.
  pixels.resize(size_t(std::max(0, w)) * std::max(0, h) * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = ToByte(fill.r);
    pixels[i + 1] = ToByte(fill.g);
    pixels[i + 2] = ToByte(fill.b);
    pixels[i + 3] = ToByte(fill.a);
  }
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

std::shared_ptr<Texture> DecodeTexture(const uint8_t* data, size_t size, std::string* error) {
  int w = 0, h = 0, channels = 0;
  // GL's first row is the bottom one.
  stbi_set_flip_vertically_on_load_thread(1);
  // The final 4 makes stb_image deliver RGBA whatever the file holds; its own channel count goes
  // to `channels`.
  uint8_t* px = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
  // The flag outlives the call: leave it off for the other image loaders (UI textures flip
  // their rows themselves).
  stbi_set_flip_vertically_on_load_thread(0);
  if (!px) {
    if (error) *error = std::string("not a readable image (") + stbi_failure_reason() + ")";
    return nullptr;
  }
  auto tex = std::make_shared<Texture>();
  tex->width = w;
  tex->height = h;
  tex->pixels.assign(px, px + size_t(w) * h * 4);
  stbi_image_free(px);
  return tex;
}

std::shared_ptr<const Texture> LoadTexture(const std::string& path, std::string* error) {
  static std::mutex lock;
  // Weak pointers let a texture die with its last user; the next load of that path then reads the
  // file again.
  static std::unordered_map<std::string, std::weak_ptr<const Texture>> cache;
  // Held through reading and decoding, so two threads asking for one path cannot both decode it.
  std::lock_guard guard(lock);
  if (auto it = cache.find(path); it != cache.end())
    if (auto live = it->second.lock()) return live;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  auto tex = DecodeTexture(bytes.data(), bytes.size(), &why);
  if (!tex) {
    if (error) *error = path + ": " + why;
    return nullptr;
  }
  tex->name = path;
  cache[path] = tex;
  return tex;
}

}  // namespace rf
