#pragma once
// The world: every live scene object, the frame order, routines, delayed destruction and the
// engine systems (physics, animation, tweens ...) that hook into the frame.
//
// Frame order (docs/frame_order.md): fixed steps (components' FixedUpdate, then each system's
// FixedStep; 0.02 s of scaled time each, at most 0.333 s of catch-up) -> systems' AfterPhysics
// (contacts) -> first frames (Start) -> Update -> routines -> systems' Animate -> LateUpdate ->
// OnAnimatorIK and systems' SolveIK -> [the app renders] -> end-of-frame routines -> objects
// destroyed this frame are removed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace rf {

/// An engine service driven by the frame. Systems run in the order of their `order` value.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual int order() const { return 0; }
  /// One fixed step of `dt` seconds, after the components' FixedUpdate.
  virtual void FixedStep(float /*dt*/) {}
  /// After all fixed steps of the frame (contacts are dispatched here).
  virtual void AfterPhysics() {}
  /// After Update and the routines: tweens, then animation.
  virtual void Animate(float /*dt*/) {}
  /// After the components' OnAnimatorIK.
  virtual void SolveIK() {}
  /// After rendering, before destroyed objects are removed.
  virtual void EndOfFrame() {}
  /// Called just before an object is freed.
  virtual void OnObjectDestroyed(GameObject& /*object*/) {}
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world the running code belongs to (the most recently constructed live one).
  static World& Current();
  static bool HasCurrent();

  TimeState& time() { return _time; }

  /// Makes an active root object (or a child of `parent`).
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  /// Makes an object that is not activated until `FinishConstruction` (scene and template
  /// loading assemble whole trees this way, then activate them in file order).
  GameObject* CreateObjectUnderConstruction(std::string name, GameObject* parent = nullptr);
  void FinishConstruction(GameObject* root);

  /// Copies an object tree with its components; references inside the copy are remapped to
  /// the copy. The copy is created (and activated, if active) inside this call.
  GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                          GameObject* parent = nullptr);

  /// Destroys the object and its children at the end of the frame, or after `delay` seconds
  /// of game time.
  void Destroy(GameObject* object, float delay = 0);
  void Destroy(Component* component);
  /// Destroys every root object of the scene `sceneId` except those marked dontDestroyOnLoad
  /// (at once; used on a scene switch at a frame boundary).
  void DestroyScene(int sceneId);
  /// Frees every object now (shutdown and tests).
  void Clear();
  /// Removes the objects and components destroyed so far (the end of every frame does this).
  void FlushDestroyed();

  const std::vector<GameObject*>& roots() const { return _roots; }
  /// First active object with the tag, searching roots in order, depth first.
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  GameObject* FindByName(std::string_view name) const;
  template <class T>
  T* FindComponent() const;
  template <class T>
  std::vector<T*> FindComponents() const;
  size_t objectCount() const { return _objectCount; }

  /// The scene id given to objects made from now on.
  int currentSceneId() const { return _currentSceneId; }
  void SetCurrentSceneId(int id) { _currentSceneId = id; }

  void AddSystem(std::unique_ptr<WorldSystem> system);
  template <class T>
  T* GetSystem() const;

  // The frame, split where the app renders. `unscaledDt` is the real frame time.
  void BeginFrame(float unscaledDt);
  /// Fixed steps through the IK pass.
  void RunFrame();
  /// End-of-frame routines and removal of destroyed objects.
  void EndFrame();
  /// BeginFrame, RunFrame and EndFrame in one call (headless runs and tests).
  void Step(float unscaledDt);

  // Routines (used through Component).
  RoutineHandle StartRoutine(Component* owner, Routine routine);
  void StopRoutine(RoutineHandle h);
  void StopRoutinesOf(const Component* owner);
  size_t routineCount() const;

 private:
  friend class GameObject;
  friend class Component;
  struct RoutineEntry;
  struct DelayedDestroy {
    Handle<GameObject> object;
    double at;
  };

  void Register(GameObject* o);
  void AttachComponent(Component* c);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void QueueStart(Component* c);
  void RunStarts();
  void RunPhase(int phaseIndex);
  void RunRoutines(bool endOfFrame);
  bool Ready(const WaitState& w, bool endOfFrame) const;
  void CompactRoutines();
  void FreeObject(GameObject* o);
  void CompactPhases();
  /// The systems in order as they stand when a pass over them begins: one added during the
  /// pass (a tween started from a contact) waits for the next. Copying it does not allocate.
  struct SystemList {
    std::shared_ptr<const std::vector<WorldSystem*>> list;
    std::vector<WorldSystem*>::const_iterator begin() const { return list->begin(); }
    std::vector<WorldSystem*>::const_iterator end() const { return list->end(); }
  };
  SystemList SystemSnapshot() const { return {_systemOrder}; }

  TimeState _time;
  int _currentSceneId = 0;
  size_t _objectCount = 0;
  std::vector<GameObject*> _roots;
  std::vector<Component*> _phaseLists[kPhaseCount];
  size_t _phaseHoles[kPhaseCount] = {};
  std::vector<Component*> _startQueue;
  std::vector<std::unique_ptr<RoutineEntry>> _routines;
  uint64_t _nextRoutineId = 1;
  std::vector<Handle<GameObject>> _destroyQueue;  // handles: an ancestor may free one first
  std::vector<Component*> _componentDestroyQueue;
  std::vector<DelayedDestroy> _delayed;
  std::vector<std::unique_ptr<WorldSystem>> _systems;
  std::shared_ptr<const std::vector<WorldSystem*>> _systemOrder = std::make_shared<std::vector<WorldSystem*>>();
  World* _previousCurrent = nullptr;
  bool _iteratingRoutines = false;
  int _resumeDepth = 0;
};

template <class T>
T* World::GetSystem() const {
  for (auto& s : _systems)
    if (auto* t = dynamic_cast<T*>(s.get())) return t;
  return nullptr;
}

template <class T>
T* World::FindComponent() const {
  for (auto* r : _roots)
    if (auto* t = r->GetComponentInChildren<T>(false)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> World::FindComponents() const {
  std::vector<T*> out;
  for (auto* r : _roots) {
    auto v = r->GetComponentsInChildren<T>(false);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

}  // namespace rf
