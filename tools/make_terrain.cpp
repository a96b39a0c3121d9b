// make_terrain: shapes the outskirts terrain and paints its layers: a 16-bit greyscale height
// map (PNG, 0..1 of the terrain's height scale, first image row at the far edge, +z) and an
// RGBA splat map (grass, dirt, rock, ploughed field). The level's layout lives here: the dirt
// road from the town edge in the south, the flattened farm yard, the fields west and east of
// it and the ring of rocky hills that closes the map.
//   make_terrain [folder]   (default: assets/terrain)
// Fixed seeds: the output is identical on every run.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// libstb exports its PNG writer's deflate, but the header declares it only in its
// implementation part.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

namespace {

// The terrain of assets/scenes/outskirts.json: 160 m square, its corner at (-80, -80).
constexpr float kSize = 160, kOrigin = -80, kHeightScale = 14;
constexpr int kHeightSamples = 129, kSplatSize = 256;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

float Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xffffff) / float(0xffffff);
}
float Value(float x, float y, uint32_t seed) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - float(ix), fy = y - float(iy);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
float Fractal(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, weight = 0, amp = 1;
  for (int i = 0; i < octaves; ++i) {
    sum += Value(x, y, seed + uint32_t(i)) * amp;
    weight += amp;
    amp *= 0.5f;
    x *= 2.03f;
    y *= 2.03f;
  }
  return sum / weight;
}

// ---------------------------------------------------------------- the layout (world metres)

float RoadX(float z) { return -4 + 7 * std::sin(z / 28); }
float RoadDistance(float x, float z) { return std::abs(x - RoadX(z)); }

// The farm yard: farmhouse, barn and the fenced ground between them.
constexpr float kYardX = 22, kYardZ = 12, kYardHalfX = 20, kYardHalfZ = 17, kYardHeight = 2.4f;
float YardInside(float x, float z, float margin) {
  float dx = std::abs(x - kYardX) - kYardHalfX, dz = std::abs(z - kYardZ) - kYardHalfZ;
  return 1 - Smooth(0, margin, std::max(dx, dz));
}

struct Field {
  float x0, z0, x1, z1;
};
constexpr std::array<Field, 2> kFields{{{-62, -34, -15, 46}, {47, -44, 66, -2}}};
float FieldInside(float x, float z) {
  float best = 0;
  for (const Field& f : kFields) {
    float d = std::max({f.x0 - x, x - f.x1, f.z0 - z, z - f.z1});
    best = std::max(best, 1 - Smooth(-1.5f, 0.5f, d));
  }
  return best;
}

float RawHeight(float x, float z) {
  float rolling = 3.4f * Fractal(x / 42 + 10, z / 42 + 3, 7, 3) + 0.8f * Fractal(x / 14, z / 14, 17, 2);
  float edge = std::max(std::abs(x), std::abs(z));
  // The hills that close the map, lower where the road leaves for town and the north.
  float gap = 1 - 0.75f * (1 - Smooth(6, 20, RoadDistance(x, z))) * Smooth(55, 75, std::abs(z));
  float rim = 10 * Smooth(50, 76, edge) * (0.65f + 0.35f * Fractal(x / 20, z / 20, 27, 3)) * gap;
  return rolling + rim;
}

float Height(float x, float z) {
  float h = RawHeight(x, z);
  // The road keeps to the lie of the land along it but is level across.
  float road = 1 - Smooth(3, 7, RoadDistance(x, z));
  h += (RawHeight(RoadX(z), z) - 0.15f - h) * road;
  // Fields are ploughed flat-ish; the yard is levelled for the buildings.
  h += (RawHeight(x, z) * 0.6f + 0.6f - h) * FieldInside(x, z) * 0.6f;
  h += (kYardHeight - h) * YardInside(x, z, 8);
  return h;
}

// Weights of grass, dirt, rock, field at a point.
std::array<float, 4> Paint(float x, float z) {
  const float e = 0.4f;
  float slope = std::hypot(Height(x + e, z) - Height(x - e, z), Height(x, z + e) - Height(x, z - e)) / (2 * e);
  float rock = Smooth(0.45f, 0.8f, slope + 0.25f * (Fractal(x / 6, z / 6, 41, 3) - 0.5f));
  float dirt = 1 - Smooth(2.2f, 3.6f, RoadDistance(x, z) + 0.8f * Fractal(x / 3, z / 3, 43, 2));
  // The yard is trodden earth with grass at its edges.
  float yard = YardInside(x, z, 2) * Smooth(0.3f, 0.6f, Fractal(x / 5, z / 5, 47, 3) + 0.25f);
  // A track from the road to the yard gate.
  float track =
      (1 - Smooth(1.2f, 2.4f, std::abs(z - kYardZ))) * (x > RoadX(z) && x < kYardX - kYardHalfX + 1 ? 1.0f : 0.0f);
  dirt = std::max({dirt, yard, track});
  float field = FieldInside(x, z) * (1 - dirt);
  float grass = std::max(0.0f, 1 - std::max({rock, dirt, field}));
  std::array<float, 4> w{grass, dirt * (1 - rock * 0.7f), rock, field * (1 - rock)};
  float sum = w[0] + w[1] + w[2] + w[3];
  for (float& v : w) v /= std::max(sum, 1e-4f);
  return w;
}

// ---------------------------------------------------------------- files

uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0xffffffffu) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc;
}

void Chunk(std::ofstream& out, const char* type, const std::vector<uint8_t>& body) {
  auto be32 = [&](uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.write(reinterpret_cast<const char*>(b), 4);
  };
  be32(uint32_t(body.size()));
  std::vector<uint8_t> crcData(type, type + 4);
  crcData.insert(crcData.end(), body.begin(), body.end());
  out.write(type, 4);
  out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
  be32(Crc(crcData.data(), crcData.size()) ^ 0xffffffffu);
}

// stb writes 8 bits a channel only; a height map wants 16, so this writes the PNG itself.
bool WriteGrey16(const std::filesystem::path& file, int w, int h, const std::vector<uint16_t>& topRowFirst) {
  std::vector<uint8_t> raw;
  raw.reserve(size_t(h) * (size_t(w) * 2 + 1));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      uint16_t v = topRowFirst[size_t(y) * w + x];
      raw.push_back(uint8_t(v >> 8));
      raw.push_back(uint8_t(v & 0xff));
    }
  }
  int packedLen = 0;
  unsigned char* packed = stbi_zlib_compress(raw.data(), int(raw.size()), &packedLen, 9);
  if (!packed) return false;
  std::ofstream out(file, std::ios::binary);
  const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  out.write(reinterpret_cast<const char*>(signature), 8);
  std::vector<uint8_t> ihdr = {uint8_t(w >> 24),
                               uint8_t(w >> 16),
                               uint8_t(w >> 8),
                               uint8_t(w),
                               uint8_t(h >> 24),
                               uint8_t(h >> 16),
                               uint8_t(h >> 8),
                               uint8_t(h),
                               16,
                               0,
                               0,
                               0,
                               0};  // 16-bit greyscale
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", std::vector<uint8_t>(packed, packed + packedLen));
  Chunk(out, "IEND", {});
  std::free(packed);  // stb allocates with malloc
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = argc > 1 ? argv[1] : "assets/terrain";
  std::filesystem::create_directories(folder);
  std::vector<uint16_t> heights(size_t(kHeightSamples) * kHeightSamples);
  for (int row = 0; row < kHeightSamples; ++row)
    for (int col = 0; col < kHeightSamples; ++col) {
      float x = kOrigin + kSize * float(col) / float(kHeightSamples - 1);
      float z = kOrigin + kSize * float(kHeightSamples - 1 - row) / float(kHeightSamples - 1);
      heights[size_t(row) * kHeightSamples + col] = uint16_t(std::lround(Clamp01(Height(x, z) / kHeightScale) * 65535));
    }
  bool ok = WriteGrey16(folder / "outskirts_height.png", kHeightSamples, kHeightSamples, heights);
  std::vector<uint8_t> splat(size_t(kSplatSize) * kSplatSize * 4);
  for (int row = 0; row < kSplatSize; ++row)
    for (int col = 0; col < kSplatSize; ++col) {
      float x = kOrigin + kSize * (float(col) + 0.5f) / float(kSplatSize);
      float z = kOrigin + kSize * (float(kSplatSize - 1 - row) + 0.5f) / float(kSplatSize);
      std::array<float, 4> w = Paint(x, z);
      for (int c = 0; c < 4; ++c) splat[(size_t(row) * kSplatSize + col) * 4 + c] = uint8_t(std::lround(w[c] * 255));
    }
  ok &= stbi_write_png((folder / "outskirts_splat.png").string().c_str(), kSplatSize, kSplatSize, 4, splat.data(),
                       kSplatSize * 4) != 0;
  std::printf("%s\n", ok ? "wrote the outskirts height and splat maps" : "make_terrain: cannot write the maps");
  return ok ? 0 : 1;
}
