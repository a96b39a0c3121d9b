/*
 * Turns an image's sprite, rectangle and fill settings into triangles. BuildMesh first resolves
 * the texture and maps the sprite's region to UVs, then picks one path: nine-slice, one whole
 * quad, a cropped quad or a radial fan. UvMap lets each path work in 0..1 fractions of the region
 * without knowing where it lies in the texture. Positions are in the rectangle's local space, and
 * new triangles are appended after those already in the mesh.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_texture.h"

namespace rf {
namespace {
struct UvMap {
  Vec2 min{0}, max{1};
  Vec2 operator()(Vec2 f) const { return min + f * (max - min); }
};

// Angle-uniform in the square the rectangle maps to, so an eighth reaches a corner.
void BuildRadial(UiMesh& out, const Rect& r, const UvMap& uv, Color c, float amount, int origin, bool clockwise) {
  const float startDeg[4] = {-90, 0, 90, 180};  // bottom, right, top, left
  float start = startDeg[std::clamp(origin, 0, 3)];
  float sweep = amount * 360;
  float dir = clockwise ? -1.0f : 1.0f;
  // Dividing by the larger component pushes the unit-circle direction out to the edge of the -1..1
  // square: 45 degrees gives (1, 1).
  auto onSquare = [](float deg) {
    float a = glm::radians(deg);
    Vec2 d(std::cos(a), std::sin(a));
    float m = std::max(std::abs(d.x), std::abs(d.y));
    return d / m;
  };
  std::vector<Vec2> pts{Vec2(0), onSquare(start)};
  std::vector<float> corners;
  for (float cornerDeg : {45.0f, 135.0f, 225.0f, 315.0f}) {
    // Distance from the start to the corner along the sweep; adding 720 keeps fmod's input
    // positive. Clockwise from the top (90) with amount 0.25, the 45 degree corner is at 45,
    // inside the 90 degree sweep, so the fan runs top, corner, right. The margins drop corners
    // that coincide with either end, which would give empty triangles.
    float d = std::fmod(dir * (cornerDeg - start) + 720.0f, 360.0f);
    if (d > 1e-4f && d < sweep - 1e-4f) corners.push_back(d);
  }
  std::sort(corners.begin(), corners.end());
  for (float d : corners) pts.push_back(onSquare(start + dir * d));
  pts.push_back(onSquare(start + dir * sweep));
  auto base = uint32_t(out.vertices.size());
  Vec2 center = r.center(), half = r.size() * 0.5f;
  for (Vec2 p : pts) out.vertices.push_back({center + p * half, uv((p + 1.0f) * 0.5f), c});
  for (uint32_t i = 1; i + 1 < pts.size(); ++i) {
    out.indices.push_back(base);
    out.indices.push_back(base + i);
    out.indices.push_back(base + i + 1);
  }
}
// Nine quads: the corners keep their size, edges stretch one way, the middle both ways.
void BuildSliced(UiMesh& out, const Rect& r, const UvMap& uv, Color c, Vec4 border, Vec2 regionSize) {
  Vec2 lo(border.x, border.y), hi(border.z, border.w);
  // Borders wider than the rectangle shrink in proportion.
  Vec2 sum = lo + hi;
  // Borders of 20 and 20 in a width of 30 give 0.75, so both become 15 and the middle column
  // vanishes.
  Vec2 fit(sum.x > r.width && sum.x > 0 ? r.width / sum.x : 1, sum.y > r.height && sum.y > 0 ? r.height / sum.y : 1);
  float xs[4] = {r.x, r.x + lo.x * fit.x, r.x + r.width - hi.x * fit.x, r.x + r.width};
  float ys[4] = {r.y, r.y + lo.y * fit.y, r.y + r.height - hi.y * fit.y, r.y + r.height};
  Vec2 size = glm::max(regionSize, Vec2(1));
  // UVs use the unshrunk borders, so a squeezed corner still shows its whole artwork.
  float us[4] = {0, lo.x / size.x, 1 - hi.x / size.x, 1};
  float vs[4] = {0, lo.y / size.y, 1 - hi.y / size.y, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Skips cells without area, such as a zero border or a middle squeezed out.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      out.AddQuad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, uv({us[i], vs[j]}), uv({us[i + 1], vs[j + 1]}), c);
    }
}
}  // namespace

void Image::SetFillAmount(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Image::BuildMesh(UiMesh& out) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  UvMap uv;
  Vec2 regionSize(0);
  if (sprite) {
    out.texture = ui::GetTexture(sprite.texture);
    if (out.texture) {
      // Region pixels need the texture's size to become UVs; without a texture the map stays at
      // 0..1 and regionSize at zero, which also turns preserveAspect off.
      Vec2 texSize(float(out.texture->width), float(out.texture->height));
      regionSize = texSize;
      if (sprite.region.z > 0 && sprite.region.w > 0) {
        regionSize = Vec2(sprite.region.z, sprite.region.w);
        uv.min = Vec2(sprite.region.x, sprite.region.y) / texSize;
        uv.max = Vec2(sprite.region.x + sprite.region.z, sprite.region.y + sprite.region.w) / texSize;
      }
    }
  }
  // Returns before the aspect and fill steps, so neither affects sliced images.
  if (type == ImageType::Sliced) {
    BuildSliced(out, r, uv, color, sprite.border, regionSize);
    return;
  }
  if (preserveAspect && regionSize.x > 0 && regionSize.y > 0) {
    float aspect = regionSize.x / regionSize.y;
    Vec2 c = r.center(), s = r.size();
    // Shrinks the side that is too long: a 200x100 region in a 100x100 rectangle gives 100x50.
    if (s.x / s.y > aspect) s.x = s.y * aspect;
    else s.y = s.x / aspect;
    r = {c.x - s.x * 0.5f, c.y - s.y * 0.5f, s.x, s.y};
  }
  // Clamped again because fillAmount is a public field that can be set without SetFillAmount.
  float amount = std::clamp(fillAmount, 0.0f, 1.0f);
  if (type == ImageType::Simple || amount >= 1.0f) {
    out.AddQuad(r.min(), r.max(), uv.min, uv.max, color);
    return;
  }
  if (amount <= 0) return;
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      float w = r.width * amount;
      bool fromRight = fillOrigin == fill_origin::kRight;
      float x0 = fromRight ? r.x + r.width - w : r.x;
      // UVs are cropped with the quad, so the picture is revealed rather than squashed: amount
      // 0.25 from the right draws the last quarter with u from 0.75 to 1.
      float f0 = fromRight ? 1 - amount : 0, f1 = fromRight ? 1 : amount;
      out.AddQuad({x0, r.y}, {x0 + w, r.y + r.height}, uv({f0, 0}), uv({f1, 1}), color);
      break;
    }
    case FillMethod::Vertical: {
      float h = r.height * amount;
      bool fromTop = fillOrigin == fill_origin::kTop;
      float y0 = fromTop ? r.y + r.height - h : r.y;
      float f0 = fromTop ? 1 - amount : 0, f1 = fromTop ? 1 : amount;
      out.AddQuad({r.x, y0}, {r.x + r.width, y0 + h}, uv({0, f0}), uv({1, f1}), color);
      break;
    }
    case FillMethod::Radial360: BuildRadial(out, r, uv, color, amount, fillOrigin, fillClockwise); break;
  }
}

}  // namespace rf
