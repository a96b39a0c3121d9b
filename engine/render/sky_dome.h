#pragma once
// The procedural sky as a dome of patches, worked out on the CPU (private to engine/render):
// each patch is plain (the gradient between its corners' colours) or cloudy (it reads the
// baked panorama), decided from the panorama's cloud mask; below the horizon one band of
// patches works the gradient out per pixel. Below the dome's rim the sky is the
// ground colour all round, which the camera's clear paints.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace rf::render_detail {

/// Sine of the rim's elevation: where the gradient reaches the ground colour, the colour the
/// camera clears to, so the dome covers no pixel the clear has not already painted right.
inline constexpr float kSkyDomeBottom = -0.08f;

struct SkyDome {
  std::vector<float> vertices;          // per vertex: direction (x, y, z) in the sky's frame, colour
  std::vector<uint32_t> plain, cloudy;  // triangles of each kind of patch
  std::vector<uint32_t> band;           // the plain patches from the rim up to the horizon
};

/// The sky's colour without clouds in direction `dir` (unit length), as the bake draws it.
Vec3 SkyGradient(Vec3 dir, Vec3 top, Vec3 horizon, Vec3 ground);

/// Unit direction of octahedral panorama coordinates `uv` (0..1, y up), as the shaders decode.
Vec3 FromOctahedral(Vec2 uv);

/// The dome of patches; `rgba` is the baked octahedral panorama (`size` x `size`, first row at
/// the bottom), whose alpha is how much the clouds change each texel.
SkyDome BuildSkyDome(Vec3 top, Vec3 horizon, Vec3 ground, const std::vector<uint8_t>& rgba, int size);

}  // namespace rf::render_detail
