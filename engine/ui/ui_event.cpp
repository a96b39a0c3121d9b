/*
 * Stores and runs the callbacks behind UI controls. A configured call finds its target through a
 * weak handle, picks components by type name and reaches the method by name through EntryPoints; a
 * name that does not resolve is logged and the run goes on. Code listeners are kept in a separate
 * list, removable by id or by key. Both lists are copied before running, so callbacks may edit
 * them.
 */
#include "engine/ui/ui_event.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace rf {

// None passes a default EntryArg. The return after the switch covers a value outside the enum,
// which then acts like Value.
EntryArg UiCall::Argument(const EntryArg& value) const {
  switch (argument) {
    case UiArgument::Value: return value;
    case UiArgument::None: return {};
    case UiArgument::Float: return floatArgument;
    case UiArgument::Int: return intArgument;
    case UiArgument::Bool: return boolArgument;
    case UiArgument::String: return stringArgument;
  }
  return value;
}

void UiEventBase::AddCall(GameObject* target, std::string component, std::string method, EntryArg argument) {
  UiCall c;
  c.target = target;
  c.component = std::move(component);
  c.method = std::move(method);
  // The type held in `argument` selects the mode: 0.5f stores Float and 0.5. A default argument
  // matches no branch, so the call keeps passing the control's value.
  std::visit(
      [&c](auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, float>) c.argument = UiArgument::Float, c.floatArgument = v;
        else if constexpr (std::is_same_v<V, int>) c.argument = UiArgument::Int, c.intArgument = v;
        else if constexpr (std::is_same_v<V, bool>) c.argument = UiArgument::Bool, c.boolArgument = v;
        else if constexpr (std::is_same_v<V, std::string>) c.argument = UiArgument::String, c.stringArgument = v;
      },
      argument);
  calls.push_back(std::move(c));
}

void UiEventBase::Remap(const RefRemap& remap) {
  for (auto& c : calls) remap(c.target);
}

bool UiEventBase::RemoveListener(int id) {
  return std::erase_if(_listeners, [id](const Listener& l) { return l.id == id; }) > 0;
}

// The empty key has a null target, which RemoveKey skips, so such a listener is removed by its id.
int UiEventBase::Add(std::function<void(const EntryArg&)> fn) { return Add(std::move(fn), Key()); }

int UiEventBase::Add(std::function<void(const EntryArg&)> fn, Key key) {
  _listeners.push_back({_nextId, std::move(key), std::move(fn)});
  return _nextId++;
}

bool UiEventBase::RemoveKey(const Key& key) {
  // The newest matching listener goes, so adding twice needs removing twice.
  for (auto it = _listeners.rbegin(); it != _listeners.rend(); ++it)
    if (it->key.target && it->key == key) {
      // A reverse iterator's base() is one element further on; stepping once first makes it point
      // at the match itself.
      _listeners.erase(std::next(it).base());
      return true;
    }
  return false;
}

void UiEventBase::InvokeCalls(const EntryArg& value) {
  // Copy: a call may edit the list (a panel wiring its buttons on show).
  std::vector<UiCall> list = calls;
  for (auto& c : list) {
    GameObject* target = c.target.Get();
    if (!target) continue;  // destroyed or never set: nothing to call
    EntryArg arg = c.Argument(value);
    if (c.component.empty()) {
      if (EntryPoints::InvokeOnObject(*target, c.method, arg) == 0)
        log::Error("UI callback: no component on " + target->name + " has the entry point " + c.method);
      continue;
    }
    bool found = false;
    std::vector<Handle<Component>> comps;
    for (auto& comp : target->components()) comps.emplace_back(comp.get());
    // The first enabled component of the named type takes the call, and later ones of that type
    // are left alone.
    for (auto& h : comps) {
      Component* comp = h.Get();
      if (!comp || comp->type().name != c.component || !comp->enabled()) continue;
      found = true;
      if (!EntryPoints::Invoke(*comp, c.method, arg))
        log::Error("UI callback: " + c.component + " has no entry point " + c.method);
      break;
    }
    if (!found) log::Error("UI callback: " + target->name + " has no enabled " + c.component);
  }
}

void UiEventBase::RunListeners(const EntryArg& value) {
  // A listener removed during the run is still called this time, and one added waits for the next
  // Invoke.
  auto list = _listeners;  // a listener may remove itself
  for (auto& l : list) l.fn(value);
}

}  // namespace rf
