#pragma once
// Callback lists of UI controls (a button's onClick, a slider's onValueChanged). A list holds
// calls configured in scene files, each naming a target object, optionally a component type and
// a named entry point (rf::EntryPoints), and listeners added in code. Invoking runs the
// configured calls in order, then the listeners in the order they were added.
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/entry_points.h"
#include "engine/core/handle.h"

namespace rf {

class GameObject;
class RefRemap;

/// What a configured call passes: the control's own value (a slider's value, a toggle's
/// state), or a fixed argument of its own.
enum class UiArgument { Value, None, Float, Int, Bool, String };

/// One configured call: `method` on `component` (a type name; empty: every component of the
/// target that has the entry point) of `target`.
struct UiCall {
  Handle<GameObject> target;
  std::string component;
  std::string method;
  UiArgument argument = UiArgument::Value;
  float floatArgument = 0;
  int intArgument = 0;
  bool boolArgument = false;
  std::string stringArgument;

  /// The argument this call passes when its control reports `value`.
  EntryArg Argument(const EntryArg& value) const;
};

class UiEventBase {
 public:
  std::vector<UiCall> calls;

  /// Adds a configured call; a fixed `argument` replaces the control's value.
  void AddCall(GameObject* target, std::string component, std::string method, EntryArg argument = {});
  /// Points configured targets at the copy after the owning component was copied with its tree.
  void Remap(const RefRemap& remap);
  /// Removes every code listener (configured calls stay).
  void RemoveAllListeners() { _listeners.clear(); }
  size_t listenerCount() const { return _listeners.size(); }
  /// Removes a listener by the id AddListener returned; false when it is not there.
  bool RemoveListener(int id);

 protected:
  /// A bound listener's identity: the target and its method (equal when both match).
  struct Key {
    const void* target = nullptr;
    std::string method;
    bool operator==(const Key&) const = default;
  };
  template <class T, class M>
  static Key KeyOf(const T* target, M method) {
    Key k{target, std::string(sizeof(M), '\0')};
    std::memcpy(k.method.data(), &method, sizeof(M));
    return k;
  }
  /// Calls `fn` with the target while it lives (components are held by weak handle).
  template <class T, class F>
  static auto Bind(T* target, F fn) {
    if constexpr (std::is_base_of_v<Component, T>) {
      return [h = Handle<T>(target), fn](const EntryArg& v) {
        if (T* t = h.Get()) fn(*t, v);
      };
    } else {
      return [target, fn](const EntryArg& v) { fn(*target, v); };
    }
  }
  void InvokeCalls(const EntryArg& value);
  int Add(std::function<void(const EntryArg&)> fn);
  int Add(std::function<void(const EntryArg&)> fn, Key key);
  bool RemoveKey(const Key& key);
  void RunListeners(const EntryArg& value);

 private:
  struct Listener {
    int id;
    Key key;
    std::function<void(const EntryArg&)> fn;
  };
  std::vector<Listener> _listeners;
  int _nextId = 1;
};

/// A callback list whose value is an A (float, bool, int, std::string), or none for void.
template <class A = void>
class UiEvent : public UiEventBase {
 public:
  /// Returns an id for RemoveListener.
  int AddListener(std::function<void(A)> fn) {
    return Add([fn = std::move(fn)](const EntryArg& v) { fn(std::get<A>(v)); });
  }
  /// A method of a target; removed again with the same target and method.
  template <class T, class B>
  int AddListener(T* target, void (T::*method)(B)) {
    return Add(Bind(target, [method](T& t, const EntryArg& v) { (t.*method)(std::get<A>(v)); }), KeyOf(target, method));
  }
  template <class T, class B>
  bool RemoveListener(T* target, void (T::*method)(B)) {
    return RemoveKey(KeyOf(target, method));
  }
  using UiEventBase::RemoveListener;
  void Invoke(A value) {
    EntryArg v{value};
    InvokeCalls(v);
    RunListeners(v);
  }
};

template <>
class UiEvent<void> : public UiEventBase {
 public:
  int AddListener(std::function<void()> fn) {
    return Add([fn = std::move(fn)](const EntryArg&) { fn(); });
  }
  /// A method of a target; removed again with the same target and method.
  template <class T>
  int AddListener(T* target, void (T::*method)()) {
    return Add(Bind(target, [method](T& t, const EntryArg&) { (t.*method)(); }), KeyOf(target, method));
  }
  template <class T>
  bool RemoveListener(T* target, void (T::*method)()) {
    return RemoveKey(KeyOf(target, method));
  }
  using UiEventBase::RemoveListener;
  void Invoke() {
    InvokeCalls({});
    RunListeners({});
  }
};

}  // namespace rf
