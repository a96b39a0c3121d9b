#include "engine/ui/text.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace rf {
namespace {
// Glyphs are baked for the canvas scale only: an object's own scale (a button popping in)
// stretches them rather than baking a new atlas for every step of the animation.
float PixelsPerUnit(const Text& t) {
  RectTransform* rt = t.rectTransform();
  Canvas* canvas = rt ? rt->canvas() : nullptr;
  return canvas ? canvas->scaleFactor() : 1.0f;
}
}  // namespace

int Text::EffectiveSize(float ppu) {
  if (!bestFit) return fontSize;
  Font* f = Font::Get(font);
  RectTransform* rt = rectTransform();
  if (!f || !rt) return fontSize;
  // Measure once at the largest size; advances and line heights scale with the size.
  int lo = std::max(1, minSize), hi = std::max(lo, maxSize);
  FontAtlas& ref = f->Atlas(int(std::lround(hi * ppu)));
  Vec2 area = rt->size() * ppu;
  auto fits = [&](int size) {
    float k = float(ref.pixelSize) / (size * ppu);
    TextLayoutSettings st{area * k, alignment, wrap, lineSpacing};
    TextLayout l = LayoutText(ref, text, st);
    return l.height <= st.area.y + 0.5f && l.width <= st.area.x + 0.5f;
  };
  if (fits(hi)) return hi;
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

const Text::Cache* Text::Cached(float ppu) {
  Font* f = Font::Get(font);
  RectTransform* rt = rectTransform();
  if (!f || !rt) return nullptr;
  Vec2 area = rt->size();
  Cache& c = _cache;
  if (c.atlas && c.text == text && c.font == font && c.fontSize == fontSize && c.minSize == minSize &&
      c.maxSize == maxSize && c.alignment == alignment && c.wrap == wrap && c.bestFit == bestFit &&
      c.lineSpacing == lineSpacing && c.ppu == ppu && c.area == area)
    return &c;
  c.text = text;
  c.font = font;
  c.fontSize = fontSize;
  c.minSize = minSize;
  c.maxSize = maxSize;
  c.alignment = alignment;
  c.wrap = wrap;
  c.bestFit = bestFit;
  c.lineSpacing = lineSpacing;
  c.ppu = ppu;
  c.area = area;
  c.size = EffectiveSize(ppu);
  c.atlas = &f->Atlas(int(std::lround(c.size * ppu)));
  // The atlas size is rounded to whole pixels; spread the difference over the layout.
  float k = float(c.atlas->pixelSize) / (c.size * ppu);
  c.layout = LayoutText(*c.atlas, text, {area * ppu * k, alignment, wrap, lineSpacing});
  float toUnits = 1.0f / (ppu * k);
  for (auto& g : c.layout.glyphs) {
    g.min *= toUnits;
    g.max *= toUnits;
  }
  c.layout.width *= toUnits;
  c.layout.height *= toUnits;
  return &c;
}

TextLayout Text::Layout(float ppu) {
  const Cache* c = Cached(ppu);
  return c ? c->layout : TextLayout{};
}

void Text::BuildMesh(UiMesh& out) {
  if (text.empty()) return;
  const Cache* c = Cached(PixelsPerUnit(*this));
  if (!c) return;
  out.texture = &c->atlas->texture;
  Vec2 origin = rectTransform()->rect().min();
  // Glyphs were placed on whole pixels of the atlas size; put the box's corner on a whole
  // screen pixel too, so they stay sharp (unrotated texts at the canvas scale).
  const Mat4& m = transform().localToWorld();
  float ppu = c->ppu;
  if (std::abs(m[0][1]) < 1e-6f && std::abs(m[1][0]) < 1e-6f && std::abs(std::abs(m[0][0]) - ppu) < 1e-4f * ppu) {
    Vec2 screen = Vec2(m * Vec4(origin, 0, 1));
    origin += (glm::round(screen) - screen) / ppu;
  }
  if (shadowColor.a > 0) {
    // The shadow keeps the text's own fade.
    Color shade{shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * color.a};
    for (auto& g : c->layout.glyphs)
      out.AddQuad(origin + shadowOffset + g.min, origin + shadowOffset + g.max, g.uvMin, g.uvMax, shade);
  }
  for (auto& g : c->layout.glyphs) out.AddQuad(origin + g.min, origin + g.max, g.uvMin, g.uvMax, color);
}

}  // namespace rf
