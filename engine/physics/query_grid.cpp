/*
 * Files bodies by the square cells their boxes cover on the x-z plane, so that a ray, swept box or
 * box query tries only nearby bodies. Insert, Update and Remove keep a cell range per body, box
 * copies in each cell's chain of chunks, and the place of each copy. Bodies too far out or too
 * wide go to _large, which a query tries in full before its cells. Ray, Sweep and Box return false
 * before offering a body when the area is too big or far. Queries share one set of stamps, so one
 * must end before the next begins.
 */
#include "engine/physics/query_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace rf::detail {
namespace {

using QueryGridEntry = QueryGrid::Entry;

// Boxes are widened by this much when placed, so a ray that passes a cell's corner within
// rounding still meets whatever lies at that corner.
constexpr float kPad = 1e-3f;
// Coordinates beyond this are a body that has flown off: it is tried by every query.
constexpr float kFar = 1e6f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Floor rather than a plain cast, which rounds toward zero: half a cell below the origin must give
// -1, or cell 0 would be twice as wide as the others.
int CellOf(float v) { return int(std::floor(v / QueryGrid::kCell)); }

/// The segment p + t d, t in [0, 1], set up once for the many boxes a query tries.
struct Segment {
  float p[3], inv[3];
  bool flat[3];  // no motion along the axis
  // A flat axis gets an inverse of 0 to avoid dividing by almost nothing; Meets never uses it and
  // looks at the start point alone there.
  Segment(const btVector3& from, const btVector3& d) {
    for (int i = 0; i < 3; ++i) {
      p[i] = float(from[i]);
      flat[i] = std::abs(float(d[i])) < 1e-12f;
      inv[i] = flat[i] ? 0.0f : 1.0f / float(d[i]);
    }
  }
  /// Whether it meets the box lo-hi (touching counts).
  bool Meets(const float lo[3], const float hi[3]) const {
    // Narrows [t0, t1] to the part of the segment inside the box on every axis so far. From 0 with
    // motion 10, a box spanning 4 to 6 leaves 0.4 to 0.6; from 10 with motion -10, the two ends
    // come out reversed and are swapped.
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
      if (flat[i]) {
        if (p[i] < lo[i] || p[i] > hi[i]) return false;
        continue;
      }
      float a = (lo[i] - p[i]) * inv[i], b = (hi[i] - p[i]) * inv[i];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      if (t0 > t1) return false;
    }
    return true;
  }
  bool Meets(const btVector3& lo, const btVector3& hi) const {
    const float l[3] = {float(lo.x()), float(lo.y()), float(lo.z())};
    const float h[3] = {float(hi.x()), float(hi.y()), float(hi.z())};
    return Meets(l, h);
  }
};

bool BoxesOverlap(const btVector3& aLo, const btVector3& aHi, const btVector3& bLo, const btVector3& bHi) {
  return aLo.x() <= bHi.x() && bLo.x() <= aHi.x() && aLo.y() <= bHi.y() && bLo.y() <= aHi.y() &&
         aLo.z() <= bHi.z() && bLo.z() <= aHi.z();
}

// The copy lets a cell walk test a body without reading its proxy. It goes stale as soon as the
// proxy's box or group changes, until Update refreshes it.
void CopyBox(QueryGridEntry& e, const btBroadphaseProxy* p) {
  for (int i = 0; i < 3; ++i) {
    e.lo[i] = float(p->m_aabbMin[i]);
    e.hi[i] = float(p->m_aabbMax[i]);
  }
  e.group = uint32_t(p->m_collisionFilterGroup);
}

bool InMask(const btBroadphaseProxy* p, uint32_t mask) { return (uint32_t(p->m_collisionFilterGroup) & mask) != 0; }

/// The cells the box lo-hi covers on the ground plane, widened by `pad`; none for a box out past
/// kFar (or not a number), which no cell holds.
struct Cells {
  int x0, z0, x1, z1;
  int64_t count() const { return int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1); }
};
std::optional<Cells> CellsOf(const btVector3& lo, const btVector3& hi, float pad = 0) {
  // Height is not tested, since y picks no cell. The negated less-than is what turns NaN away, as
  // every comparison with NaN is false.
  for (float v : {float(lo.x()), float(lo.z()), float(hi.x()), float(hi.z())})
    if (!(std::abs(v) < kFar)) return std::nullopt;
  return Cells{CellOf(float(lo.x()) - pad), CellOf(float(lo.z()) - pad), CellOf(float(hi.x()) + pad),
               CellOf(float(hi.z()) + pad)};
}

}  // namespace

QueryGrid::Range QueryGrid::RangeOf(const btBroadphaseProxy* p) {
  Range r;
  r.present = true;
  // The padding affects only which cells are chosen; the box copied into them stays exact, and
  // queries look up their own cells unpadded.
  const auto cells = CellsOf(p->m_aabbMin, p->m_aabbMax, kPad);
  if (!cells) {
    r.large = true;
    return r;
  }
  r.x0 = cells->x0, r.z0 = cells->z0, r.x1 = cells->x1, r.z1 = cells->z1;
  r.large = cells->count() > kMaxBodyCells;
  return r;
}

// _ranges, _places and _seen are all indexed by the proxy's unique id and grow together. With 8
// slots, id 8 makes 16 and id 40 makes 41. Growth moves the elements, so a reference returned
// earlier must not be used after a call with a new, higher id.
QueryGrid::Range& QueryGrid::RangeFor(const btBroadphaseProxy* p) {
  const size_t id = size_t(p->m_uniqueId);
  if (id >= _ranges.size()) {
    const size_t size = std::max(id + 1, _ranges.size() * 2);
    _ranges.resize(size);
    _places.resize(size);
    _seen.resize(size, 0);
  }
  return _ranges[id];
}

void QueryGrid::Insert(btBroadphaseProxy* p) {
  Range r = RangeOf(p);
  Add(p, r);
  // Stored after Add, which may have turned the range large; Drop later relies on this record to
  // know where the body is.
  RangeFor(p) = r;
}

void QueryGrid::Update(btBroadphaseProxy* p) {
  Range& old = RangeFor(p);
  if (!old.present) {
    Insert(p);
    return;
  }
  Range r = RangeOf(p);
  if (r.large == old.large && (r.large || (r.x0 == old.x0 && r.z0 == old.z0 && r.x1 == old.x1 && r.z1 == old.z1))) {
    Refresh(p, old);  // the same cells: only the copies of the box change
    return;
  }
  // Drop has to come first: it finds the copies through the body's old places, which Add resizes
  // and overwrites.
  Drop(p, old);
  Add(p, r);
  RangeFor(p) = r;
}

void QueryGrid::Remove(btBroadphaseProxy* p) {
  Range& r = RangeFor(p);
  if (!r.present) return;
  Drop(p, r);
  r = Range{};
}

// Takes the range by reference because a body the window cannot be stretched to cover becomes
// large here, and the caller must record that.
void QueryGrid::Add(btBroadphaseProxy* p, Range& r) {
  if (!r.large && !Cover(r)) r.large = true;
  if (r.large) {
    _large.push_back(p);
    return;
  }
  Entry e{};
  CopyBox(e, p);
  // A body in a single cell cannot be met twice by one query, so Seen skips the stamp for it.
  e.shared = r.x0 != r.x1 || r.z0 != r.z1;
  e.proxy = p;
  RangeFor(p);  // makes room for its places
  std::vector<uint32_t>& places = _places[size_t(p->m_uniqueId)];
  // Room at once for the four cells a small body straddles at most, so that walking across
  // cells never reallocates.
  if (places.capacity() < 4) places.reserve(4);
  places.resize(size_t(r.x1 - r.x0 + 1) * size_t(r.z1 - r.z0 + 1));
  for (int z = r.z0; z <= r.z1; ++z)
    for (int x = r.x0; x <= r.x1; ++x) {
      uint32_t* head = Head(x, z);
      // Only the first chunk of a chain may have room; those behind it are full. A new chunk
      // therefore goes in front, and Drop keeps the rule by always taking from the first. Index 0
      // means no chunk.
      if (!*head || _chunks[*head].count == kChunkEntries) {
        const uint32_t c = NewChunk();
        head = Head(x, z);
        _chunks[c].next = *head;
        *head = c;
      }
      Chunk& chunk = _chunks[*head];
      // A place packs chunk and slot into one number: if chunks held 8 entries, slot 2 of chunk 5
      // would be 42, and dividing by 8 gives both back.
      PlaceOf(p, r, x, z) = *head * kChunkEntries + chunk.count;
      chunk.entries[chunk.count++] = e;
    }
}

// Takes from the free list before growing the pool. A reused chunk still holds its old entries;
// the zero count is what makes them void.
uint32_t QueryGrid::NewChunk() {
  if (_free) {
    const uint32_t c = _free;
    _free = _chunks[c].next;
    _chunks[c].count = 0;
    _chunks[c].next = 0;
    return c;
  }
  _chunks.emplace_back();
  return uint32_t(_chunks.size() - 1);
}

// The range must be the one the body was added with, as it locates the places. Large bodies need
// nothing, because queries read their boxes straight from the proxy.
void QueryGrid::Refresh(const btBroadphaseProxy* p, const Range& r) {
  if (r.large) return;
  for (int z = r.z0; z <= r.z1; ++z)
    for (int x = r.x0; x <= r.x1; ++x)
      if (const uint32_t place = PlaceOf(p, r, x, z); place / kChunkEntries < _chunks.size())
        CopyBox(_chunks[place / kChunkEntries].entries[place % kChunkEntries], p);
}

void QueryGrid::Drop(btBroadphaseProxy* p, const Range& r) {
  if (r.large) {
    // The last body takes the vacated slot, so the order of _large is not kept.
    auto it = std::find(_large.begin(), _large.end(), p);
    if (it == _large.end()) return;
    *it = _large.back();
    _large.pop_back();
    return;
  }
  for (int z = r.z0; z <= r.z1; ++z)
    for (int x = r.x0; x <= r.x1; ++x) {
      uint32_t* head = Head(x, z);
      if (!head || !*head) continue;
      const uint32_t place = PlaceOf(p, r, x, z);
      Entry& gap = _chunks[place / kChunkEntries].entries[place % kChunkEntries];
      // The first chunk's last entry fills the gap (and its body learns where it went); an
      // emptied first chunk goes back to the pool.
      Chunk& first = _chunks[*head];
      const uint32_t last = *head * kChunkEntries + first.count - 1;
      if (last != place) {
        gap = first.entries[first.count - 1];
        // The moved entry's place is looked up through its own body's range, since each body lays
        // out its places by the cells it covers itself.
        PlaceOf(gap.proxy, _ranges[size_t(gap.proxy->m_uniqueId)], x, z) = place;
      }
      if (--first.count == 0) {
        const uint32_t freed = *head;
        *head = first.next;
        first.next = _free;
        _free = freed;
      }
    }
}

// Makes the window hold the range, or returns false and leaves it untouched when that would exceed
// kMaxWindow on a side.
bool QueryGrid::Cover(const Range& r) {
  if (r.x0 >= _x0 && r.z0 >= _z0 && r.x1 < _x0 + _width && r.z1 < _z0 + _depth) return true;
  // The window only grows: steady play, its bodies within the level, never widens it.
  int x0 = std::min(r.x0, _x0) - kWindowMargin, z0 = std::min(r.z0, _z0) - kWindowMargin;
  int x1 = std::max(r.x1, _x0 + _width - 1) + kWindowMargin, z1 = std::max(r.z1, _z0 + _depth - 1) + kWindowMargin;
  // An empty window has no edges to join, and using its origin would stretch the new one toward it
  // for nothing.
  if (_width == 0) {
    x0 = r.x0 - kWindowMargin, z0 = r.z0 - kWindowMargin;
    x1 = r.x1 + kWindowMargin, z1 = r.z1 + kWindowMargin;
  }
  if (int64_t(x1) - x0 + 1 > kMaxWindow || int64_t(z1) - z0 + 1 > kMaxWindow) return false;
  const int width = x1 - x0 + 1, depth = z1 - z0 + 1;
  std::vector<uint32_t> window(size_t(width) * size_t(depth), 0);
  // Each cell keeps its world coordinates and only its index shifts: if the low x edge moves from
  // 0 to -4, old column 0 lands in column 4.
  for (int z = 0; z < _depth; ++z)
    std::copy_n(&_window[size_t(z) * size_t(_width)], _width,
                &window[size_t(z + _z0 - z0) * size_t(width) + size_t(_x0 - x0)]);
  _window = std::move(window);
  _x0 = x0, _z0 = z0, _width = width, _depth = depth;
  return true;
}

// Asking also stamps the body, so the queries call this last, once the mask and box tests have
// passed and the body is about to be offered.
bool QueryGrid::Seen(const Entry& e) {
  if (!e.shared) return false;
  uint32_t& s = _seen[size_t(e.proxy->m_uniqueId)];
  if (s == _query) return true;
  s = _query;
  return false;
}

void QueryGrid::NextQuery() {
  // Stamps start at 0, so a query numbered 0 would take unstamped bodies for seen. On wraparound
  // all stamps are cleared and counting restarts at 1.
  if (++_query == 0) {
    std::fill(_seen.begin(), _seen.end(), 0u);
    _query = 1;
  }
}

bool QueryGrid::Ray(const btVector3& from, const btVector3& to, const btVector3& lo, const btVector3& hi,
                    const btScalar* limit, uint32_t mask, btBroadphaseRayCallback& cb) {
  const btVector3 d = to - from;
  // Only the part of the segment inside the bodies' bounds is walked.
  float t0 = 0, t1 = 1;
  // A miss here returns true, a finished query with nothing to offer. The bounds must therefore
  // enclose the large bodies too, as they have not been tried yet.
  for (int i = 0; i < 3; ++i) {
    if (std::abs(float(d[i])) < 1e-12f) {
      if (from[i] < lo[i] || from[i] > hi[i]) return true;
      continue;
    }
    float a = float(lo[i] - from[i]) / float(d[i]), b = float(hi[i] - from[i]) / float(d[i]);
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return true;
  }
  const float ax = float(from.x() + d.x() * t0), az = float(from.z() + d.z() * t0);
  const float bx = float(from.x() + d.x() * t1), bz = float(from.z() + d.z() * t1);
  if (!(std::abs(ax) < kFar && std::abs(az) < kFar && std::abs(bx) < kFar && std::abs(bz) < kFar)) return false;
  int cx = CellOf(ax), cz = CellOf(az);
  const int ex = CellOf(bx), ez = CellOf(bz);
  // The walk crosses one cell edge at a time, so this is the exact number of moves: from (0, 0) to
  // (3, -2) takes 5 and visits 6 cells.
  const int64_t steps = int64_t(std::abs(ex - cx)) + int64_t(std::abs(ez - cz));
  if (steps >= kMaxRayCells) return false;

  NextQuery();
  const Segment segment(from, d);
  // Large bodies are in no cell and are listed once, so they need no stamp. The callback must not
  // insert or remove bodies, which could change this list while it is being walked.
  for (btBroadphaseProxy* p : _large)
    if (InMask(p, mask) && segment.Meets(p->m_aabbMin, p->m_aabbMax)) cb.process(p);

  const int sx = d.x() > 0 ? 1 : -1, sz = d.z() > 0 ? 1 : -1;
  float tx = kInf, tz = kInf, dtx = kInf, dtz = kInf;
  if (std::abs(float(d.x())) > 1e-12f) {
    // The fraction of the whole segment at which x leaves the current cell: through the high edge,
    // cx + 1, when moving up and the low edge, cx, when moving down. It is measured from the
    // original start, not the clipped one, so it compares directly with the limit.
    tx = (float(cx + (sx > 0)) * kCell - float(from.x())) / float(d.x());
    dtx = kCell / std::abs(float(d.x()));
  }
  if (std::abs(float(d.z())) > 1e-12f) {
    tz = (float(cz + (sz > 0)) * kCell - float(from.z())) / float(d.z());
    dtz = kCell / std::abs(float(d.z()));
  }
  for (int64_t n = 0;; ++n) {
    ForEach(cx, cz, [&](const Entry& e) {
      if ((e.group & mask) && segment.Meets(e.lo, e.hi) && !Seen(e)) cb.process(e.proxy);
    });
    if (n == steps) break;
    // Every hit nearer than the next cell's entry has been offered by now.
    if (limit && *limit <= std::min(tx, tz)) break;
    // An axis that has reached its end cell moves no further, even if rounding puts its crossing
    // first, so the walk ends exactly at (ex, ez).
    if (cx != ex && (cz == ez || tx < tz)) {
      cx += sx;
      tx += dtx;
    } else {
      cz += sz;
      tz += dtz;
    }
  }
  return true;
}

bool QueryGrid::Sweep(const btVector3& from, const btVector3& to, const btVector3& boxMin, const btVector3& boxMax,
                      uint32_t mask, btBroadphaseRayCallback& cb) {
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  lo += boxMin;
  hi += boxMax;
  // These cells fill the whole rectangle around the sweep, not just its path, so a long diagonal
  // sweep reaches the cell limit sooner than one along an axis.
  const auto cells = CellsOf(lo, hi);
  if (!cells || cells->count() > kMaxBoxCells) return false;
  NextQuery();
  const btVector3 d = to - from;
  // A box swept along the segment meets another box where the segment meets that box grown by
  // the swept one.
  const Segment segment(from, d);
  const float grow[3] = {float(boxMax.x()), float(boxMax.y()), float(boxMax.z())};
  const float shrink[3] = {float(boxMin.x()), float(boxMin.y()), float(boxMin.z())};
  auto meets = [&](const float lo[3], const float hi[3]) {
    // A swept box of -0.5 to 0.5 turns a body spanning 4 to 6 into 3.5 to 6.5, the positions of
    // the sweep's origin at which the two touch.
    const float l[3] = {lo[0] - grow[0], lo[1] - grow[1], lo[2] - grow[2]};
    const float h[3] = {hi[0] - shrink[0], hi[1] - shrink[1], hi[2] - shrink[2]};
    return segment.Meets(l, h);
  };
  for (btBroadphaseProxy* p : _large)
    if (InMask(p, mask) && segment.Meets(p->m_aabbMin - boxMax, p->m_aabbMax - boxMin)) cb.process(p);
  for (int z = cells->z0; z <= cells->z1; ++z)
    for (int x = cells->x0; x <= cells->x1; ++x)
      ForEach(x, z, [&](const Entry& e) {
        if ((e.group & mask) && meets(e.lo, e.hi) && !Seen(e)) cb.process(e.proxy);
      });
  return true;
}

bool QueryGrid::Box(const btVector3& lo, const btVector3& hi, uint32_t mask, btBroadphaseAabbCallback& cb) {
  const auto cells = CellsOf(lo, hi);
  if (!cells || cells->count() > kMaxBoxCells) return false;
  NextQuery();
  for (btBroadphaseProxy* p : _large)
    if (InMask(p, mask) && BoxesOverlap(lo, hi, p->m_aabbMin, p->m_aabbMax)) cb.process(p);
  const float l[3] = {float(lo.x()), float(lo.y()), float(lo.z())};
  const float h[3] = {float(hi.x()), float(hi.y()), float(hi.z())};
  for (int z = cells->z0; z <= cells->z1; ++z)
    for (int x = cells->x0; x <= cells->x1; ++x)
      ForEach(x, z, [&](const Entry& e) {
        // The same closed test as BoxesOverlap, made on the copied floats: boxes that only share a
        // face count as overlapping.
        if ((e.group & mask) && e.lo[0] <= h[0] && l[0] <= e.hi[0] && e.lo[1] <= h[1] && l[1] <= e.hi[1] &&
            e.lo[2] <= h[2] && l[2] <= e.hi[2] && !Seen(e))
          cb.process(e.proxy);
      });
  return true;
}

}  // namespace rf::detail
