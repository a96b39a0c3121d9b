#pragma once
// Inside the physics layer only. A uniform grid over the ground plane (x and z) holding every
// broadphase proxy, for the scene queries. A ray walks the cells it crosses, nearest first, and
// can stop as soon as its nearest hit lies before the next cell; a short sweep or a box test
// looks only in the cells it covers. Either way a query meets the bodies near it and few others,
// however many share the level, where a walk of Bullet's trees visits more nodes the more bodies
// there are (a sight ray across a crowd of 400 passes the boxes of all the groups it crosses).
// Bodies too big for the grid (the ground, a terrain) are tried by every query.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace rf::detail {

class QueryGrid {
 public:
  /// Cell side, metres: a few people wide (measured best on the crowd of the stress run).
  static constexpr float kCell = 3.0f;
  /// A body covering more cells than this is tried by every query instead.
  static constexpr int kMaxBodyCells = 256;
  /// Queries covering more cells than these walk Bullet's trees instead.
  static constexpr int kMaxRayCells = 2048;
  static constexpr int kMaxBoxCells = 64;

  void Insert(btBroadphaseProxy* p);
  /// After the proxy's box (m_aabbMin, m_aabbMax) changed.
  void Update(btBroadphaseProxy* p);
  void Remove(btBroadphaseProxy* p);

  /// After the proxy's layer bits (m_collisionFilterGroup) changed.
  void Regroup(btBroadphaseProxy* p) { Refresh(p, RangeFor(p)); }

  // Every query offers only proxies on a layer in `mask`.
  /// The segment `from`-`to`: every proxy whose box it crosses goes to `cb.process`, nearest
  /// cells first, within the box `lo`-`hi` that holds every proxy. With `limit` (the hit
  /// fraction the caller keeps, lowered as it finds hits) the walk ends at the first cell
  /// beyond it. False when the segment crosses too many cells for the grid.
  bool Ray(const btVector3& from, const btVector3& to, const btVector3& lo, const btVector3& hi,
           const btScalar* limit, uint32_t mask, btBroadphaseRayCallback& cb);
  /// A box `boxMin`-`boxMax` (about the origin) swept along `from`-`to`, as Bullet's sweeps ask.
  bool Sweep(const btVector3& from, const btVector3& to, const btVector3& boxMin, const btVector3& boxMax,
             uint32_t mask, btBroadphaseRayCallback& cb);
  /// Every proxy whose box overlaps `lo`-`hi`.
  bool Box(const btVector3& lo, const btVector3& hi, uint32_t mask, btBroadphaseAabbCallback& cb);

  /// A proxy in a cell, with copies of its box and layer bits so that a query looks at nothing
  /// else until both meet it (a sight ray passes a packed crowd's hit zones by their bits).
  struct Entry {
    float lo[3], hi[3];
    uint32_t group;
    bool shared;  // in more than one cell: a query must not offer it twice
    btBroadphaseProxy* proxy;
  };

 private:
  struct Range {
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    bool large = false;
    bool present = false;
  };
  /// A cell's entries sit in a chain of chunks from one pool, reused as bodies come and go: a
  /// body crossing into another cell takes a chunk another has given back, so steady play
  /// allocates nothing.
  static constexpr int kChunkEntries = 6;
  struct Chunk {
    // First, so that a cell of one body costs a query one cache line.
    uint32_t count = 0;
    uint32_t next = 0;  // the next chunk of the cell (or of the free list); 0 for none
    Entry entries[kChunkEntries];
  };

  static Range RangeOf(const btBroadphaseProxy* p);
  void Add(btBroadphaseProxy* p, Range& r);
  void Drop(btBroadphaseProxy* p, const Range& r);
  /// The first chunk of a cell (0 for none), or null outside the window.
  uint32_t* Head(int x, int z) {
    const unsigned ux = unsigned(x - _x0), uz = unsigned(z - _z0);
    if (ux >= unsigned(_width) || uz >= unsigned(_depth)) return nullptr;
    return &_window[size_t(uz) * size_t(_width) + ux];
  }
  /// Calls `f(entry)` for each entry of the cell at x, z.
  template <class F>
  void ForEach(int x, int z, F&& f) {
    const uint32_t* head = Head(x, z);
    for (uint32_t c = head ? *head : 0; c; c = _chunks[c].next) {
      Chunk& chunk = _chunks[c];
      for (uint32_t i = 0; i < chunk.count; ++i) f(chunk.entries[i]);
    }
  }
  uint32_t NewChunk();
  /// Widens the window to hold the range; false when it would grow past kMaxWindow.
  bool Cover(const Range& r);
  Range& RangeFor(const btBroadphaseProxy* p);
  /// Whether the entry's proxy has already been offered to the current query; marks it if not.
  bool Seen(const Entry& e);
  void Refresh(const btBroadphaseProxy* p, const Range& r);
  void NextQuery();

  // The cells of a window over the level, row by row: each the first chunk of its entries (0 for
  // an empty cell). Lookups along a ray stay within a small array.
  static constexpr int kMaxWindow = 1024;  // cells a side: 2 km
  static constexpr int kWindowMargin = 16;
  int _x0 = 0, _z0 = 0, _width = 0, _depth = 0;
  std::vector<uint32_t> _window;
  std::vector<Chunk> _chunks = std::vector<Chunk>(1);  // chunk 0 stands for none
  uint32_t _free = 0;                                  // the first free chunk
  std::vector<Range> _ranges;   // by proxy id
  // By proxy id: where each of its entries sits, cell by cell (rows of its range), as chunk
  // index * kChunkEntries + slot, so that a body moving within its cells rewrites its entries
  // without looking for them among a crowd's.
  std::vector<std::vector<uint32_t>> _places;
  uint32_t& PlaceOf(const btBroadphaseProxy* p, const Range& r, int x, int z) {
    return _places[size_t(p->m_uniqueId)][size_t(z - r.z0) * size_t(r.x1 - r.x0 + 1) + size_t(x - r.x0)];
  }
  std::vector<uint32_t> _seen;  // by proxy id: the last query that offered it
  uint32_t _query = 0;
  std::vector<btBroadphaseProxy*> _large;  // too big for the grid, or outside its window
};

}  // namespace rf::detail
