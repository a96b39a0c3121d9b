#include "engine/render/sky_dome.h"

#include <algorithm>
#include <cmath>

namespace rf::render_detail {
namespace {

// Segments round the vertical axis: narrow enough that one cloud marks little clear sky as
// cloudy (triangles cost a software rasteriser little next to the pixels they cover), wide
// enough that a plain patch stays well within a colour step of the gradient.
constexpr int kSegments = 64;
constexpr float kMaxRingDegrees = 4;  // between rings at most
constexpr float kTwoPi = 6.28318531f;

float SmoothStep(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Sines of the rings' elevations, bottom to top: the rim, then from the horizon up dense where
// the gradient bends (just above the horizon, where it rises as y^0.45), and never further
// apart than kMaxRingDegrees. Below the horizon the band's shader works the gradient out, so
// one strip stands for what were seven thin ones (a software rasteriser shades the 4x4 blocks
// along each strip's edges again for every strip).
std::vector<float> RingHeights() {
  std::vector<float> y;
  for (int k = 0; k <= 20; ++k) y.push_back(std::pow(float(k) / 20, 1 / 0.45f));
  std::vector<float> out = {kSkyDomeBottom};
  for (size_t i = 0; i + 1 < y.size(); ++i) {
    float a = std::asin(y[i]), b = std::asin(y[i + 1]);
    int parts = std::max(1, int(std::ceil((b - a) / (kMaxRingDegrees * kTwoPi / 360))));
    for (int p = 0; p < parts; ++p) out.push_back(std::sin(a + (b - a) * float(p) / float(parts)));
  }
  out.push_back(1.0f);
  return out;
}

Vec2 SignNotZero(Vec2 v) { return {v.x >= 0 ? 1.0f : -1.0f, v.y >= 0 ? 1.0f : -1.0f}; }

}  // namespace

Vec3 FromOctahedral(Vec2 uv) {
  Vec2 p = uv * 2.0f - 1.0f;
  float y = 1 - std::abs(p.x) - std::abs(p.y);
  if (y < 0) p = (1.0f - glm::abs(Vec2(p.y, p.x))) * SignNotZero(p);
  return glm::normalize(Vec3(p.x, y, p.y));
}

Vec3 SkyGradient(Vec3 d, Vec3 top, Vec3 horizon, Vec3 ground) {
  if (d.y >= 0) return glm::mix(horizon, top, std::pow(d.y, 0.45f));
  return glm::mix(horizon, ground, SmoothStep(0.0f, 0.08f, -d.y));
}

SkyDome BuildSkyDome(Vec3 top, Vec3 horizon, Vec3 ground, const std::vector<uint8_t>& rgba, int size) {
  const std::vector<float> rings = RingHeights();
  const int ringCount = int(rings.size());
  SkyDome dome;
  dome.vertices.reserve(size_t(ringCount) * (kSegments + 1) * 6);
  for (float y : rings) {
    float r = std::sqrt(std::max(0.0f, 1 - y * y));
    for (int s = 0; s <= kSegments; ++s) {
      float a = kTwoPi * float(s) / kSegments;
      Vec3 d(r * std::cos(a), y, r * std::sin(a));
      Vec3 c = SkyGradient(d, top, horizon, ground);
      dome.vertices.insert(dome.vertices.end(), {d.x, d.y, d.z, c.r, c.g, c.b});
    }
  }
  // A patch is cloudy when any texel the clouds change by a visible step has its footprint (a
  // texel each way, for the filtering) in it.
  std::vector<uint8_t> cloudy(size_t(ringCount) * kSegments, 0);
  auto mark = [&](Vec3 d) {
    int ring = int(std::upper_bound(rings.begin(), rings.end(), d.y) - rings.begin()) - 1;
    ring = std::clamp(ring, 0, ringCount - 2);
    float a = std::atan2(d.z, d.x);
    if (a < 0) a += kTwoPi;
    int seg = std::min(kSegments - 1, int(a / kTwoPi * kSegments));
    cloudy[size_t(ring) * kSegments + size_t(seg)] = 1;
  };
  if (size > 0 && rgba.size() >= size_t(size) * size_t(size) * 4)
    for (int ty = 0; ty < size; ++ty)
      for (int tx = 0; tx < size; ++tx) {
        if (rgba[(size_t(ty) * size + tx) * 4 + 3] < 2) continue;
        for (int oy = -1; oy <= 1; oy += 2)
          for (int ox = -1; ox <= 1; ox += 2)
            mark(FromOctahedral({(float(tx) + 0.5f + float(ox)) / float(size), (float(ty) + 0.5f + float(oy)) / float(size)}));
      }
  for (int ring = 0; ring + 1 < ringCount; ++ring)
    for (int s = 0; s < kSegments; ++s) {
      uint32_t a = uint32_t(ring * (kSegments + 1) + s), b = a + 1, c = a + kSegments + 2, d = a + kSegments + 1;
      auto& out = cloudy[size_t(ring) * kSegments + size_t(s)] ? dome.cloudy
                  : rings[size_t(ring) + 1] <= 0                  ? dome.band
                                                                  : dome.plain;
      out.insert(out.end(), {a, b, c, a, c, d});
    }
  return dome;
}

}  // namespace rf::render_detail
