#include "engine/ui/text.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace rf {
namespace {
float PixelsPerUnit(const Text& t) {
  float s = std::abs(t.gameObject()->transform().lossyScale().y);
  return s > 1e-4f ? s : 1.0f;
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

TextLayout Text::Layout(float ppu) {
  TextLayout out;
  Font* f = Font::Get(font);
  RectTransform* rt = rectTransform();
  if (!f || !rt) return out;
  int size = EffectiveSize(ppu);
  FontAtlas& atlas = f->Atlas(int(std::lround(size * ppu)));
  // The atlas size is rounded to whole pixels; spread the difference over the layout.
  float k = float(atlas.pixelSize) / (size * ppu);
  Vec2 area = rt->size() * ppu * k;
  out = LayoutText(atlas, text, {area, alignment, wrap, lineSpacing});
  float toUnits = 1.0f / (ppu * k);
  for (auto& g : out.glyphs) {
    g.min *= toUnits;
    g.max *= toUnits;
  }
  out.width *= toUnits;
  out.height *= toUnits;
  return out;
}

void Text::BuildMesh(UiMesh& out) {
  if (text.empty()) return;
  Font* f = Font::Get(font);
  RectTransform* rt = rectTransform();
  if (!f || !rt) return;
  float ppu = PixelsPerUnit(*this);
  TextLayout l = Layout(ppu);
  int size = EffectiveSize(ppu);
  out.texture = &f->Atlas(int(std::lround(size * ppu))).texture;
  Vec2 origin = rt->rect().min();
  for (auto& g : l.glyphs) out.AddQuad(origin + g.min, origin + g.max, g.uvMin, g.uvMax, color);
}

}  // namespace rf
