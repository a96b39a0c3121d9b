#pragma once
// The base of every component, with its lifecycle: created (the first time its object is active
// in the hierarchy), enabled, first frame (before its first update), per frame, fixed step, late,
// IK pass, disabled, destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace rf {

class Component;
class GameObject;
class Transform;
class World;
struct Collision;
class Collider;
class RefRemap;

/// Which per-frame calls a component type overrides; the world calls only those.
enum Phase : uint32_t {
  kPhaseUpdate = 1u << 0,
  kPhaseFixedUpdate = 1u << 1,
  kPhaseLateUpdate = 1u << 2,
  kPhaseAnimatorIK = 1u << 3,
};
inline constexpr int kPhaseCount = 4;

/// Per-type facts known at compile time: name, which phases it uses, how to copy it.
struct ComponentType {
  std::string name;
  uint32_t phases = 0;
  std::unique_ptr<Component> (*clone)(const Component&) = nullptr;
  /// A fresh component with its default tuning (scene loading makes components by type name).
  std::unique_ptr<Component> (*create)() = nullptr;
  // Filled in by the field registry (engine/scene) for types that register their fields:
  // handle fields are remapped on Instantiate and, when the type opts in, its fields make its
  // state sample.
  mutable void (*remapFields)(Component&, const RefRemap&) = nullptr;
  mutable bool (*writeState)(const Component&, nlohmann::json&) = nullptr;
};

/// Maps the objects and components of an original tree to those of its copy.
class RefRemap {
 public:
  std::unordered_map<uint32_t, void*> map;  // original handle index -> copy
  template <class T>
  void operator()(Handle<T>& h) const {
    if (!h.id()) return;
    auto it = map.find(h.id().index);
    if (it != map.end()) h.Reset(static_cast<T*>(it->second));
  }
};

class Component {
 public:
  Component();
  virtual ~Component();
  /// Copies the tuning (and the enabled flag); run-time bookkeeping starts fresh.
  Component(const Component& other);
  Component& operator=(const Component&) = delete;

  GameObject* gameObject() const { return _object; }
  Transform& transform() const;
  World& world() const;
  HandleId handleId() const { return _handle; }
  const ComponentType& type() const { return *_type; }

  bool enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return _enableCalled; }

  /// Starts a routine owned by this component; it runs at once until its first wait.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  template <class T>
  T* GetComponent() const;

  // Lifecycle and per-frame calls, overridden as needed.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnAnimatorIK(int /*layer*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Contacts, called after the physics steps of a frame.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  /// Points references at the copy after this component was copied with its tree.
  virtual void RemapReferences(const RefRemap& /*remap*/) {}

  /// Components that publish state to the trace fill `out` (a JSON object) and return true.
  virtual bool WriteState(nlohmann::json& /*out*/) const { return false; }

 private:
  friend class GameObject;
  friend class World;
  template <class T>
  friend const ComponentType& ComponentTypeOf();

  const ComponentType* _type = nullptr;
  GameObject* _object = nullptr;
  HandleId _handle;
  bool _enabled = true;
  bool _awakeCalled = false;
  bool _enableCalled = false;
  bool _startCalled = false;
  bool _startQueued = false;
  bool _destroyPending = false;
  bool _destroyCalled = false;
  int32_t _phaseSlot[kPhaseCount] = {-1, -1, -1, -1};
};

namespace detail {
std::string Demangle(const char* name);
template <class T, class = void>
struct HasTypeName : std::false_type {};
template <class T>
struct HasTypeName<T, std::void_t<decltype(T::kTypeName)>> : std::true_type {};
}  // namespace detail

/// The type record of component type T (its name is T::kTypeName when declared, else the
/// unqualified C++ name).
template <class T>
const ComponentType& ComponentTypeOf() {
  static const ComponentType type = [] {
    ComponentType t;
    if constexpr (detail::HasTypeName<T>::value) {
      t.name = T::kTypeName;
    } else {
      t.name = detail::Demangle(typeid(T).name());
    }
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) t.phases |= kPhaseUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
      t.phases |= kPhaseFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
      t.phases |= kPhaseLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnAnimatorIK), void (Component::*)(int)>)
      t.phases |= kPhaseAnimatorIK;
    if constexpr (std::is_copy_constructible_v<T>) {
      t.clone = [](const Component& c) -> std::unique_ptr<Component> {
        auto copy = std::make_unique<T>(static_cast<const T&>(c));
        copy->_type = &ComponentTypeOf<T>();
        return copy;
      };
    }
    if constexpr (std::is_default_constructible_v<T>) {
      t.create = []() -> std::unique_ptr<Component> {
        auto c = std::make_unique<T>();
        c->_type = &ComponentTypeOf<T>();
        return c;
      };
    }
    return t;
  }();
  return type;
}

}  // namespace rf

#include "engine/core/object.h"

namespace rf {
template <class T>
T* Component::GetComponent() const {
  return _object ? _object->GetComponent<T>() : nullptr;
}
}  // namespace rf
