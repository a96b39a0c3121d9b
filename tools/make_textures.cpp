// make_textures: paints the game's textures into PNG files: the surfaces of the training
// ground (concrete, wood, metal, ground, crate, hazard stripes), painted clapboard, the terrain layers
// (grass, dirt, rock, ploughed field), the bullet-hole and scorch decals and the HUD sprites
// (crosshairs, hit-marker arrow, the radar's disc and markers, the touch controls' buttons and
// icons, the weapon wheel's slots and weapon pictures, the grenade's fuse ring).
//   make_textures [folder]   (default: assets/textures)
// Every texture comes from a fixed seed, so the output is identical on every run.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgba {
  float r, g, b, a;
};

Rgba Mix(Rgba x, Rgba y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Rgba Scale(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Hash-based value noise that tiles with period `period` cells.
class TileNoise {
 public:
  explicit TileNoise(uint32_t seed) : _seed(seed) {}
  float Cell(int x, int y, int period) const {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + _seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffffff) / float(0xffffff);
  }
  /// u, v in 0..1 over the tile; `period` cells across.
  float Value(float u, float v, int period) const {
    float x = u * period, y = v * period;
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Cell(ix, iy, period), b = Cell(ix + 1, iy, period);
    float c = Cell(ix, iy + 1, period), d = Cell(ix + 1, iy + 1, period);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
  }
  /// Octaves from `period` cells up, each twice as fine and half as strong; 0..1.
  float Fractal(float u, float v, int period, int octaves) const {
    float sum = 0, weight = 0, amp = 1;
    for (int i = 0; i < octaves; ++i) {
      sum += Value(u, v, period << i) * amp;
      weight += amp;
      amp *= 0.5f;
    }
    return sum / weight;
  }

 private:
  uint32_t _seed;
};

using Painter = std::function<Rgba(float u, float v, int x, int y)>;

bool Write(const std::filesystem::path& folder, const std::string& name, int w, int h, const Painter& paint) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are written top first; v runs up the image.
      Rgba c = paint((x + 0.5f) / w, 1 - (y + 0.5f) / h, x, h - 1 - y);
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(std::lround(Clamp01(c.r) * 255));
      p[1] = uint8_t(std::lround(Clamp01(c.g) * 255));
      p[2] = uint8_t(std::lround(Clamp01(c.b) * 255));
      p[3] = uint8_t(std::lround(Clamp01(c.a) * 255));
    }
  std::filesystem::path file = folder / name;
  std::filesystem::create_directories(file.parent_path());
  if (!stbi_write_png(file.string().c_str(), w, h, 4, px.data(), w * 4)) {
    std::fprintf(stderr, "make_textures: cannot write %s\n", file.string().c_str());
    return false;
  }
  std::printf("%s\n", file.string().c_str());
  return true;
}

// ---------------------------------------------------------------- surfaces (tile seamlessly)

Rgba Concrete(float u, float v) {
  static const TileNoise n(11), speck(12);
  float base = n.Fractal(u, v, 4, 5);
  float dots = speck.Value(u, v, 128);
  float k = 0.78f + 0.22f * base - (dots > 0.93f ? 0.12f : 0) + (dots < 0.04f ? 0.06f : 0);
  // Formwork seams: the tile is one slab.
  float seam = std::min({u, 1 - u, v, 1 - v});
  if (seam < 0.006f) k *= 0.72f;
  return Scale({0.82f, 0.8f, 0.76f, 1}, k);
}

Rgba Wood(float u, float v) {
  static const TileNoise n(21), grain(22);
  constexpr int kPlanks = 8;
  int plank = std::min(int(v * kPlanks), kPlanks - 1);
  float inPlank = v * kPlanks - plank;
  float tone = 0.85f + 0.3f * TileNoise(30 + plank).Cell(plank, 0, 1000);
  float g = std::sin((u * 9 + n.Fractal(u, v, 4, 3) * 3.5f + plank * 1.7f) * 6.2831853f * 2);
  float fine = grain.Fractal(u, v * 0.25f, 16, 3);
  float k = tone * (0.86f + 0.08f * g + 0.12f * fine);
  if (inPlank < 0.05f || inPlank > 0.95f) k *= 0.55f;  // the gap between planks
  return Scale({0.62f, 0.44f, 0.27f, 1}, k);
}

Rgba Metal(float u, float v) {
  static const TileNoise streak(31), n(32);
  float brushed = streak.Fractal(u * 0.05f, v, 64, 3);
  float k = 0.8f + 0.16f * brushed + 0.06f * n.Fractal(u, v, 4, 3);
  // Two panels a tile, with a rivet line beside every seam.
  float pu = std::fmod(u * 2, 1.0f), pv = v;
  float seam = std::min({pu, 1 - pu, pv, 1 - pv});
  if (seam < 0.01f) k *= 0.6f;
  float rivetRow = std::min(pv, 1 - pv), rivetCol = std::min(pu, 1 - pu);
  auto rivet = [](float along, float across) {
    float cell = std::fmod(along * 8, 1.0f) - 0.5f;
    float d = std::hypot(cell / 8, across - 0.04f);
    return d < 0.012f;
  };
  if (rivet(pu, rivetRow) || rivet(pv, rivetCol)) k *= 1.18f;
  return Scale({0.5f, 0.55f, 0.6f, 1}, k);
}

Rgba Ground(float u, float v) {
  static const TileNoise n(41), patch(42), grit(43);
  float soil = n.Fractal(u, v, 4, 5);
  float green = Smooth(0.45f, 0.7f, patch.Fractal(u, v, 2, 3));
  float dots = grit.Value(u, v, 128);
  // Gentle variation only: the tile repeats every few metres and a strong pattern would show.
  Rgba dirt = Scale({0.5f, 0.47f, 0.38f, 1}, 0.88f + 0.16f * soil);
  Rgba grass = Scale({0.4f, 0.46f, 0.3f, 1}, 0.88f + 0.16f * soil);
  Rgba c = Mix(dirt, grass, 0.35f + green * 0.3f);
  if (dots > 0.9f) c = Scale(c, 0.85f);
  return c;
}

Rgba Crate(float u, float v) {
  Rgba wood = Wood(u * 0.999f, std::fmod(v * 0.75f + 0.1f, 1.0f));
  float edge = std::min({u, 1 - u, v, 1 - v});
  bool frame = edge < 0.11f;
  bool brace = std::abs(u - v) < 0.07f;
  if (frame || brace) wood = Scale(Mix(wood, {0.5f, 0.36f, 0.22f, 1}, 0.5f), 1.05f);
  if ((frame && edge > 0.095f) || (!frame && std::abs(std::abs(u - v) - 0.07f) < 0.012f)) wood = Scale(wood, 0.55f);
  if (edge < 0.012f) wood = Scale(wood, 0.5f);
  return wood;
}

Rgba Hazard(float u, float v) {
  float s = std::fmod(u + v, 0.5f) / 0.5f;
  Rgba red{0.78f, 0.12f, 0.1f, 1}, white{0.92f, 0.9f, 0.86f, 1};
  return s < 0.5f ? red : white;
}

Rgba Siding(float u, float v) {
  static const TileNoise grain(91), wear(92);
  // Painted clapboard: eight boards a tile, each lapping the one below, so a dark line of
  // shadow runs under every board and the paint thins toward the lap.
  constexpr int kBoards = 8;
  float inBoard = std::fmod(v * kBoards, 1.0f);
  float k = 0.9f + 0.06f * grain.Fractal(u * 0.25f, v, 16, 3) + 0.06f * inBoard;
  if (inBoard < 0.07f) k *= 0.55f + 6.0f * inBoard;
  float flake = Smooth(0.72f, 0.86f, wear.Fractal(u, v, 8, 4));
  Rgba paint = Scale({0.93f, 0.92f, 0.88f, 1}, k);
  return Mix(paint, Scale({0.7f, 0.62f, 0.52f, 1}, k), flake * 0.5f);
}

// ---------------------------------------------------------------- terrain layers (tile seamlessly)
// Seen from a few metres over a wide area, so the detail is fine and the large-scale tone calm:
// the splat map paints the big shapes.

Rgba TerrainGrass(float u, float v) {
  static const TileNoise n(51), blade(52), dry(53);
  float tone = n.Fractal(u, v, 4, 4);
  float fine = blade.Fractal(u, v, 64, 2);
  float straw = Smooth(0.55f, 0.8f, dry.Fractal(u, v, 8, 3));
  Rgba lush = Scale({0.3f, 0.43f, 0.18f, 1}, 0.82f + 0.22f * tone);
  Rgba dried = Scale({0.5f, 0.48f, 0.26f, 1}, 0.85f + 0.2f * tone);
  Rgba c = Mix(lush, dried, straw * 0.55f);
  return Scale(c, 0.8f + 0.35f * fine);
}

Rgba TerrainDirt(float u, float v) {
  static const TileNoise n(61), pebble(62), rut(63);
  float soil = n.Fractal(u, v, 4, 5);
  float stones = pebble.Value(u, v, 96);
  Rgba c = Scale({0.46f, 0.37f, 0.27f, 1}, 0.8f + 0.3f * soil);
  if (stones > 0.86f) c = Mix(c, {0.62f, 0.58f, 0.52f, 1}, Smooth(0.86f, 0.95f, stones));
  if (stones < 0.06f) c = Scale(c, 0.78f);
  c = Scale(c, 0.92f + 0.1f * rut.Fractal(u, v, 32, 2));
  return c;
}

Rgba TerrainRock(float u, float v) {
  static const TileNoise n(71), crack(72), lichen(73);
  float body = n.Fractal(u, v, 4, 6);
  float strata = std::sin((v * 6 + body * 1.6f) * 6.2831853f) * 0.5f + 0.5f;
  Rgba c = Scale({0.5f, 0.49f, 0.46f, 1}, 0.72f + 0.3f * body + 0.08f * strata);
  float k = crack.Fractal(u, v, 16, 3);
  if (std::abs(k - 0.5f) < 0.02f) c = Scale(c, 0.6f);
  float moss = Smooth(0.62f, 0.78f, lichen.Fractal(u, v, 8, 3));
  return Mix(c, {0.36f, 0.4f, 0.24f, 1}, moss * 0.5f);
}

Rgba TerrainField(float u, float v) {
  static const TileNoise n(81), clod(82), stubble(83);
  // Ploughed furrows along u with stubble on the ridges: a harvested field.
  float row = std::sin(v * 16 * 6.2831853f) * 0.5f + 0.5f;
  float soil = n.Fractal(u, v, 4, 4);
  Rgba c = Scale({0.4f, 0.3f, 0.2f, 1}, 0.7f + 0.3f * row + 0.15f * soil);
  float s = stubble.Value(u, v, 128);
  if (row > 0.6f && s > 0.7f) c = Mix(c, {0.66f, 0.58f, 0.36f, 1}, 0.7f);
  if (clod.Value(u, v, 64) > 0.9f) c = Scale(c, 0.75f);
  return c;
}

// ---------------------------------------------------------------- decals and sprites

// The soot a grenade leaves: a dark ragged star, blackest at the centre, fading out with
// streaks thrown outward.
Rgba Scorch(float u, float v) {
  static const TileNoise n(61), grain(62);
  float dx = u - 0.5f, dy = v - 0.5f;
  float r = std::hypot(dx, dy) * 2;
  float angle = std::atan2(dy, dx) / 6.2831853f + 0.5f;
  float streaks = n.Fractal(angle, 0.5f, 16, 3);
  float reach = 0.55f + 0.4f * streaks;
  float soot = 1 - Smooth(0.15f, reach, r);
  soot *= 0.75f + 0.25f * grain.Fractal(u, v, 8, 4);
  float k = 0.03f + 0.06f * (1 - soot);
  return {k, k * 0.92f, k * 0.85f, Clamp01(soot * 1.1f)};
}

Rgba BulletHole(float u, float v) {
  static const TileNoise n(51);
  float dx = u - 0.5f, dy = v - 0.5f;
  float r = std::hypot(dx, dy) * 2;  // 0 centre .. 1 edge
  float angle = std::atan2(dy, dx);
  float ragged = 0.06f * n.Value(angle / 6.2831853f + 0.5f, 0.5f, 12);
  float hole = 1 - Smooth(0.26f + ragged, 0.32f + ragged, r);
  float scorch = (1 - Smooth(0.3f, 0.95f, r)) * 0.75f;
  float a = std::max(hole, scorch);
  float k = hole > 0.5f ? 0.04f : 0.12f;
  return {k, k * 0.95f, k * 0.9f, a};
}

// Antialiased coverage of a shape given its signed distance in pixels.
float Cover(float distancePx) { return Clamp01(0.5f - distancePx); }

float BoxDistance(float x, float y, float cx, float cy, float hw, float hh) {
  float dx = std::abs(x - cx) - hw, dy = std::abs(y - cy) - hh;
  return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
}

// White shape with a dark outline so it reads on sky and on concrete alike.
Rgba Outlined(float inside, float outline) {
  float a = std::max(inside, outline * 0.7f);
  if (a <= 0) return {0, 0, 0, 0};
  float white = inside / std::max(a, 1e-4f);
  return {white, white, white, a};
}

// A cross of four bars with a gap and a dot; 64 x 64 pixels.
float CrossDistance(float x, float y) {
  float d = std::hypot(x - 32, y - 32) - 2.5f;  // centre dot
  d = std::min(d, BoxDistance(x, y, 32, 32 + 15, 1.5f, 8));
  d = std::min(d, BoxDistance(x, y, 32, 32 - 15, 1.5f, 8));
  d = std::min(d, BoxDistance(x, y, 32 + 15, 32, 8, 1.5f));
  d = std::min(d, BoxDistance(x, y, 32 - 15, 32, 8, 1.5f));
  return d;
}

Rgba Crosshair(float u, float v) {
  float x = u * 64, y = v * 64;
  float d = CrossDistance(x, y);
  return Outlined(Cover(d), Cover(d - 2));
}

Rgba CrosshairEnemy(float u, float v) {
  float x = u * 64, y = v * 64;
  float ring = std::abs(std::hypot(x - 32, y - 32) - 22) - 1.75f;
  float d = std::min(CrossDistance(x, y), ring);
  return Outlined(Cover(d), Cover(d - 2));
}

// A chevron pointing up; 64 x 64 pixels.
Rgba HitArrow(float u, float v) {
  float x = u * 64 - 32, y = v * 64;
  // Two thick strokes meeting at the top.
  auto stroke = [](float px, float py, float ax, float ay, float bx, float by, float half) {
    float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(wx - vx * t, wy - vy * t) - half;
  };
  float d = std::min(stroke(x, y, -24, 14, 0, 52, 6), stroke(x, y, 24, 14, 0, 52, 6));
  return Outlined(Cover(d), Cover(d - 2.5f));
}


// ---------------------------------------------------------------- radar

// The radar disc, 256 x 256: a dark glass disc with range rings at a third and two thirds, a
// cross through the centre and a bright rim, all faint enough that markers read on top.
Rgba RadarDisc(float u, float v) {
  float x = u * 256 - 128, y = v * 256 - 128;
  float r = std::hypot(x, y);
  float disc = Cover(r - 124);
  if (disc <= 0) return {0, 0, 0, 0};
  Rgba glass = Mix(Rgba{0.05f, 0.12f, 0.10f, 0.62f}, Rgba{0.02f, 0.05f, 0.05f, 0.70f}, Clamp01(r / 124));
  float line = 0;
  for (float ring : {41.0f, 82.0f}) line = std::max(line, Cover(std::abs(r - ring) - 0.75f));
  line = std::max(line, Cover(std::abs(x) - 0.6f) * (r < 120 ? 1.0f : 0.0f));
  line = std::max(line, Cover(std::abs(y) - 0.6f) * (r < 120 ? 1.0f : 0.0f));
  Rgba c = Mix(glass, Rgba{0.45f, 0.95f, 0.7f, 0.8f}, line * 0.45f);
  float rim = Cover(std::abs(r - 121.5f) - 2.0f);
  c = Mix(c, Rgba{0.75f, 1.0f, 0.85f, 0.95f}, rim);
  c.a *= disc;
  return c;
}

// The player at the centre of the disc: an arrow pointing up (the way the player faces).
Rgba RadarPlayer(float u, float v) {
  float x = u * 64 - 32, y = v * 64 - 32;
  // A triangle from (0, 26) to (+-18, -20) with a notch at the back, at (0, -10).
  auto edge = [](float px, float py, float ax, float ay, float bx, float by) {
    float nx = by - ay, ny = ax - bx, len = std::hypot(nx, ny);
    return ((px - ax) * nx + (py - ay) * ny) / len;
  };
  // Two counter-clockwise halves, since the notch makes the whole shape concave.
  float right = std::max({edge(x, y, 0, 26, 0, -10), edge(x, y, 0, -10, 18, -20), edge(x, y, 18, -20, 0, 26)});
  float left = std::max({edge(x, y, 0, 26, -18, -20), edge(x, y, -18, -20, 0, -10), edge(x, y, 0, -10, 0, 26)});
  float d = std::min(right, left);
  return Outlined(Cover(d), Cover(d - 2.5f));
}

// The grenade's fuse ring, 128 x 128: filled radially by the fuse left.
Rgba FuseRing(float u, float v) {
  float r = std::hypot(u * 128 - 64, v * 128 - 64);
  float d = std::abs(r - 52) - 7;
  return Outlined(Cover(d), Cover(d - 2.5f));
}

// A soldier: a round dot with a dark outline (tinted red by the marker's image colour).
Rgba RadarEnemy(float u, float v) {
  float d = std::hypot(u * 32 - 16, v * 32 - 16) - 11;
  return Outlined(Cover(d), Cover(d - 2.5f));
}

// A zombie: a diamond, so it stays apart from a soldier's dot even without colour.
Rgba RadarZombie(float u, float v) {
  float x = std::abs(u * 32 - 16), y = std::abs(v * 32 - 16);
  float d = (x + y - 13) * 0.7071f;
  return Outlined(Cover(d), Cover(d - 2.5f));
}


// ---------------------------------------------------------------- touch controls

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
  float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  return std::hypot(wx - vx * t, wy - vy * t);
}

// A round touch button, 256 x 256: dark glass with a bright rim, tinted by the image colour.
Rgba TouchButton(float u, float v) {
  float r = std::hypot(u * 256 - 128, v * 256 - 128);
  float disc = Cover(r - 124);
  if (disc <= 0) return {0, 0, 0, 0};
  Rgba c = Mix(Rgba{0.08f, 0.09f, 0.1f, 0.42f}, Rgba{0.02f, 0.02f, 0.03f, 0.55f}, Clamp01(r / 124));
  c = Mix(c, Rgba{1, 1, 1, 0.9f}, Cover(std::abs(r - 119) - 3.5f));
  c.a *= disc;
  return c;
}

// The stick's base: a faint disc with a rim and four direction ticks.
Rgba StickBase(float u, float v) {
  float x = u * 256 - 128, y = v * 256 - 128, r = std::hypot(x, y);
  float disc = Cover(r - 124);
  if (disc <= 0) return {0, 0, 0, 0};
  Rgba c{0.05f, 0.06f, 0.07f, 0.3f};
  float tick = 1e9f;
  for (auto [dx, dy] : {std::pair{0.f, 1.f}, {0.f, -1.f}, {1.f, 0.f}, {-1.f, 0.f}})
    tick = std::min(tick, SegmentDistance(x, y, dx * 92, dy * 92, dx * 108, dy * 108) - 3);
  c = Mix(c, Rgba{1, 1, 1, 0.75f}, std::max(Cover(std::abs(r - 120) - 3), Cover(tick)));
  c.a *= disc;
  return c;
}

Rgba StickKnob(float u, float v) {
  float r = std::hypot(u * 128 - 64, v * 128 - 64);
  Rgba c = Mix(Rgba{0.95f, 0.95f, 0.95f, 0.85f}, Rgba{0.7f, 0.72f, 0.75f, 0.85f}, Clamp01(r / 60));
  c.a *= Cover(r - 60);
  return c;
}

// Icons, 128 x 128 in a 0..128 frame, white with a dark outline; each a distance in pixels.
float IconFire(float x, float y) {  // a bullet standing up
  float body = BoxDistance(x, y, 64, 48, 16, 30);
  float tip = std::hypot((x - 64) * 1.0f, (y - 80) * 0.62f) - 16;
  float base = BoxDistance(x, y, 64, 18, 19, 5);
  return std::min({body, tip, base});
}
float IconAim(float x, float y) {  // a scope's ring with its cross
  float r = std::hypot(x - 64, y - 64);
  float d = std::abs(r - 36) - 5;
  d = std::min(d, BoxDistance(x, y, 64, 64, 3, 50));
  return std::min(d, BoxDistance(x, y, 64, 64, 50, 3));
}
float IconReload(float x, float y) {  // a circular arrow
  float r = std::hypot(x - 64, y - 64), a = std::atan2(y - 64, x - 64);
  float arc = std::abs(r - 36) - 6;
  if (a > 1.2f && a < 2.4f) arc = 1e9f;  // the gap at the top left
  float head = std::min(SegmentDistance(x, y, 80, 98, 104, 106) - 6, SegmentDistance(x, y, 80, 98, 90, 76) - 6);
  return std::min(arc, head);
}
float IconJump(float x, float y) {  // two chevrons pointing up
  float d = 1e9f;
  for (float base : {34.0f, 62.0f})
    d = std::min({d, SegmentDistance(x, y, 30, base, 64, base + 32) - 7, SegmentDistance(x, y, 98, base, 64, base + 32) - 7});
  return d;
}
float IconCrouch(float x, float y) {  // a chevron pointing down onto a floor line
  float d = std::min(SegmentDistance(x, y, 30, 88, 64, 56) - 7, SegmentDistance(x, y, 98, 88, 64, 56) - 7);
  return std::min(d, BoxDistance(x, y, 64, 30, 38, 6));
}
float IconGrenade(float x, float y) {  // an egg-shaped body with its lever and ring
  float body = std::hypot((x - 60) * 1.0f, (y - 52) * 0.8f) - 30;
  float cap = BoxDistance(x, y, 60, 88, 12, 8);
  float lever = SegmentDistance(x, y, 70, 94, 92, 70) - 5;
  float ring = std::abs(std::hypot(x - 44, y - 100) - 9) - 3.5f;
  return std::min({body, cap, lever, ring});
}
float IconWheel(float x, float y) {  // six slots around a hub
  float d = std::abs(std::hypot(x - 64, y - 64) - 12) - 4;
  for (int i = 0; i < 6; ++i) {
    float a = i * 1.0471976f;
    d = std::min(d, std::hypot(x - 64 - 38 * std::cos(a), y - 64 - 38 * std::sin(a)) - 11);
  }
  return d;
}
float IconArrow(float x, float y) {  // a solid arrow pointing up: the head from y 56 to 102
  float head = std::max(std::abs(x - 64) * 0.83f + (y - 102) * 0.55f, 56 - y);
  return std::min(head, BoxDistance(x, y, 64, 40, 13, 22));
}
float IconBrake(float x, float y) {  // an octagon ring with a bar: stop
  float ax = std::abs(x - 64), ay = std::abs(y - 64);
  float oct = std::max(std::max(ax, ay), (ax + ay) * 0.7071f) - 44;
  return std::min(std::abs(oct) - 6, BoxDistance(x, y, 64, 64, 24, 6));
}
float IconCar(float x, float y) {  // a car from the side
  float body = BoxDistance(x, y, 64, 54, 46, 12) - 4;
  float cabin = BoxDistance(x, y, 60, 76, 24, 12) - 4;
  float wheels = std::min(std::hypot(x - 36, y - 40) - 12, std::hypot(x - 92, y - 40) - 12);
  return std::min({body, cabin, wheels});
}
float IconExit(float x, float y) {  // a door frame with an arrow leaving it
  float frame = std::max(BoxDistance(x, y, 46, 64, 26, 40), -(BoxDistance(x, y, 46, 64, 18, 32)));
  float shaft = BoxDistance(x, y, 80, 64, 22, 6);
  float head = std::max(std::abs(y - 64) * 0.83f + (x - 112) * 0.55f, 92 - x);
  return std::min({frame, shaft, head});
}
float IconPause(float x, float y) { return std::min(BoxDistance(x, y, 48, 64, 10, 32), BoxDistance(x, y, 80, 64, 10, 32)); }

template <float (*Shape)(float, float)>
Rgba Icon(float u, float v) {
  float d = Shape(u * 128, v * 128);
  return Outlined(Cover(d), Cover(d - 3));
}


// ---------------------------------------------------------------- weapon wheel

// A wheel slot, 256 x 256: a dark rounded tile with a rim, orange when selected.
Rgba WheelSlot(float u, float v, Rgba rim) {
  float x = u * 256, y = v * 256;
  float d = BoxDistance(x, y, 128, 128, 100, 100) - 24;
  if (d > 1) return {0, 0, 0, 0};
  Rgba c = Mix(Rgba{0.1f, 0.11f, 0.12f, 0.72f}, Rgba{0.05f, 0.05f, 0.06f, 0.8f}, Clamp01(1 - y / 256));
  c = Mix(c, rim, Cover(std::abs(d + 5) - 4));
  c.a *= Cover(d);
  return c;
}
Rgba WheelSlotNormal(float u, float v) { return WheelSlot(u, v, {0.85f, 0.88f, 0.9f, 0.8f}); }
Rgba WheelSlotSelected(float u, float v) { return WheelSlot(u, v, {1.0f, 0.62f, 0.18f, 1.0f}); }

// Weapon silhouettes, 256 x 128, muzzle to the right; white with an outline like the icons.
float RifleShape(float x, float y) {
  float d = BoxDistance(x, y, 128, 70, 60, 13);                 // receiver
  d = std::min(d, BoxDistance(x, y, 214, 74, 30, 4));           // barrel
  d = std::min(d, BoxDistance(x, y, 44, 62, 30, 12) - 2);       // stock
  d = std::min(d, BoxDistance(x, y, 140, 42, 9, 20));           // magazine
  d = std::min(d, BoxDistance(x, y, 100, 46, 7, 16) - 1);       // grip
  return std::min(d, BoxDistance(x, y, 130, 90, 22, 6) - 1);    // sight rail
}
float PistolShape(float x, float y) {
  float d = BoxDistance(x, y, 140, 78, 58, 14) - 3;             // slide
  d = std::min(d, BoxDistance(x, y, 104, 44, 16, 28) - 3);      // grip
  return std::min(d, std::abs(std::hypot(x - 130, y - 56) - 10) - 3);  // trigger guard
}
float MarksmanShape(float x, float y) {
  float d = BoxDistance(x, y, 118, 66, 58, 11);                 // receiver
  d = std::min(d, BoxDistance(x, y, 210, 68, 42, 3.5f));        // long barrel
  d = std::min(d, BoxDistance(x, y, 40, 58, 34, 13) - 2);       // stock
  d = std::min(d, BoxDistance(x, y, 126, 44, 8, 12));           // short magazine
  d = std::min(d, BoxDistance(x, y, 92, 44, 7, 15) - 1);        // grip
  return std::min(d, BoxDistance(x, y, 124, 92, 40, 9) - 3);    // scope
}
template <float (*Shape)(float, float)>
Rgba WeaponSilhouette(float u, float v) {
  float d = Shape(u * 256, v * 128);
  return Outlined(Cover(d), Cover(d - 3));
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = argc > 1 ? argv[1] : "assets/textures";
  auto surface = [](Rgba (*f)(float, float)) { return [f](float u, float v, int, int) { return f(u, v); }; };
  bool ok = true;
  ok &= Write(folder, "concrete.png", 256, 256, surface(Concrete));
  ok &= Write(folder, "wood.png", 256, 256, surface(Wood));
  ok &= Write(folder, "metal.png", 256, 256, surface(Metal));
  ok &= Write(folder, "ground.png", 256, 256, surface(Ground));
  ok &= Write(folder, "crate.png", 256, 256, surface(Crate));
  ok &= Write(folder, "hazard.png", 128, 128, surface(Hazard));
  ok &= Write(folder, "siding.png", 256, 256, surface(Siding));
  ok &= Write(folder, "terrain/grass.png", 256, 256, surface(TerrainGrass));
  ok &= Write(folder, "terrain/dirt.png", 256, 256, surface(TerrainDirt));
  ok &= Write(folder, "terrain/rock.png", 256, 256, surface(TerrainRock));
  ok &= Write(folder, "terrain/field.png", 256, 256, surface(TerrainField));
  ok &= Write(folder, "bullet_hole.png", 64, 64, surface(BulletHole));
  ok &= Write(folder, "scorch.png", 128, 128, surface(Scorch));
  ok &= Write(folder, "ui/crosshair.png", 64, 64, surface(Crosshair));
  ok &= Write(folder, "ui/crosshair_enemy.png", 64, 64, surface(CrosshairEnemy));
  ok &= Write(folder, "ui/hit_arrow.png", 64, 64, surface(HitArrow));
  ok &= Write(folder, "ui/fuse_ring.png", 128, 128, surface(FuseRing));
  ok &= Write(folder, "ui/touch_button.png", 256, 256, surface(TouchButton));
  ok &= Write(folder, "ui/stick_base.png", 256, 256, surface(StickBase));
  ok &= Write(folder, "ui/stick_knob.png", 128, 128, surface(StickKnob));
  ok &= Write(folder, "ui/icon_fire.png", 128, 128, surface(Icon<IconFire>));
  ok &= Write(folder, "ui/icon_aim.png", 128, 128, surface(Icon<IconAim>));
  ok &= Write(folder, "ui/icon_reload.png", 128, 128, surface(Icon<IconReload>));
  ok &= Write(folder, "ui/icon_jump.png", 128, 128, surface(Icon<IconJump>));
  ok &= Write(folder, "ui/icon_crouch.png", 128, 128, surface(Icon<IconCrouch>));
  ok &= Write(folder, "ui/icon_grenade.png", 128, 128, surface(Icon<IconGrenade>));
  ok &= Write(folder, "ui/icon_wheel.png", 128, 128, surface(Icon<IconWheel>));
  ok &= Write(folder, "ui/icon_pause.png", 128, 128, surface(Icon<IconPause>));
  ok &= Write(folder, "ui/icon_arrow.png", 128, 128, surface(Icon<IconArrow>));
  ok &= Write(folder, "ui/icon_brake.png", 128, 128, surface(Icon<IconBrake>));
  ok &= Write(folder, "ui/icon_car.png", 128, 128, surface(Icon<IconCar>));
  ok &= Write(folder, "ui/icon_exit.png", 128, 128, surface(Icon<IconExit>));
  ok &= Write(folder, "ui/wheel_slot.png", 256, 256, surface(WheelSlotNormal));
  ok &= Write(folder, "ui/wheel_slot_selected.png", 256, 256, surface(WheelSlotSelected));
  ok &= Write(folder, "ui/weapon_rifle.png", 256, 128, surface(WeaponSilhouette<RifleShape>));
  ok &= Write(folder, "ui/weapon_pistol.png", 256, 128, surface(WeaponSilhouette<PistolShape>));
  ok &= Write(folder, "ui/weapon_marksman.png", 256, 128, surface(WeaponSilhouette<MarksmanShape>));
  ok &= Write(folder, "ui/radar_disc.png", 256, 256, surface(RadarDisc));
  ok &= Write(folder, "ui/radar_player.png", 64, 64, surface(RadarPlayer));
  ok &= Write(folder, "ui/radar_enemy.png", 32, 32, surface(RadarEnemy));
  ok &= Write(folder, "ui/radar_zombie.png", 32, 32, surface(RadarZombie));
  return ok ? 0 : 1;
}
