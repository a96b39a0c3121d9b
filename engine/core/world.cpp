/*
 * Owns the game objects, components, systems and routines of a world and drives them frame by
 * frame. BeginFrame advances the clock, RunFrame runs starts, fixed steps, updates, routines and
 * animation, and EndFrame resumes end-of-frame routines and frees what was destroyed; Step calls
 * the three in that order. Callbacks may create, disable or destroy things while lists are being
 * walked, so removal is deferred: Destroy only marks and queues, phase slots are set to null, and
 * stopped routines are flagged. FlushDestroyed, CompactPhases and CompactRoutines do the actual
 * removal afterwards.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/log.h"

namespace rf {
namespace {
// Worlds nest: the constructor remembers the previous world and the destructor restores it, so
// they must be destroyed in the reverse order of their creation.
World* g_current = nullptr;
}

TimeState& Time() {
  static TimeState fallback;
  return g_current ? g_current->time() : fallback;
}

// Owns the coroutine frame through `handle`. Entries are held by pointer, so one stays at its
// address when a resumed routine starts another and _routines grows.
struct World::RoutineEntry {
  uint64_t id = 0;
  Component* owner = nullptr;
  Routine::Handle handle;
  bool stopped = false;
};

World::World() : _previousCurrent(g_current) { g_current = this; }

World::~World() {
  // Runs while this world is still current, so OnDestroy code can use Time() and World::Current().
  Clear();
  for (auto& e : _routines)
    if (e->handle) e->handle.destroy();
  _routines.clear();
  // The list of raw pointers goes before the systems it points to.
  _systemOrder = std::make_shared<std::vector<WorldSystem*>>();
  _systems.clear();
  g_current = _previousCurrent;
}

// Needs a living world; HasCurrent tells whether there is one.
World& World::Current() { return *g_current; }
bool World::HasCurrent() { return g_current != nullptr; }

// ---------------------------------------------------------------- objects

GameObject* World::CreateObject(std::string name, GameObject* parent) {
  auto* o = new GameObject(*this, std::move(name));
  o->sceneId = _currentSceneId;
  ++_objectCount;
  o->_parent = parent;
  (parent ? parent->_children : _roots).push_back(o);
  o->_activeInHierarchy = parent ? parent->_activeInHierarchy : true;
  return o;
}

// Unlike CreateObject, this does not settle _activeInHierarchy. The caller fills in the tree and
// then calls FinishConstruction on its root.
GameObject* World::CreateObjectUnderConstruction(std::string name, GameObject* parent) {
  auto* o = new GameObject(*this, std::move(name));
  o->sceneId = _currentSceneId;
  ++_objectCount;
  o->_parent = parent;
  o->_constructing = true;
  (parent ? parent->_children : _roots).push_back(o);
  return o;
}

void World::FinishConstruction(GameObject* root) {
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->_constructing = false;
    for (auto* c : o->_children) stack.push_back(c);
  }
  // Activation spreads from the root only after the flag is cleared in the whole tree. A root
  // without a parent counts as having an active one.
  root->PropagateActive(root->_parent ? root->_parent->_activeInHierarchy : true);
}

namespace {
// Copies parents before children and records in `remap` which copy stands for which original.
// References are left alone here, because a component may point to an object that is copied later.
GameObject* CopyTree(World& w, const GameObject& src, GameObject* parent, RefRemap& remap,
                     std::vector<Component*>& copies) {
  GameObject* o = w.CreateObjectUnderConstruction(src.name, parent);
  o->tag = src.tag;
  o->SetLayer(src.layer());
  if (!src.activeSelf()) o->SetActive(false);
  o->transform().SetLocalPosition(src.transform().localPosition());
  o->transform().SetLocalRotation(src.transform().localRotation());
  o->transform().SetLocalScale(src.transform().localScale());
  remap.map[src.handleId().index] = o;
  for (auto& c : src.components()) {
    // The rest of the object is still copied; the component gets no entry in `remap`.
    if (!c->type().clone) {
      log::Error("Instantiate: component " + c->type().name + " of " + src.name + " cannot be copied");
      continue;
    }
    auto copy = c->type().clone(*c);
    remap.map[c->handleId().index] = copy.get();
    copies.push_back(copy.get());
    o->AddComponent(std::move(copy));
  }
  for (auto* child : src.children()) CopyTree(w, *child, o, remap, copies);
  return o;
}
}  // namespace

GameObject* World::Instantiate(const GameObject& original, GameObject* parent) {
  RefRemap remap;
  std::vector<Component*> copies;
  GameObject* root = CopyTree(*this, original, parent, remap, copies);
  // References within the copied tree are redirected before FinishConstruction activates it, so
  // activation does not run with them still pointing into the original.
  for (auto* c : copies) {
    c->RemapReferences(remap);
    if (c->type().remapFields) c->type().remapFields(*c, remap);
  }
  FinishConstruction(root);
  return root;
}

GameObject* World::Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                               GameObject* parent) {
  RefRemap remap;
  std::vector<Component*> copies;
  GameObject* root = CopyTree(*this, original, parent, remap, copies);
  // Placed before activation, so callbacks already find the root at its final position.
  root->transform().SetPositionAndRotation(position, rotation);
  for (auto* c : copies) {
    c->RemapReferences(remap);
    if (c->type().remapFields) c->type().remapFields(*c, remap);
  }
  FinishConstruction(root);
  return root;
}

void World::Destroy(GameObject* o, float delay) {
  if (!o || o->_destroyPending) return;
  // The delay counts scaled time: asked for at 10 with delay 2, the object goes at the end of the
  // first frame whose time reaches 12, and a pause holds it back. A handle is stored because the
  // object may be gone by then.
  if (delay > 0) {
    _delayed.push_back({Handle<GameObject>(o), _time.time + delay});
    return;
  }
  o->_destroyPending = true;
  _destroyQueue.push_back(o);
}

void World::Destroy(Component* c) {
  if (!c || c->_destroyPending) return;
  c->_destroyPending = true;
  if (c->_object) ++c->_object->_componentVersion;
  _componentDestroyQueue.push_back(c);
}

// Only roots are tested; children go with their root whatever their own sceneId is.
void World::DestroyScene(int sceneId) {
  for (auto* r : std::vector<GameObject*>(_roots))
    if (r->sceneId == sceneId && !r->dontDestroyOnLoad) Destroy(r);
}

void World::FlushDestroyed() {
  // Indexed, because OnDestroy may queue more components, which this same loop then handles.
  for (size_t i = 0; i < _componentDestroyQueue.size(); ++i) {
    Component* c = _componentDestroyQueue[i];
    GameObject* o = c->_object;
    DisableComponent(c);
    StopRoutinesOf(c);
    if (c->_awakeCalled) c->OnDestroy();
    std::erase(_startQueue, c);
    auto& list = o->_components;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
  }
  _componentDestroyQueue.clear();
  // OnDestroy may destroy more objects: keep going until the queue is empty.
  while (!_destroyQueue.empty()) {
    auto queue = std::move(_destroyQueue);
    _destroyQueue.clear();
    for (auto& h : queue)
      if (GameObject* o = h.Get()) FreeObject(o);  // absent: a destroyed ancestor took it along
  }
  CompactPhases();
}

void World::FreeObject(GameObject* o) {
  // Disabled and destroyed calls run while the hierarchy is intact.
  o->_destroyFreed = true;
  o->PropagateActive(false);
  // Lists parents before children; the vector grows as it is walked. The deletion below goes
  // through it backwards, so children are deleted before their parents.
  std::vector<GameObject*> all{o};
  for (size_t i = 0; i < all.size(); ++i)
    for (auto* c : all[i]->_children) {
      c->_destroyFreed = true;
      all.push_back(c);
    }
  for (auto* obj : all)
    for (auto& c : obj->_components) {
      StopRoutinesOf(c.get());
      if (c->_awakeCalled && !c->_destroyCalled) {
        c->_destroyCalled = true;
        c->OnDestroy();
      }
      std::erase(_startQueue, c.get());
    }
  // Systems are told while the objects of the subtree still exist, so they can look at them.
  for (auto* s : SystemSnapshot())
    for (auto* obj : all) s->OnObjectDestroyed(*obj);
  auto& list = o->_parent ? o->_parent->_children : _roots;
  list.erase(std::remove(list.begin(), list.end(), o), list.end());
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    GameObject* obj = *it;
    obj->_children.clear();
    // Catches a component that was enabled again during the callbacks; otherwise a phase list
    // would keep a pointer to freed memory.
    for (auto& c : obj->_components) DisableComponent(c.get());
    obj->_components.clear();
    --_objectCount;
    delete obj;
  }
}

// Frees at once instead of queueing, including objects marked dontDestroyOnLoad. Roots created by
// OnDestroy are freed too, as the loop runs until none are left.
void World::Clear() {
  while (!_roots.empty()) FreeObject(_roots.back());
  _destroyQueue.clear();
  _componentDestroyQueue.clear();
  _delayed.clear();
  CompactPhases();
}

namespace {
// With `all` null the first match is returned. With a list, matches are collected and the result
// stays null, so the search goes on. An inactive or pending object hides its whole subtree.
GameObject* FindTagIn(GameObject* o, std::string_view tag, std::vector<GameObject*>* all) {
  if (!o->activeInHierarchy() || o->destroyPending()) return nullptr;
  if (o->tag == tag) {
    if (!all) return o;
    all->push_back(o);
  }
  for (auto* c : o->children())
    if (auto* f = FindTagIn(c, tag, all)) return f;
  return nullptr;
}
// Unlike the tag search, this also finds inactive objects and those waiting for destruction.
GameObject* FindNameIn(GameObject* o, std::string_view name) {
  if (o->name == name) return o;
  for (auto* c : o->children())
    if (auto* f = FindNameIn(c, name)) return f;
  return nullptr;
}
}  // namespace

GameObject* World::FindWithTag(std::string_view tag) const {
  for (auto* r : _roots)
    if (auto* f = FindTagIn(r, tag, nullptr)) return f;
  return nullptr;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto* r : _roots) FindTagIn(r, tag, &out);
  return out;
}

GameObject* World::FindByName(std::string_view name) const {
  for (auto* r : _roots)
    if (auto* f = FindNameIn(r, name)) return f;
  return nullptr;
}

// ---------------------------------------------------------------- components

void World::AttachComponent(Component* c) {
  GameObject* o = c->_object;
  if (!o->_activeInHierarchy) return;
  c->_awakeCalled = true;
  c->Awake();
  // Checked again after Awake, which may have disabled the component, deactivated its object or
  // destroyed it.
  if (c->_enabled && o->_activeInHierarchy && !c->_destroyPending) EnableComponent(c);
}

void World::EnableComponent(Component* c) {
  if (c->_enableCalled || c->_destroyPending) return;
  c->_enableCalled = true;
  // Each bit selects a phase list: the value 5 (bits 0 and 2) enters the component for Update and
  // LateUpdate. The slot is remembered so that DisableComponent can clear it without a search.
  uint32_t phases = c->_type->phases;
  for (int p = 0; p < kPhaseCount; ++p)
    if (phases & (1u << p)) {
      c->_phaseSlot[p] = int32_t(_phaseLists[p].size());
      _phaseLists[p].push_back(c);
    }
  // _startQueued prevents a second entry when a component is disabled and enabled again before its
  // Start.
  if (!c->_startCalled && !c->_startQueued) {
    c->_startQueued = true;
    _startQueue.push_back(c);
  }
  c->OnEnable();
}

void World::DisableComponent(Component* c) {
  if (!c->_enableCalled) return;
  c->_enableCalled = false;
  for (int p = 0; p < kPhaseCount; ++p)
    if (c->_phaseSlot[p] >= 0) {
      // Set to null rather than erased, because RunPhase may be walking this list and erasing
      // would shift the later slots.
      _phaseLists[p][c->_phaseSlot[p]] = nullptr;
      c->_phaseSlot[p] = -1;
      ++_phaseHoles[p];
    }
  c->OnDisable();
}

// Repeats until no new entries appear, since Start may enable more components. One that is
// disabled by its turn is dropped and queued again when next enabled.
void World::RunStarts() {
  while (!_startQueue.empty()) {
    auto queue = std::move(_startQueue);
    _startQueue.clear();
    for (auto* c : queue) {
      c->_startQueued = false;
      if (c->_enableCalled && !c->_startCalled) {
        c->_startCalled = true;
        c->Start();
      }
    }
  }
}

void World::RunPhase(int p) {
  auto& list = _phaseLists[p];
  // The count is fixed first, so components enabled during the phase wait for its next run. Slots
  // are read afresh each time, as a callback may clear them or make the list grow.
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c || !c->_startCalled) continue;
    switch (p) {
      case 0: c->Update(); break;
      case 1: c->FixedUpdate(); break;
      case 2: c->LateUpdate(); break;
      case 3: c->OnAnimatorIK(0); break;
    }
  }
}

// Closes the gaps and keeps the order: [A, null, B] becomes [A, B], and B's slot changes from 2 to
// 1. Must not run while RunPhase walks a list.
void World::CompactPhases() {
  for (int p = 0; p < kPhaseCount; ++p) {
    if (_phaseHoles[p] == 0) continue;
    auto& list = _phaseLists[p];
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r)
      if (list[r]) {
        list[r]->_phaseSlot[p] = int32_t(w);
        list[w++] = list[r];
      }
    list.resize(w);
    _phaseHoles[p] = 0;
  }
}

// ---------------------------------------------------------------- systems

void World::AddSystem(std::unique_ptr<WorldSystem> system) {
  // Systems with equal order() keep the order in which they were added.
  _systems.push_back(std::move(system));
  std::stable_sort(_systems.begin(), _systems.end(),
                   [](auto& a, auto& b) { return a->order() < b->order(); });
  // A pass already walking the old list keeps it alive until it ends.
  auto order = std::make_shared<std::vector<WorldSystem*>>();
  for (auto& s : _systems) order->push_back(s.get());
  _systemOrder = std::move(order);
}

// ---------------------------------------------------------------- the frame

void World::BeginFrame(float unscaledDt) {
  unscaledDt = std::max(0.0f, unscaledDt);
  _time.frameCount++;
  _time.unscaledDeltaTime = unscaledDt;
  _time.unscaledTime += unscaledDt;
  // A long frame is cut before scaling: 0.5 s with a maximum of 0.3333 and scale 1 gives 0.3333,
  // while unscaledTime advances by the full 0.5.
  _time.deltaTime = std::min(unscaledDt, _time.maximumDeltaTime) * _time.timeScale;
  _time.time += _time.deltaTime;
}

void World::RunFrame() {
  RunStarts();
  // Fixed steps catch up with scaled time, at most maximumDeltaTime per frame.
  const float step = _time.fixedDeltaTime;
  // Time further behind than the maximum is dropped, not caught up later.
  if (_time.fixedTime < _time.time - _time.maximumDeltaTime) _time.fixedTime = _time.time - _time.maximumDeltaTime;
  const float frameDt = _time.deltaTime;
  const double frameTime = _time.time;
  // With a step of 0.02, a first frame ending at 0.05 runs steps at 0.02 and 0.04; the remaining
  // 0.01 carries over. The small tolerance keeps rounding from delaying a step that is just due. A
  // step of 0 would loop forever, hence the test.
  while (step > 0 && _time.fixedTime + step <= frameTime + 1e-7) {
    _time.fixedTime += step;
    _time.inFixedStep = true;
    _time.deltaTime = step;
    _time.time = _time.fixedTime;
    RunPhase(1);
    for (auto* s : SystemSnapshot()) s->FixedStep(step);
    _time.inFixedStep = false;
  }
  // The steps set the clock to fixed time; the rest of the frame needs the frame's own values
  // back.
  _time.deltaTime = frameDt;
  _time.time = frameTime;
  for (auto* s : SystemSnapshot()) s->AfterPhysics();
  // Components enabled during the fixed steps get their Start here and so take part in this
  // frame's Update.
  RunStarts();
  RunPhase(0);
  RunRoutines(false);
  for (auto* s : SystemSnapshot()) s->Animate(_time.deltaTime);
  RunPhase(2);
  RunPhase(3);
  for (auto* s : SystemSnapshot()) s->SolveIK();
}

void World::EndFrame() {
  RunRoutines(true);
  for (auto* s : SystemSnapshot()) s->EndOfFrame();
  // Entries whose object is already gone are dropped. Destroy without a delay only queues, and
  // FlushDestroyed below frees the object in this same frame.
  for (size_t i = 0; i < _delayed.size();) {
    if (!_delayed[i].object) {
      _delayed.erase(_delayed.begin() + i);
    } else if (_delayed[i].at <= _time.time) {
      Destroy(_delayed[i].object.Get());
      _delayed.erase(_delayed.begin() + i);
    } else {
      ++i;
    }
  }
  FlushDestroyed();
}

void World::Step(float unscaledDt) {
  BeginFrame(unscaledDt);
  RunFrame();
  EndFrame();
}

// ---------------------------------------------------------------- routines

RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
  // This function now owns the frame, so it must either destroy it or store it in an entry.
  auto h = routine.Release();
  if (!h) return {};
  if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
    // Like a stopped one: an inactive object runs no routines.
    h.destroy();
    return {};
  }
  auto e = std::make_unique<RoutineEntry>();
  e->id = _nextRoutineId++;
  e->owner = owner;
  e->handle = h;
  RoutineEntry* raw = e.get();
  _routines.push_back(std::move(e));
  // While the depth is above 0, CompactRoutines frees nothing. A routine that stops itself
  // therefore runs on to its next wait and is freed afterwards.
  ++_resumeDepth;
  h.resume();
  --_resumeDepth;
  // The id is copied before CompactRoutines, which may free the entry.
  RoutineHandle out{raw->id};
  if (h.done()) raw->stopped = true;
  if (!_iteratingRoutines) CompactRoutines();
  return out;
}

void World::StopRoutine(RoutineHandle h) {
  for (auto& e : _routines)
    if (e->id == h.id) e->stopped = true;
  if (!_iteratingRoutines) CompactRoutines();
}

void World::StopRoutinesOf(const Component* owner) {
  bool any = false;
  for (auto& e : _routines)
    if (e->owner == owner && !e->stopped) e->stopped = any = true;
  if (any && !_iteratingRoutines) CompactRoutines();
}

size_t World::routineCount() const {
  size_t n = 0;
  for (auto& e : _routines) n += !e->stopped;
  return n;
}

void World::CompactRoutines() {
  if (_resumeDepth > 0) return;  // a routine is executing: its frame must stay
  for (auto& e : _routines)
    if (e->stopped && e->handle) {
      e->handle.destroy();
      e->handle = {};
    }
  std::erase_if(_routines, [](auto& e) { return !e->handle; });
}

bool World::Ready(const WaitState& w, bool endOfFrame) const {
  if (endOfFrame) return w.kind == WaitKind::EndOfFrame;
  if (w.kind == WaitKind::EndOfFrame) return false;
  // A wait cannot end in the frame in which it began: issued in frame 31, even a wait of 0 seconds
  // ends in frame 32 at the earliest. End-of-frame waits are decided above and may end in the same
  // frame.
  if (_time.frameCount <= w.issuedFrame) return false;
  switch (w.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame: return true;
    case WaitKind::Seconds: return _time.time + 1e-9 >= w.until;
    case WaitKind::RealSeconds: return _time.unscaledTime + 1e-9 >= w.until;
    case WaitKind::Until: return !w.condition || w.condition();
    case WaitKind::EndOfFrame: return false;
  }
  return false;
}

void World::RunRoutines(bool endOfFrame) {
  _iteratingRoutines = true;
  // Routines started during this pass have already run to their first wait and are not visited
  // until a later pass.
  size_t n = _routines.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry* e = _routines[i].get();
    if (e->stopped || !e->handle || e->handle.done()) continue;
    if (!Ready(e->handle.promise().wait, endOfFrame)) continue;
    // Cleared before resuming, because the resumed code may set its next wait.
    e->handle.promise().wait = {};
    ++_resumeDepth;
    e->handle.resume();
    --_resumeDepth;
    // The frame still exists here, since final_suspend suspends; CompactRoutines destroys it.
    if (e->handle.done()) e->stopped = true;
  }
  _iteratingRoutines = false;
  CompactRoutines();
}

}  // namespace rf
