/*
 * Keeps a process-wide registry of textures by name and fills it on demand. GetTexture looks there
 * first, then tries the pictures made in code, then searches for a file and decodes it; whatever
 * succeeds is stored through RegisterTexture. The registry owns the textures and does not erase
 * entries, so a returned pointer stays valid even when its pixels are replaced.
 */
#include "engine/ui/ui_texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/core/log.h"

namespace rf::ui {
namespace {
// The transparent comparator lets find take a string_view without building a string.
std::map<std::string, std::unique_ptr<UiTexture>, std::less<>>& Registry() {
  static std::map<std::string, std::unique_ptr<UiTexture>, std::less<>> r;
  return r;
}

// A white disc (or ring) with a one-pixel soft edge, for knobs, dots and radar discs.
std::vector<uint8_t> Disc(int size, float innerFraction) {
  // Starts fully white and opaque; only the alpha byte is changed later, so soft edges stay white.
  std::vector<uint8_t> px(size_t(size) * size * 4, 255);
  float c = size * 0.5f, outer = c - 1, inner = outer * innerFraction;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
      // Alpha falls over one pixel around the radius. For size 128 the outer radius is 63:
      // distance 62.5 gives 1, 63 gives 0.5 and 63.5 gives 0.
      float a = std::clamp(outer - d + 0.5f, 0.0f, 1.0f);
      if (innerFraction > 0) a = std::min(a, std::clamp(d - inner + 0.5f, 0.0f, 1.0f));
      px[(size_t(y) * size + x) * 4 + 3] = uint8_t(std::lround(a * 255));
    }
  return px;
}

// A white rounded square (radius a quarter of the side) for sliced panels and buttons.
std::vector<uint8_t> Rounded(int size) {
  std::vector<uint8_t> px(size_t(size) * size * 4, 255);
  float radius = size * 0.25f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Finds the nearest point of the inner square, 16 to 48 for size 64. Pixels beside a
      // straight edge are 15.5 away and opaque; the corner pixel is about 21.9 away and clear.
      float cx = std::clamp(x + 0.5f, radius, size - radius), cy = std::clamp(y + 0.5f, radius, size - radius);
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      px[(size_t(y) * size + x) * 4 + 3] = uint8_t(std::lround(std::clamp(radius - d + 0.5f, 0.0f, 1.0f) * 255));
    }
  return px;
}

UiTexture* MakeBuiltin(std::string_view name) {
  if (name == "builtin:white") return RegisterTexture(std::string(name), 1, 1, {255, 255, 255, 255});
  if (name == "builtin:circle") return RegisterTexture(std::string(name), 128, 128, Disc(128, 0));
  if (name == "builtin:rounded") return RegisterTexture(std::string(name), 64, 64, Rounded(64));
  if (name == "builtin:ring") return RegisterTexture(std::string(name), 128, 128, Disc(128, 0.8f));
  return nullptr;
}
}  // namespace

std::string ResolveAssetPath(std::string_view path) {
  namespace fs = std::filesystem;
  // With an error code, exists returns false on a failure instead of throwing.
  std::error_code ec;
  std::string p(path);
  if (fs::exists(p, ec)) return p;
  if (fs::exists("assets/" + p, ec)) return "assets/" + p;
#ifdef RIMFIRE_SOURCE_DIR
  std::string src = std::string(RIMFIRE_SOURCE_DIR) + "/assets/" + p;
  if (fs::exists(src, ec)) return src;
#endif
  return "";
}

UiTexture* RegisterTexture(std::string name, int width, int height, std::vector<uint8_t> rgba) {
  auto t = std::make_unique<UiTexture>();
  t->width = width;
  t->height = height;
  t->channels = 4;
  t->pixels = std::move(rgba);
  // A name whose load failed earlier has a null slot and is filled like a new one.
  auto& slot = Registry()[std::move(name)];
  if (slot) {
    // Keep the object (meshes may point at it); take the new pixels.
    t->glId = slot->glId;
    // Carrying over uploadedVersion while raising version leaves the two different, which marks
    // the new pixels for upload.
    t->version = slot->version + 1;
    t->uploadedVersion = slot->uploadedVersion;
    *slot = std::move(*t);
  } else {
    slot = std::move(t);
  }
  return slot.get();
}

UiTexture* GetTexture(std::string_view path) {
  auto& reg = Registry();
  // A null entry also counts as found, so a failed path is not tried again.
  if (auto it = reg.find(path); it != reg.end()) return it->second.get();
  if (path.starts_with("builtin:")) {
    if (UiTexture* t = MakeBuiltin(path)) return t;
  }
  std::string file = ResolveAssetPath(path);
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes stb_image convert to RGBA whatever the file holds.
  unsigned char* data = file.empty() ? nullptr : stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!data) {
    log::Error("UI texture " + std::string(path) + " cannot be loaded");
    reg[std::string(path)] = nullptr;  // logged once
    return nullptr;
  }
  std::vector<uint8_t> px(size_t(w) * h * 4);
  // stb_image delivers the top row first. With three rows, target row 0 takes source row 2.
  for (int y = 0; y < h; ++y)  // bottom row first
    std::copy_n(data + size_t(h - 1 - y) * w * 4, size_t(w) * 4, px.data() + size_t(y) * w * 4);
  stbi_image_free(data);
  return RegisterTexture(std::string(path), w, h, std::move(px));
}

std::vector<UiTexture*> AllTextures() {
  std::vector<UiTexture*> out;
  for (auto& [name, t] : Registry())
    if (t) out.push_back(t.get());
  return out;
}

}  // namespace rf::ui
