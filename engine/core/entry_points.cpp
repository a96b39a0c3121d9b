#include "engine/core/entry_points.h"

#include <map>

namespace rf {
namespace {
using Table = std::unordered_map<std::type_index, std::map<std::string, EntryPoints::Fn, std::less<>>>;
Table& Entries() {
  static Table t;
  return t;
}
const EntryPoints::Fn* Find(const Component& c, std::string_view name) {
  auto& t = Entries();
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
  // Copy: an entry point may add or remove components.
  std::vector<Handle<Component>> list;
  for (auto& c : o.components()) list.emplace_back(c.get());
  for (auto& h : list)
    if (Component* c = h.Get(); c && c->enabled()) n += Invoke(*c, name, arg);
  return n;
}

bool EntryPoints::Has(const Component& c, std::string_view name) { return Find(c, name) != nullptr; }

}  // namespace rf
