/*
 * Maps a component's type and a name to a stored callable, so data can trigger component
 * operations by string. Add fills one process-wide table, and Find is the lookup shared by Invoke
 * and Has. InvokeOnObject runs Invoke over a snapshot of an object's components and counts the
 * calls that found an entry.
 */
#include "engine/core/entry_points.h"

#include <array>
#include <map>

namespace rf {
namespace {
using Table = std::unordered_map<std::type_index, std::map<std::string, EntryPoints::Fn, std::less<>>>;
// Built on first call, so a registration made during static initialisation finds the table ready.
Table& Entries() {
  static Table t;
  return t;
}
const EntryPoints::Fn* Find(const Component& c, std::string_view name) {
  auto& t = Entries();
  // The lookup uses this one type, so an entry registered under a base class is not found for a
  // derived component.
  auto it = t.find(std::type_index(typeid(c)));
  if (it == t.end()) return nullptr;
  auto f = it->second.find(name);
  return f == it->second.end() ? nullptr : &f->second;
}
}  // namespace

void EntryPoints::Add(std::type_index type, std::string name, Fn fn) { Entries()[type][std::move(name)] = std::move(fn); }

bool EntryPoints::Invoke(Component& c, std::string_view name, const EntryArg& arg) {
  const Fn* f = Find(c, name);
  if (!f) return false;
  (*f)(c, arg);
  return true;
}

int EntryPoints::InvokeOnObject(GameObject& o, std::string_view name, const EntryArg& arg) {
  int n = 0;
  // Copy: an entry point may add or remove components. Most objects have a handful, kept on
  // the stack (animation events fire every few frames on every animated character).
  constexpr size_t kInline = 16;
  // Fixed before any call, so components added by an entry point are not called in this pass. 16
  // components fit the array; 17 go to the vector, reserved once.
  const size_t count = o.components().size();
  std::array<Handle<Component>, kInline> inlined;
  std::vector<Handle<Component>> spilled;
  if (count > kInline) spilled.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Component* c = o.components()[i].get();
    if (count > kInline) spilled.emplace_back(c);
    else inlined[i] = Handle<Component>(c);
  }
  for (size_t i = 0; i < count; ++i) {
    const Handle<Component>& h = count > kInline ? spilled[i] : inlined[i];
    // Resolved just before the call: a component destroyed by an earlier entry point reads as
    // null, and one it disabled is skipped.
    if (Component* c = h.Get(); c && c->enabled()) n += Invoke(*c, name, arg);
  }
  return n;
}

bool EntryPoints::Has(const Component& c, std::string_view name) { return Find(c, name) != nullptr; }

}  // namespace rf
