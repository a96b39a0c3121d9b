/*
 * Gives components their identity through the handle table and passes enabling and routines on to
 * the world that owns the object. transform(), world() and the routine calls need an attached
 * object.
 */
#include "engine/core/component.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/world.h"

namespace rf {

Component::Component() {
  if (!detail::t_deferHandles) _handle = detail::HandleTable::Get().Allocate(this);
}

Component::Component(const Component& other) : _type(other._type), _enabled(other._enabled) {
  // The copy is a separate component, so it takes its own handle instead of sharing the
  // original's.
  if (!detail::t_deferHandles) _handle = detail::HandleTable::Get().Allocate(this);
}

Component::~Component() { detail::HandleTable::Get().Release(_handle); }

Transform& Component::transform() const { return _object->transform(); }
World& Component::world() const { return _object->world(); }

void Component::SetEnabled(bool enabled) {
  if (enabled == _enabled) return;
  _enabled = enabled;
  // The flag is already stored; the world hears of it just for an awake component on an active
  // object that is not being destroyed.
  if (!_object || !_object->activeInHierarchy() || !_awakeCalled || _destroyPending) return;
  if (enabled)
    world().EnableComponent(this);
  else
    world().DisableComponent(this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return world().StartRoutine(this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle h) { world().StopRoutine(h); }
void Component::StopAllRoutines() { world().StopRoutinesOf(this); }

namespace detail {
std::string Demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : name;
  // __cxa_demangle allocates with malloc; free accepts the null of a failure.
  std::free(d);
  // Keep the unqualified name: "rf::Rigidbody" reads as "Rigidbody".
  auto pos = out.rfind("::");
  // Template names stay whole, as the last "::" may sit inside the arguments: "rf::Box<rf::Item>"
  // would become "Item>".
  if (pos != std::string::npos && out.find('<') == std::string::npos) out = out.substr(pos + 2);
  return out;
}
}  // namespace detail

}  // namespace rf
