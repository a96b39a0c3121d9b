// Putting read object trees into a world: scenes (their components moved in) and template
// instances (their components copied).
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/scene_desc.h"

namespace rf {
namespace {

// Turns object trees into game objects in three passes: BuildTree makes objects and components,
// SetRefs writes the handles between them, and FinishConstruction ends construction. Handles wait
// for the second pass because a reference may point to an object built later; BuildState carries
// what that pass needs. Copying a tree has the same problem, so CloneTree records which new node
// stands for which old one and Retarget then swaps the targets.
std::unique_ptr<ObjectDesc> CloneTree(const ObjectDesc& src, std::unordered_map<const ObjectDesc*, ObjectDesc*>& map,
                                      std::string& error) {
  auto d = std::make_unique<ObjectDesc>();
  d->name = src.name;
  d->tag = src.tag;
  d->layer = src.layer;
  d->active = src.active;
  d->position = src.position;
  d->rotation = src.rotation;
  d->scale = src.scale;
  d->jsonPath = src.jsonPath;
  d->refs = src.refs;
  map[&src] = d.get();
  for (auto& c : src.components) {
    if (!c->type().clone) {
      error = "component " + c->type().name + " of " + src.name + " cannot be copied, so it cannot be in a template";
      return nullptr;
    }
    d->components.push_back(c->type().clone(*c));
  }
  for (auto& child : src.children) {
    auto copy = CloneTree(*child, map, error);
    if (!copy) return nullptr;
    d->children.push_back(std::move(copy));
  }
  return d;
}

void Retarget(ObjectDesc& d, const std::unordered_map<const ObjectDesc*, ObjectDesc*>& map) {
  for (auto& r : d.refs)
    if (auto it = map.find(r.target); it != map.end()) r.target = it->second;
  for (auto& c : d.children) Retarget(*c, map);
}

// Holds raw pointers into the description tree, both as map keys and as PendingRef addresses, so
// the tree must stay alive until SetRefs has run.
struct BuildState {
  std::unordered_map<const ObjectDesc*, GameObject*> built;
  struct Ref {
    Component* component;
    const PendingRef* ref;
  };
  std::vector<Ref> refs;
};

// Prototypes are moved out when `consume` (a scene is built once), copied otherwise.
GameObject* BuildTree(World& world, ObjectDesc& d, GameObject* parent, bool consume, BuildState& state) {
  GameObject* o = world.CreateObjectUnderConstruction(d.name, parent);
  o->tag = d.tag;
  o->SetLayer(d.layer);
  if (!d.active) o->SetActive(false);
  o->transform().SetLocalPosition(d.position);
  o->transform().SetLocalRotation(d.rotation);
  o->transform().SetLocalScale(d.scale);
  state.built[&d] = o;
  // Indexed like d.components, since PendingRef::component is a position in that list; a null
  // result still takes its slot.
  std::vector<Component*> made;
  made.reserve(d.components.size());
  for (auto& proto : d.components) {
    std::unique_ptr<Component> c = consume ? std::move(proto) : proto->type().clone(*proto);
    made.push_back(o->AddComponent(std::move(c)));
  }
  for (auto& r : d.refs)
    if (r.component < made.size() && made[r.component]) state.refs.push_back({made[r.component], &r});
  if (consume) d.components.clear();
  for (auto& child : d.children) BuildTree(world, *child, o, consume, state);
  return o;
}

void SetRefs(const BuildState& state) {
  for (auto& [component, ref] : state.refs) {
    auto target = state.built.find(ref->target);
    // A reference whose target was not built is skipped, and its field keeps the value the
    // component was made with.
    if (target == state.built.end()) continue;
    const detail::RecordInfo* info = detail::FindRecord(typeid(*component));
    if (!info) continue;
    void* p = info->fromComponent(component);
    // Walks from the record to the handle, one field or array element per step: a handle in
    // element 2 of a list takes a field step to the list, then an index step. A null on the way
    // drops the reference.
    for (const RefStep& step : ref->steps) {
      if (!p) break;
      p = step.field ? step.field->access->Get(p) : step.array->Element(p, step.index);
    }
    if (p) ref->codec->SetRef(p, target->second);
  }
}
}  // namespace

std::unique_ptr<ObjectDesc> ObjectDesc::Clone(std::string& error) const {
  // The old value is put back rather than cleared, because the scene reader calls this with the
  // flag already set.
  bool defer = detail::t_deferHandles;
  detail::t_deferHandles = true;  // prototypes are not live: they take no handles
  std::unordered_map<const ObjectDesc*, ObjectDesc*> map;
  auto copy = CloneTree(*this, map, error);
  detail::t_deferHandles = defer;
  if (copy) Retarget(*copy, map);
  return copy;
}

// For "Arm/Hand" the first round finds the child "Arm" and leaves "Hand"; the second finds "Hand"
// and leaves nothing. Among children of equal name the first wins, and a missing name gives null.
ObjectDesc* ObjectDesc::Find(std::string_view path) {
  ObjectDesc* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    ObjectDesc* next = nullptr;
    for (auto& c : cur->children)
      if (c->name == part) {
        next = c.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return cur;
}

std::vector<GameObject*> BuildScene(World& world, SceneDesc& desc) {
  BuildState state;
  std::vector<GameObject*> roots;
  roots.reserve(desc.roots.size());
  for (auto& r : desc.roots) roots.push_back(BuildTree(world, *r, nullptr, true, state));
  // Waits for all roots, because a reference may cross from one root to another.
  SetRefs(state);
  for (GameObject* r : roots) world.FinishConstruction(r);
  desc.roots.clear();
  return roots;
}

namespace detail {
GameObject* BuildTemplate(World& world, const Template& t, GameObject* parent, const Vec3* position,
                          const Quat* rotation) {
  BuildState state;
  GameObject* root = BuildTree(world, *t.root, parent, false, state);
  SetRefs(state);
  // A caller that gives a position must give a rotation too, as both are dereferenced.
  if (position) root->transform().SetPositionAndRotation(*position, *rotation);
  world.FinishConstruction(root);
  return root;
}
}  // namespace detail

}  // namespace rf
