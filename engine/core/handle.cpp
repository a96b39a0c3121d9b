/*
 * Hands out and recycles the slots behind weak handles. Release raises a slot's generation, so ids
 * from its earlier owner stop resolving once Allocate reuses it.
 */
#include "engine/core/handle.h"

namespace rf::detail {

thread_local bool t_deferHandles = false;

HandleTable& HandleTable::Get() {
  static HandleTable table;
  return table;
}

HandleId HandleTable::Allocate(void* target) {
  uint32_t index;
  if (!_free.empty()) {
    index = _free.back();
    _free.pop_back();
  } else {
    index = uint32_t(_slots.size());
    _slots.push_back({});
  }
  _slots[index].target = target;
  return {index, _slots[index].generation};
}

void HandleTable::Release(HandleId id) {
  // Stale ids stop here, so no slot enters the free list twice.
  if (Resolve(id) == nullptr) return;
  Slot& s = _slots[id.index];
  s.target = nullptr;
  // After {3, 1} is released, the next owner of slot 3 gets {3, 2}.
  ++s.generation;
  _free.push_back(id.index);
}

}  // namespace rf::detail
