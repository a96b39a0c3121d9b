#pragma once
// Named entry points of component types. Animation events and UI callbacks configured in
// scene files call a component's operation by name ("FinishedReloading", "OnPlayClicked").
//
//   EntryPoints::Register<PlayerBehaviour>("FinishedReloading", &PlayerBehaviour::FinishedReloading);
//   EntryPoints::Register<Slider>("SetValue", &Slider::SetValue);   // one float argument
//   EntryPoints::Invoke(*component, "FinishedReloading");
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>

#include "engine/core/component.h"

namespace rf {

/// The argument an entry point is called with (none, a number, a flag, a text or an int).
using EntryArg = std::variant<std::monostate, float, bool, std::string, int>;

class EntryPoints {
 public:
  using Fn = std::function<void(Component&, const EntryArg&)>;

  template <class T>
  static void Register(std::string name, void (T::*method)()) {
    Add(typeid(T), std::move(name), [method](Component& c, const EntryArg&) { (static_cast<T&>(c).*method)(); });
  }
  template <class T, class A>
  static void Register(std::string name, void (T::*method)(A)) {
    using Arg = std::decay_t<A>;
    Add(typeid(T), std::move(name), [method](Component& c, const EntryArg& a) {
      (static_cast<T&>(c).*method)(Convert<Arg>(a));
    });
  }

  /// Calls the named entry point on `c` if its exact type registered one.
  /// Returns false when the type has no entry point of that name.
  static bool Invoke(Component& c, std::string_view name, const EntryArg& arg = {});
  /// Calls the entry point on every component of the object that has it; returns how many.
  static int InvokeOnObject(GameObject& o, std::string_view name, const EntryArg& arg = {});
  /// True when the component's type has an entry point of that name.
  static bool Has(const Component& c, std::string_view name);

 private:
  template <class Arg>
  static Arg Convert(const EntryArg& a) {
    if constexpr (std::is_same_v<Arg, float>) {
      if (auto* f = std::get_if<float>(&a)) return *f;
      if (auto* i = std::get_if<int>(&a)) return float(*i);
      if (auto* b = std::get_if<bool>(&a)) return *b ? 1.0f : 0.0f;
      return 0.0f;
    } else if constexpr (std::is_same_v<Arg, int>) {
      if (auto* i = std::get_if<int>(&a)) return *i;
      if (auto* f = std::get_if<float>(&a)) return int(*f);
      if (auto* b = std::get_if<bool>(&a)) return *b ? 1 : 0;
      return 0;
    } else if constexpr (std::is_same_v<Arg, bool>) {
      if (auto* b = std::get_if<bool>(&a)) return *b;
      if (auto* f = std::get_if<float>(&a)) return *f != 0;
      if (auto* i = std::get_if<int>(&a)) return *i != 0;
      return false;
    } else {
      static_assert(std::is_same_v<Arg, std::string>, "entry points take float, int, bool or string");
      if (auto* s = std::get_if<std::string>(&a)) return *s;
      return std::string();
    }
  }
  static void Add(std::type_index type, std::string name, Fn fn);
};

}  // namespace rf
