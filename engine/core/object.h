#pragma once
// Scene objects: name, tag, layer, activation, hierarchy, transform and components.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace rf {

class Component;
class GameObject;
class World;

/// Position, rotation and scale of a scene object, local to its parent, with cached world values.
class Transform {
 public:
  explicit Transform(GameObject& owner) : _owner(owner) {}

  GameObject& gameObject() const { return _owner; }
  Transform* parent() const;

  Vec3 localPosition() const { return _localPosition; }
  Quat localRotation() const { return _localRotation; }
  Vec3 localScale() const { return _localScale; }
  Vec3 localEulerAngles() const { return math::ToEuler(_localRotation); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(math::FromEuler(degrees)); }
  void SetLocalScale(Vec3 s);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
  /// World scale as far as a rotation-free product of scales can express it.
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 degrees) { SetRotation(math::FromEuler(degrees)); }
  void SetPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * math::kForward; }
  Vec3 right() const { return rotation() * math::kRight; }
  Vec3 up() const { return rotation() * math::kUp; }

  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  /// Rotates a direction (scale ignored).
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }
  /// Applies scale and rotation to a vector, not translation.
  Vec3 TransformVector(Vec3 local) const;

  /// Rotates by Euler degrees, in local space (default) or world space.
  void Rotate(Vec3 eulerDegrees, bool worldSpace = false);
  void Translate(Vec3 delta, bool worldSpace = true);
  /// Rotates about a world axis through a world point.
  void RotateAround(Vec3 point, Vec3 axis, float degrees);
  /// Turns the forward axis toward a world point.
  void LookAt(Vec3 target, Vec3 up = math::kUp);

  /// Bumped on every change of this transform or an ancestor (cheap change detection).
  uint64_t version() const;

 private:
  friend class GameObject;
  void MarkDirty();
  void MarkDirtyFromParent();
  void UpdateWorld() const;

  GameObject& _owner;
  Vec3 _localPosition{0};
  Quat _localRotation{1, 0, 0, 0};
  Vec3 _localScale{1};
  mutable Mat4 _world{1};
  mutable Vec3 _worldPosition{0};
  mutable Quat _worldRotation{1, 0, 0, 0};
  mutable Vec3 _worldScale{1};
  mutable bool _dirty = true;
  mutable uint64_t _version = 1;
};

/// A node of the scene: owns its components and children.
class GameObject {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";

  World& world() const { return _world; }
  HandleId handleId() const { return _handle; }
  Transform& transform() { return _transform; }
  const Transform& transform() const { return _transform; }

  int layer() const { return _layer; }
  void SetLayer(int layer);
  bool CompareTag(std::string_view t) const { return tag == t; }

  bool activeSelf() const { return _activeSelf; }
  bool activeInHierarchy() const { return _activeInHierarchy; }
  /// Activating runs the components' created/enabled steps; deactivating disables them and
  /// stops their routines.
  void SetActive(bool active);
  /// Runs the created and enabled steps of an active object's components now when its
  /// activation is still on its way (an ancestor's creation step is running); nothing otherwise.
  void ActivateNow() {
    if (_activeInHierarchy) ActivateComponents();
  }

  GameObject* parent() const { return _parent; }
  const std::vector<GameObject*>& children() const { return _children; }
  GameObject* Child(size_t i) const { return i < _children.size() ? _children[i] : nullptr; }
  /// Finds a descendant by name, or by a path of names separated by '/'.
  GameObject* Find(std::string_view path) const;
  /// Reparents; with `worldPositionStays` the world pose is kept.
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  /// Bumped whenever any object anywhere changes parent (cheap detection of reparenting).
  static uint64_t HierarchyVersion();
  void Detach() { SetParent(nullptr); }
  int siblingIndex() const;
  void SetSiblingIndex(int index);
  /// The topmost object of this hierarchy.
  GameObject* Root();
  bool IsChildOf(const GameObject* ancestor) const;

  /// Kept alive across scene changes.
  bool dontDestroyOnLoad = false;
  /// The scene this object belongs to (0 for objects made outside any scene).
  int sceneId = 0;
  /// True once Destroy has been called (the object goes at the end of the frame).
  bool destroyPending() const { return _destroyPending; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  /// Adds a component that was built elsewhere (scene loading, copies).
  Component* AddComponent(std::unique_ptr<Component> c);

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  /// Self first, then ancestors, nearest first.
  template <class T>
  T* GetComponentInParent() const;
  /// Self, then descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }
  /// Bumped when a component is added or marked for destruction (cheap change detection).
  uint32_t componentVersion() const { return _componentVersion; }

 private:
  friend class World;
  friend class Transform;
  void PropagateActive(bool parentActive);
  void CollectActiveChanges(bool parentActive, std::vector<GameObject*>& out);
  void ActivateComponents();
  void DeactivateComponents();
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  World& _world;
  HandleId _handle;
  Transform _transform{*this};
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = false;
  bool _destroyPending = false;
  uint32_t _componentVersion = 0;
  bool _destroyFreed = false;  // being freed: never reactivated
  bool _activationTarget = false;
  bool _constructing = false;  // true while a copy or a scene is still being assembled
  GameObject* _parent = nullptr;
  std::vector<GameObject*> _children;
  std::vector<std::unique_ptr<Component>> _components;
};

}  // namespace rf

#include "engine/core/component.h"

namespace rf {

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  c->_type = &ComponentTypeOf<T>();
  T* raw = c.get();
  AddComponent(std::move(c));
  return raw;
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : _components)
    if (!c->_destroyPending)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : _components)
    if (!c->_destroyPending)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o; o = o->_parent)
    if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  if (!includeInactive && !_activeInHierarchy) return;
  for (auto& c : _components) {
    if (c->_destroyPending) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (auto* child : _children) {
    child->CollectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, false);
  return out;
}

}  // namespace rf
