/*
 * Implements scene nodes: lazily cached world poses, parent and child links, activation and
 * component ownership. A pose setter marks the node and its descendants dirty, and the next
 * world-space read recomputes what it needs from the nearest clean ancestor down. SetActive and
 * SetParent both end in PropagateActive, which settles the flags of a subtree before component
 * callbacks run. Those callbacks can re-enter these methods, so the activation loops update their
 * state before calling out and check it again afterwards.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace rf {
namespace {
// Shared by all transforms, so each change gets a number higher than any handed out before. That
// lets version() compare a node with its ancestors by a plain maximum.
uint64_t g_transformVersion = 1;
uint64_t g_hierarchyVersion = 1;
}

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const {
  return _owner.parent() ? &_owner.parent()->transform() : nullptr;
}

void Transform::MarkDirty() {
  // Bumped before the early return, so a second change to a node that is still dirty is also
  // noticed.
  _version = ++g_transformVersion;
  if (_dirty) return;  // descendants of a dirty node are dirty already
  _dirty = true;
  for (auto* c : _owner.children()) c->transform().MarkDirtyFromParent();
}

// Leaves _version alone: only the node that changed gets a new number, and version() finds it by
// walking up.
void Transform::MarkDirtyFromParent() {
  if (_dirty) return;
  _dirty = true;
  for (auto* c : _owner.children()) c->transform().MarkDirtyFromParent();
}

uint64_t Transform::version() const {
  uint64_t v = _version;
  for (auto* p = parent(); p; p = p->parent()) v = std::max(v, p->_version);
  return v;
}

void Transform::UpdateWorld() const {
  if (!_dirty) return;
  Mat4 local = glm::translate(Mat4(1), _localPosition) * glm::mat4_cast(_localRotation) *
               glm::scale(Mat4(1), _localScale);
  if (auto* p = parent()) {
    // Reading the parent's matrix cleans the parent first. A clean node therefore has clean
    // ancestors, which is what lets MarkDirty stop at a node that is already dirty.
    _world = p->localToWorld() * local;
    // Rotation is composed from quaternions rather than extracted from _world, so scale cannot
    // distort it; normalising stops rounding errors from building up down the chain.
    _worldRotation = glm::normalize(p->rotation() * _localRotation);
    _worldScale = p->lossyScale() * _localScale;
  } else {
    _world = local;
    _worldRotation = _localRotation;
    _worldScale = _localScale;
  }
  _worldPosition = Vec3(_world[3]);
  _dirty = false;
}

void Transform::SetLocalPosition(Vec3 p) {
  _localPosition = p;
  MarkDirty();
}
void Transform::SetLocalRotation(Quat q) {
  _localRotation = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  _localScale = s;
  MarkDirty();
}

Vec3 Transform::position() const {
  UpdateWorld();
  return _worldPosition;
}
Quat Transform::rotation() const {
  UpdateWorld();
  return _worldRotation;
}
// The reference points into the cache, so its contents change when this transform is next
// recomputed.
const Mat4& Transform::localToWorld() const {
  UpdateWorld();
  return _world;
}

Vec3 Transform::lossyScale() const {
  UpdateWorld();
  return _worldScale;
}

void Transform::SetPosition(Vec3 p) {
  if (auto* par = parent())
    SetLocalPosition(Vec3(glm::inverse(par->localToWorld()) * Vec4(p, 1)));
  else
    SetLocalPosition(p);
}

void Transform::SetRotation(Quat q) {
  if (auto* par = parent())
    SetLocalRotation(glm::inverse(par->rotation()) * q);
  else
    SetLocalRotation(q);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Transform::TransformPoint(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 1)); }
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1));
}
Vec3 Transform::TransformVector(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 0)); }

// Multiplying on the left turns about the world axes, on the right about the object's own axes.
void Transform::Rotate(Vec3 euler, bool worldSpace) {
  if (worldSpace)
    SetRotation(math::FromEuler(euler) * rotation());
  else
    SetLocalRotation(_localRotation * math::FromEuler(euler));
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
  // A local delta is rotated but not scaled, so its length is in world units.
  SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
  Quat q = math::AngleAxis(degrees, axis);
  // About the origin and +Y by 90 degrees, (0, 0, 1) moves to (1, 0, 0). Moving first does not
  // disturb the rotation read below.
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(Vec3 target, Vec3 up) {
  Vec3 d = target - position();
  if (math::Length(d) < math::kEpsilon) return;
  SetRotation(math::LookRotation(d, up));
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), _world(world) {
  _handle = detail::HandleTable::Get().Allocate(this);
}

GameObject::~GameObject() { detail::HandleTable::Get().Release(_handle); }

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer >= 32) {
    log::Error("GameObject " + name + ": layer " + std::to_string(layer) + " is out of range 0..31");
    return;
  }
  _layer = layer;
}

void GameObject::SetActive(bool active) {
  if (active == _activeSelf) return;
  _activeSelf = active;
  // A root counts as having an active parent. Under an inactive parent only _activeSelf changes,
  // and no callbacks run.
  PropagateActive(_parent ? _parent->_activeInHierarchy : true);
}

void GameObject::PropagateActive(bool parentActive) {
  // Like a scene load: the whole subtree's flags change first, then components are created,
  // enabled or disabled depth first, so a component sees its children's final state.
  std::vector<GameObject*> changed;
  CollectActiveChanges(parentActive, changed);
  for (GameObject* o : changed) {
    if (o->_activeInHierarchy != o->_activationTarget) continue;  // flipped back meanwhile
    // The flag is read now, not when the list was built, because an earlier object's callback may
    // have changed it.
    if (o->_activeInHierarchy)
      o->ActivateComponents();
    else
      o->DeactivateComponents();
  }
}

void GameObject::CollectActiveChanges(bool parentActive, std::vector<GameObject*>& out) {
  bool now = parentActive && _activeSelf && !_constructing && !_destroyFreed;
  // An unchanged node gives its children the same input as before, so the subtree below can be
  // skipped.
  if (now == _activeInHierarchy) return;
  _activeInHierarchy = now;
  _activationTarget = now;
  out.push_back(this);
  for (auto* c : _children) c->CollectActiveChanges(now, out);
}

void GameObject::ActivateComponents() {
  // Indexed, with the size read again each time, because Awake may add components and reallocate
  // the vector.
  for (size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i].get();
    if (c->_destroyPending) continue;
    if (!c->_awakeCalled) {
      // Set before the call, so re-entering through ActivateNow or SetActive cannot run Awake
      // twice.
      c->_awakeCalled = true;
      c->Awake();
      // Awake switched the object off. The remaining components get their Awake at the next
      // activation.
      if (!_activeInHierarchy) return;
    }
    if (c->_enabled) _world.EnableComponent(c);
    if (!_activeInHierarchy) return;
  }
}

void GameObject::DeactivateComponents() {
  for (size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i].get();
    _world.DisableComponent(c);
    _world.StopRoutinesOf(c);
  }
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->_object = this;
  // The template overload fills in _type before calling this one. On failure the component is
  // destroyed when `c` goes out of scope.
  if (!raw->_type) {
    log::Error("GameObject " + name + ": a component was added without its type record");
    return nullptr;
  }
  if (!raw->_handle) raw->_handle = detail::HandleTable::Get().Allocate(raw);
  // Stored before attaching, so the world finds it in the list; `raw` stays valid because only the
  // owning pointer moves.
  _components.push_back(std::move(c));
  ++_componentVersion;
  _world.AttachComponent(raw);
  return raw;
}

// Each path part must name a direct child of the previous match: "arm/hand" needs a child "arm"
// with a child "hand". Inactive objects are found too.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const GameObject* next = nullptr;
    for (auto* c : cur->_children)
      if (c->name == part) {
        next = c;
        break;
      }
    if (!next && slash == std::string_view::npos && start == 0) {
      // A plain name: search the whole subtree, depth first.
      for (auto* c : _children)
        if (auto* f = c->Find(part)) return f;
      return nullptr;
    }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return cur == this ? nullptr : const_cast<GameObject*>(cur);
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
  for (auto* p = _parent; p; p = p->_parent)
    if (p == ancestor) return true;
  return false;
}

uint64_t GameObject::HierarchyVersion() { return g_hierarchyVersion; }

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == _parent) return;
  // A cycle would make the loops that walk up the parents run forever.
  if (newParent == this || (newParent && newParent->IsChildOf(this))) {
    log::Error("GameObject " + name + ": cannot be parented under itself or its own child");
    return;
  }
  ++g_hierarchyVersion;
  // The world pose must be read before relinking, since afterwards it would be computed against
  // the new parent.
  Vec3 wp = _transform.position();
  Quat wr = _transform.rotation();
  Vec3 ws = _transform.lossyScale();
  auto& oldList = _parent ? _parent->_children : _world._roots;
  oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
  _parent = newParent;
  (_parent ? _parent->_children : _world._roots).push_back(this);
  // Needed even when the local pose is kept, since the world pose now depends on another parent.
  _transform.MarkDirty();
  if (worldPositionStays) {
    _transform.SetPosition(wp);
    _transform.SetRotation(wr);
    Vec3 ps = _parent ? _parent->transform().lossyScale() : Vec3(1);
    // World scale 2 under a parent of scale 4 gives local 0.5; the lower bound avoids dividing by
    // zero.
    _transform.SetLocalScale(ws / glm::max(ps, Vec3(1e-6f)));
  }
  // Runs last, so callbacks see the new parent and the final pose.
  PropagateActive(_parent ? _parent->_activeInHierarchy : true);
}

int GameObject::siblingIndex() const {
  auto& list = _parent ? _parent->_children : _world._roots;
  auto it = std::find(list.begin(), list.end(), this);
  return int(it - list.begin());
}

void GameObject::SetSiblingIndex(int index) {
  auto& list = _parent ? _parent->_children : _world._roots;
  // Removed first, so the index counts the other siblings: moving A to 2 in A, B, C gives B, C, A.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  index = std::clamp(index, 0, int(list.size()));
  list.insert(list.begin() + index, this);
}

GameObject* GameObject::Root() {
  GameObject* o = this;
  while (o->_parent) o = o->_parent;
  return o;
}

}  // namespace rf
