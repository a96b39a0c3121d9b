#pragma once
// Images on the CPU (RGBA, 8 bits a channel, first row at the bottom as GL reads them). PNG
// files load once per path; the renderer uploads each texture on first use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace rf {

class Texture {
 public:
  enum class Wrap { Repeat, Clamp };
  enum class Filter { Point, Bilinear, Trilinear };

  Texture();
  /// A `width` x `height` image filled with one colour.
  Texture(int width, int height, Color fill = {});

  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4, bottom row first
  Wrap wrap = Wrap::Repeat;
  Filter filter = Filter::Trilinear;

  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  /// Call after editing the pixels so the renderer uploads them again.
  void MarkChanged() { ++_version; }
  uint64_t id() const { return _id; }
  uint32_t version() const { return _version; }

 private:
  uint64_t _id;
  uint32_t _version = 1;
};

/// Loads a PNG (or any image stb_image reads) once per path; later calls share the same
/// texture. Null with `error` set when the file is missing or unreadable. Thread-safe.
std::shared_ptr<const Texture> LoadTexture(const std::string& path, std::string* error = nullptr);
/// Decodes an image file held in memory.
std::shared_ptr<Texture> DecodeTexture(const uint8_t* data, size_t size, std::string* error = nullptr);

}  // namespace rf
