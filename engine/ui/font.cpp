/*
 * Loads TrueType files, bakes a fixed set of glyphs per pixel size into a square atlas, and places
 * text as quads that sample it. Font::Get caches fonts by path and Atlas caches by size, so both
 * hand out pointers and references to objects they keep owning. LayoutText decodes UTF-8, breaks
 * the code points into lines, then walks a pen along each baseline. stb_truetype counts y
 * downward, so rows and offsets are flipped once at baking and layout works with y up.
 */
#include "engine/ui/font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/core/log.h"

namespace rf {
namespace {
struct Range {
  uint32_t first;
  int count;
};
// Latin-1 plus the punctuation and arrows the game's texts use.
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x2013, 2}, {0x2022, 1}, {0x2026, 1}, {0x2190, 4}, {0xFFFD, 1}};

std::string FontFile(std::string_view path) {
  std::string p(path);
  if (p.empty()) p = "fonts/DejaVuSans.ttf";
  if (p == "bold") p = "fonts/DejaVuSans-Bold.ttf";
  std::string found = ui::ResolveAssetPath(p);
  if (!found.empty()) return found;
  // The same fonts as Debian's fonts-dejavu-core installs them.
  auto slash = p.rfind('/');
  // Only the file name is kept: fonts/DejaVuSans.ttf is looked up as DejaVuSans.ttf in the system
  // folder.
  std::string system = "/usr/share/fonts/truetype/dejavu/" + p.substr(slash == std::string::npos ? 0 : slash + 1);
  return ui::ResolveAssetPath(system);
}
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+2026 comes out as E2 80 A6: the top 4 bits, then two groups of 6.
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}
}  // namespace

struct Font::Impl {
  // The font info keeps a pointer into these bytes, so they must stay put and live as long as it
  // does.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
};

Font::~Font() = default;

Font* Font::Get(std::string_view path) {
  static std::map<std::string, std::unique_ptr<Font>, std::less<>> cache;
  if (auto it = cache.find(path); it != cache.end()) return it->second.get();
  std::string file = FontFile(path);
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::unique_ptr<Font> font(new Font());
  font->_impl = std::make_unique<Impl>();
  font->_impl->data = std::move(data);
  auto& impl = *font->_impl;
  if (file.empty() || impl.data.empty() ||
      !stbtt_InitFont(&impl.info, impl.data.data(), stbtt_GetFontOffsetForIndex(impl.data.data(), 0))) {
    log::Error("font " + std::string(path.empty() ? "(default)" : path) + " cannot be loaded");
    // The failure is cached too, so later calls return null without reading or logging again.
    cache[std::string(path)] = nullptr;
    return nullptr;
  }
  return (cache[std::string(path)] = std::move(font)).get();
}

FontAtlas& Font::Atlas(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 4, 200);
  for (auto& a : _atlases)
    if (a->pixelSize == pixelSize) return *a;
  // Held by unique_ptr so that references handed out earlier survive growth of the list.
  auto atlas = std::make_unique<FontAtlas>();
  atlas->pixelSize = pixelSize;
  const stbtt_fontinfo& info = _impl->info;
  float scale = stbtt_ScaleForMappingEmToPixels(&info, float(pixelSize));
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  atlas->ascent = asc * scale;
  atlas->descent = desc * scale;
  atlas->lineGap = gap * scale;

  int total = 0;
  for (auto& r : kRanges) total += r.count;
  std::vector<stbtt_packedchar> chars(static_cast<size_t>(total));
  std::vector<unsigned char> bitmap;
  int side = 128;
  for (;; side *= 2) {
    bitmap.assign(size_t(side) * side, 0);
    stbtt_pack_context ctx;
    if (!stbtt_PackBegin(&ctx, bitmap.data(), side, side, 0, 1, nullptr)) break;
    std::vector<stbtt_pack_range> ranges;
    int offset = 0;
    for (auto& r : kRanges) {
      stbtt_pack_range pr{};
      // STBTT_POINT_SIZE selects em-based scaling, matching the metrics above; a plain number
      // would mean ascent-to-descent height.
      pr.font_size = STBTT_POINT_SIZE(float(pixelSize));
      pr.first_unicode_codepoint_in_range = int(r.first);
      pr.num_chars = r.count;
      pr.chardata_for_range = chars.data() + offset;
      offset += r.count;
      ranges.push_back(pr);
    }
    bool ok = stbtt_PackFontRanges(&ctx, _impl->data.data(), 0, ranges.data(), int(ranges.size())) != 0;
    stbtt_PackEnd(&ctx);
    // The side doubles from 128 until the glyphs fit; 4096 is the last try, kept whatever the
    // outcome.
    if (ok || side >= 4096) break;
  }
  // Bottom row first, like every UI texture.
  atlas->texture.width = atlas->texture.height = side;
  atlas->texture.channels = 1;
  atlas->texture.pixels.resize(bitmap.size());
  for (int y = 0; y < side; ++y)
    std::copy_n(bitmap.data() + size_t(side - 1 - y) * side, side, atlas->texture.pixels.data() + size_t(y) * side);
  float h = float(side);
  int i = 0;
  for (auto& r : kRanges)
    for (int k = 0; k < r.count; ++k, ++i) {
      const stbtt_packedchar& c = chars[size_t(i)];
      Glyph g;
      // Flipping swaps the edges: with h 128, packed rows 10 to 22 become 106 to 118.
      g.atlasMin = {float(c.x0), h - float(c.y1)};
      g.atlasMax = {float(c.x1), h - float(c.y0)};
      g.offsetMin = {c.xoff, -c.yoff2};
      g.offsetMax = {c.xoff2, -c.yoff};
      g.advance = c.xadvance;
      atlas->index[r.first + uint32_t(k)] = uint32_t(atlas->glyphs.size());
      atlas->glyphs.push_back(g);
    }
  _atlases.push_back(std::move(atlas));
  return *_atlases.back();
}

const Glyph& FontAtlas::Get(uint32_t codePoint) const {
  auto it = index.find(codePoint);
  // The question mark must be in the index; Font::Atlas bakes it with the first range.
  if (it == index.end()) it = index.find('?');
  return glyphs[it->second];
}

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto c = (unsigned char)s[i];
    // The lead byte's high bits give the count of continuation bytes; a stray continuation byte
    // gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool bad = false;
    for (int k = 1; k <= extra; ++k) {
      if (i + size_t(k) >= s.size() || ((unsigned char)s[i + k] >> 6) != 2) {
        bad = true;
        break;
      }
      cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
    }
    if (bad) {
      out.push_back(0xFFFD);
      // Only the lead byte is skipped, so a valid character right after a cut sequence is kept: E2
      // 41 reads as U+FFFD and A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(extra) + 1;
  }
  return out;
}

TextLayout LayoutText(const FontAtlas& atlas, std::string_view text, const TextLayoutSettings& st) {
  TextLayout out;
  std::vector<uint32_t> cps = DecodeUtf8(text);
  auto advance = [&](uint32_t cp) { return atlas.Get(cp).advance; };
  // Break into lines of code points.
  std::vector<std::vector<uint32_t>> lines;
  std::vector<uint32_t> line;
  float lineWidth = 0;
  size_t i = 0;
  // Running one step past the end pushes the last line, so empty text still has one line and the
  // height below never subtracts from zero.
  while (i <= cps.size()) {
    if (i == cps.size() || cps[i] == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      lineWidth = 0;
      ++i;
      continue;
    }
    // The next word with the spaces before it.
    size_t j = i;
    while (j < cps.size() && cps[j] == ' ') ++j;
    while (j < cps.size() && cps[j] != ' ' && cps[j] != '\n') ++j;
    float w = 0;
    for (size_t k = i; k < j; ++k) w += advance(cps[k]);
    // A word wider than the area stays whole, since an empty line takes it regardless; the 0.01
    // absorbs rounding in the sums.
    if (st.wrap && !line.empty() && lineWidth + w > st.area.x + 0.01f) {
      lines.push_back(std::move(line));
      line.clear();
      lineWidth = 0;
      while (i < j && cps[i] == ' ') ++i;  // a wrapped line does not start with spaces
      w = 0;
      for (size_t k = i; k < j; ++k) w += advance(cps[k]);
    }
    line.insert(line.end(), cps.begin() + long(i), cps.begin() + long(j));
    lineWidth += w;
    i = j;
  }
  const float textHeight = atlas.ascent - atlas.descent;
  const float step = atlas.lineHeight() * st.lineSpacing;
  // Three lines with a text height of 20 and a step of 24 give 20 + 48 = 68.
  out.height = textHeight + step * float(lines.size() - 1);
  // Relies on the enum's row-by-row order: MiddleRight is 5, so column 2, row 1.
  int col = int(st.alignment) % 3, row = int(st.alignment) / 3;
  // y grows upward from the box's bottom: for an area 100 high and text 40 high, the top is at
  // 100, 70 or 40.
  float top = row == 0 ? st.area.y : row == 1 ? (st.area.y + out.height) * 0.5f : out.height;
  float baseline = std::round(top - atlas.ascent);
  Vec2 texSize(float(atlas.texture.width), float(atlas.texture.height));
  for (auto& l : lines) {
    float w = 0;
    for (uint32_t cp : l) w += advance(cp);
    // Trailing spaces do not push a centred or right-aligned line.
    float trimmed = w;
    for (auto it = l.rbegin(); it != l.rend() && *it == ' '; ++it) trimmed -= advance(*it);
    out.width = std::max(out.width, trimmed);
    float pen = col == 0 ? 0 : col == 1 ? (st.area.x - trimmed) * 0.5f : st.area.x - trimmed;
    pen = std::round(pen);
    std::string text8;
    for (uint32_t cp : l) {
      const Glyph& g = atlas.Get(cp);
      if (g.atlasMax.x > g.atlasMin.x) {
        PlacedGlyph p;
        // Only the drawn position is rounded; the pen keeps its fraction so errors do not add up.
        // Advances of 7.4 draw at 0, 7 and 15.
        p.min = Vec2(std::round(pen) + g.offsetMin.x, baseline + g.offsetMin.y);
        p.max = p.min + (g.offsetMax - g.offsetMin);
        p.uvMin = g.atlasMin / texSize;
        p.uvMax = g.atlasMax / texSize;
        out.glyphs.push_back(p);
      }
      pen += g.advance;
      AppendUtf8(text8, cp);
    }
    out.lines.push_back(std::move(text8));
    // A whole-pixel step keeps the baselines on the pixel grid.
    baseline -= std::round(step);
  }
  return out;
}

}  // namespace rf
