#pragma once
// Weak handles with a generation: a handle to a destroyed object or component reads as absent,
// even when its slot has been reused.
#include <cstdint>
#include <vector>

namespace rf {

struct HandleId {
  uint32_t index = 0;  // 0 is never a live slot
  uint32_t generation = 0;
  bool operator==(const HandleId&) const = default;
  explicit operator bool() const { return index != 0; }
};

namespace detail {
/// While true on a thread, new components get their handle only when added to an object:
/// scene loading builds components on a worker thread, and the table belongs to the main one.
extern thread_local bool t_deferHandles;

/// The process-wide slot table behind every handle (main thread only).
class HandleTable {
 public:
  static HandleTable& Get();
  HandleId Allocate(void* target);
  void Release(HandleId id);
  void* Resolve(HandleId id) const {
    if (id.index == 0 || id.index >= _slots.size()) return nullptr;
    const Slot& s = _slots[id.index];
    return s.generation == id.generation ? s.target : nullptr;
  }

 private:
  struct Slot {
    void* target = nullptr;
    uint32_t generation = 1;
  };
  std::vector<Slot> _slots{Slot{}};
  std::vector<uint32_t> _free;
};
}  // namespace detail

/// Weak reference to a GameObject or Component (or anything that registers a HandleId).
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) { *this = target; }
  Handle& operator=(T* target) {
    _id = target ? target->handleId() : HandleId{};
    _ptr = target;
    return *this;
  }
  T* Get() const { return detail::HandleTable::Get().Resolve(_id) ? _ptr : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  HandleId id() const { return _id; }
  bool operator==(const Handle& o) const { return _id == o._id; }
  bool operator==(const T* o) const { return Get() == o; }
  /// Points the handle at another target of the same type (used when remapping copies).
  void Reset(T* target) { *this = target; }

 private:
  HandleId _id;
  T* _ptr = nullptr;
};

}  // namespace rf
