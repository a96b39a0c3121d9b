/*
 * Moves a world's navmesh agents and supplies the mesh they walk on. A step lets the agents plan
 * their next positions, pushes overlapping ones apart and then applies the result, in that order,
 * because the separation works on planned positions. Scene loading bakes in two halves: a prepare
 * step works from the scene description alone, and the function it returns installs the mesh in
 * the World. Replacing the mesh raises a generation count that is handed to the agents as they
 * step.
 */
#include "engine/nav/nav_system.h"

#include <DetourProximityGrid.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_geometry.h"
#include "engine/scene/reflect.h"
#include "engine/scene/scene_desc.h"
#include "engine/scene/scene_manager.h"

namespace rf {
namespace {

// Depth first, with an object's own components before its children, so the first enabled surface
// found wins. An inactive object hides its subtree. The pointer refers into the description and
// must not outlive it.
const NavMeshSurface* FindSurface(const ObjectDesc& o) {
  if (!o.active) return nullptr;
  for (auto& c : o.components)
    if (auto* s = dynamic_cast<const NavMeshSurface*>(c.get()); s && s->enabled()) return s;
  for (auto& child : o.children)
    if (auto* s = FindSurface(*child)) return s;
  return nullptr;
}

}  // namespace

namespace detail {
/// Detour's proximity grid over the agents that avoid others, rebuilt every step.
struct NeighbourGrid {
  dtProximityGrid* grid = dtAllocProximityGrid();
  int capacity = 0;
  float cellSize = 0;
  // Receives query results. It has a slot for as many agents as the grid was made for, so a
  // query's result fits.
  std::vector<unsigned short> found;
  ~NeighbourGrid() { dtFreeProximityGrid(grid); }
  /// Ready for `count` agents whose radius is at most `maxRadius`; false when it cannot hold them.
  bool Prepare(int count, float maxRadius) {
    // A cell is as wide as the largest agent; the floor keeps tiny radii from producing minute
    // cells.
    const float cell = std::max(2 * maxRadius, 0.1f);
    // Small changes of radius reuse the grid: one built with cells of 1.0 serves wanted sizes from
    // 0.5 to 1.5. Growth at least doubles the capacity, so going from 10 agents to 11 makes room
    // for 20. The initial capacity of 0 forces the first build.
    if (count > capacity || cell > cellSize * 1.5f || cell < cellSize * 0.5f) {
      capacity = std::max(count, 2 * capacity);
      cellSize = cell;
      // Detour's init does not free what an earlier init allocated: a fresh grid each time.
      dtFreeProximityGrid(grid);
      grid = dtAllocProximityGrid();
      if (!grid || !grid->init(std::max(capacity, 16), cellSize)) return false;
      found.resize(size_t(capacity));
    }
    // The grid holds the positions of the previous step, which must go before the agents are added
    // again.
    grid->clear();
    return true;
  }
};
}  // namespace detail

NavSystem::NavSystem(World& world) : _world(world), _grid(std::make_unique<detail::NeighbourGrid>()) {}
NavSystem::~NavSystem() = default;

// Finds the world's system or creates it on first use. The world takes ownership, so the plain
// pointer is fetched before the move.
NavSystem& NavSystem::Of(World& world) {
  if (auto* s = world.GetSystem<NavSystem>()) return *s;
  auto owned = std::make_unique<NavSystem>(world);
  NavSystem* raw = owned.get();
  world.AddSystem(std::move(owned));
  return *raw;
}

void NavSystem::Animate(float dt) {
  // Written as a negation so that a NaN dt is turned away as well. Without a mesh the agents are
  // not stepped at all.
  if (!(dt > 0) || !_mesh) return;
  // Agents only move themselves; one that leaves meanwhile is skipped (its slot reads null).
  _moved.clear();
  _stepping = true;
  // The count is fixed up front: an agent added during the loop waits for the next step. Indexing,
  // unlike iterators, survives the vector growing meanwhile.
  const size_t count = _agents.size();
  for (size_t i = 0; i < count; ++i)
    if (NavMeshAgent* a = _agents[i]; a && a->Step(*_mesh, _generation, dt)) _moved.push_back(a);
  // Needs the planned positions of all moved agents, so it cannot be merged into the loop above;
  // applying waits until the pushes are in.
  Separate(_moved);
  for (NavMeshAgent* a : _moved) a->Apply(dt);
  _stepping = false;
  // Slots emptied by Remove during the step are dropped here, once nothing indexes the list any
  // more.
  std::erase(_agents, nullptr);
}

// Pushes overlapping agents apart on the ground plane, half the overlap each. Pushes are summed
// first and applied at the end, so a pair is measured at positions that no earlier push has
// altered.
void NavSystem::Separate(const std::vector<NavMeshAgent*>& agents) {
  constexpr float kSameFloor = 1.5f;  // metres of height between agents that can touch
  float maxRadius = 0;
  for (NavMeshAgent* a : agents)
    if (a->avoidOthers) maxRadius = std::max(maxRadius, a->radius);
  // A largest radius of 0 means there is nobody to separate. The grid stores ids as unsigned
  // short, so beyond 65535 agents separation is skipped.
  if (!(maxRadius > 0) || agents.size() > 0xffff || !_grid->Prepare(int(agents.size()), maxRadius)) return;
  dtProximityGrid& grid = *_grid->grid;
  for (size_t i = 0; i < agents.size(); ++i)
    if (agents[i]->avoidOthers) {
      const Vec3 p = agents[i]->nextPosition();
      // Agents go in as points, without their radius; the query has to make up for that with its
      // reach.
      grid.addItem((unsigned short)i, p.x, p.z, p.x, p.z);
    }
  _push.assign(agents.size(), Vec3(0));
  std::vector<Vec3>& push = _push;
  bool any = false;
  for (size_t i = 0; i < agents.size(); ++i) {
    if (!agents[i]->avoidOthers) continue;
    const Vec3 pi = agents[i]->nextPosition();
    // The partner's radius is unknown before the query, so the largest is assumed. With radii 0.5
    // here and 1 at most, the search goes 1.5 each way and cannot miss an overlap.
    const float reach = agents[i]->radius + maxRadius;
    int n = grid.queryItems(pi.x - reach, pi.z - reach, pi.x + reach, pi.z + reach, _grid->found.data(),
                            int(_grid->found.size()));
    // Later agents only, in their order: each pair is seen once and pushes add up as they
    // would pair by pair.
    auto* near = _grid->found.data();
    std::sort(near, near + n);
    for (int k = 0; k < n; ++k) {
      const size_t j = near[k];
      if (j <= i) continue;
      const Vec3 pj = agents[j]->nextPosition();
      // The grid knows just x and z, so agents on floors above one another turn up as neighbours
      // and are sorted out by height.
      if (std::abs(pi.y - pj.y) > kSameFloor) continue;
      Vec3 d{pi.x - pj.x, 0, pi.z - pj.z};
      // Two agents of radius 0.5 standing 0.8 apart overlap by 0.2, and each is moved by 0.1.
      const float dist = glm::length(d), overlap = agents[i]->radius + agents[j]->radius - dist;
      if (overlap <= 0) continue;
      // Agents on the very same spot part along x, the earlier one to +x.
      const Vec3 dir = dist > 1e-4f ? d / dist : Vec3(1, 0, 0);
      push[i] += dir * (overlap * 0.5f);
      push[j] -= dir * (overlap * 0.5f);
      any = true;
    }
  }
  if (!any) return;
  // Pushes from opposite sides can cancel out, leaving an agent that needs no nudge.
  for (size_t i = 0; i < agents.size(); ++i)
    if (glm::length(push[i]) > 0) agents[i]->Nudge(*_mesh, push[i]);
}

// The generation rises on every call, including one that clears the mesh with null, so a change
// shows even if a new mesh reuses an old address.
void NavSystem::SetNavMesh(std::shared_ptr<NavMesh> mesh) {
  _mesh = std::move(mesh);
  ++_generation;
}

// A failed bake still replaces the current mesh, with null, and Animate then does nothing until
// another is set.
bool NavSystem::Bake(const NavMeshSettings& settings) {
  SetNavMesh(NavMesh::Bake(_world, settings));
  return _mesh != nullptr;
}

// Adding an agent twice has no effect; a second entry would step it twice per frame.
void NavSystem::Add(NavMeshAgent* agent) {
  if (std::find(_agents.begin(), _agents.end(), agent) == _agents.end()) _agents.push_back(agent);
}

void NavSystem::Remove(NavMeshAgent* agent) {
  auto it = std::find(_agents.begin(), _agents.end(), agent);
  if (it == _agents.end()) return;
  // Erasing during a step would shift later agents down and make the loop in Animate skip one, so
  // the slot is just emptied.
  if (_stepping) *it = nullptr;
  else _agents.erase(it);
}

void RegisterNavTypes() {
  RegisterRecord<NavMeshSettings>("NavMeshSettings")
      .Field("agentRadius", &NavMeshSettings::agentRadius)
      .Field("agentHeight", &NavMeshSettings::agentHeight)
      .Field("agentMaxClimb", &NavMeshSettings::agentMaxClimb)
      .Field("agentMaxSlope", &NavMeshSettings::agentMaxSlope)
      .Field("cellSize", &NavMeshSettings::cellSize)
      .Field("cellHeight", &NavMeshSettings::cellHeight)
      .Field("minRegionArea", &NavMeshSettings::minRegionArea)
      .Field("mergeRegionArea", &NavMeshSettings::mergeRegionArea)
      .Field("maxEdgeLength", &NavMeshSettings::maxEdgeLength)
      .Field("maxEdgeError", &NavMeshSettings::maxEdgeError)
      .Field("detailSampleDistance", &NavMeshSettings::detailSampleDistance)
      .Field("detailSampleMaxError", &NavMeshSettings::detailSampleMaxError)
      .Field("layers", &NavMeshSettings::layers)
      .Field("tileSize", &NavMeshSettings::tileSize)
      .Field("threads", &NavMeshSettings::threads)
      .Validate([](NavMeshSettings& s, Validation& v) {
        // Values with an obvious nearest legal value are corrected silently: a tile size of 8
        // becomes 16 and 5000 becomes 1024. Head room and voxel sizes further down are reported as
        // errors instead.
        s.agentRadius = std::max(0.0f, s.agentRadius);
        s.agentMaxClimb = std::max(0.0f, s.agentMaxClimb);
        s.agentMaxSlope = std::clamp(s.agentMaxSlope, 0.0f, 89.0f);
        s.tileSize = std::clamp(s.tileSize, 16, 1024);
        s.threads = std::max(0, s.threads);
        // The negated comparisons also catch NaN, which would slip through a plain `<= 0` test.
        if (!(s.agentHeight > 0)) v.Error("agentHeight", "must be above 0");
        if (!(s.cellSize >= 0.05f)) v.Error("cellSize", "must be at least 0.05 m");
        if (!(s.cellHeight >= 0.02f)) v.Error("cellHeight", "must be at least 0.02 m");
      });
  RegisterComponent<NavMeshSurface>()
      .Field("settings", &NavMeshSurface::settings)
      .Field("bakeOnLoad", &NavMeshSurface::bakeOnLoad);
  RegisterComponent<NavMeshAgent>()
      .Field("speed", &NavMeshAgent::speed)
      .Field("acceleration", &NavMeshAgent::acceleration)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("autoBraking", &NavMeshAgent::autoBraking)
      .Field("updatePosition", &NavMeshAgent::updatePosition)
      .Field("updateRotation", &NavMeshAgent::updateRotation)
      .Field("baseOffset", &NavMeshAgent::baseOffset)
      .Field("radius", &NavMeshAgent::radius)
      .Field("avoidOthers", &NavMeshAgent::avoidOthers)
      .Validate([](NavMeshAgent& a, Validation&) {
        // Agents are corrected and never rejected. With 0 as its first argument, std::max turns
        // NaN into 0 too.
        a.speed = std::max(0.0f, a.speed);
        a.acceleration = std::max(0.0f, a.acceleration);
        a.angularSpeed = std::max(0.0f, a.angularSpeed);
        a.stoppingDistance = std::max(0.0f, a.stoppingDistance);
        a.radius = std::max(0.0f, a.radius);
      });
}

// Returns whether the scene should be baked. The first surface found decides both answers; without
// one, `settings` keeps what the caller put there and the scene is baked.
bool SceneBakeSettings(const SceneDesc& desc, NavMeshSettings& settings) {
  for (auto& r : desc.roots)
    if (auto* s = FindSurface(*r)) {
      settings = s->settings;
      return s->bakeOnLoad;
    }
  return true;
}

std::vector<std::string> CheckSceneNav(const SceneDesc& desc) {
  NavMeshSettings settings;
  std::string error;
  // The order matters: the first call fills in the settings whose layers the second reads. A scene
  // that is not baked on load skips the extent check.
  if (!SceneBakeSettings(desc, settings) || CheckNavExtent(CollectNavGeometry(desc, settings.layers), error)) return {};
  return {desc.file + ": " + error};
}

void InstallNavBake(SceneManager& scenes) {
  scenes.AddPrepareStep([](const SceneDesc& desc, const SceneManager::Progress& progress) -> std::function<void(World&)> {
    NavMeshSettings settings;
    // Clears the mesh explicitly, so that one set earlier in this world does not stay in use.
    if (!SceneBakeSettings(desc, settings)) return [](World& w) { NavSystem::Of(w).SetNavMesh(nullptr); };
    NavGeometry geometry = CollectNavGeometry(desc, settings.layers);
    std::string error;
    // Empty geometry gives a null mesh and leaves `error` empty, so a level without static
    // colliders loads without a complaint.
    std::shared_ptr<NavMesh> mesh = geometry.empty() ? nullptr : NavMesh::Bake(geometry, settings, &error, progress);
    // Logging and the hand-over wait for the main thread.
    return [mesh, error, file = desc.file](World& w) {
      if (!error.empty()) log::Error(file + ": " + error);
      // Also reached after a failed bake, when the null mesh replaces whatever was there.
      NavSystem::Of(w).SetNavMesh(mesh);
    };
  });
}

}  // namespace rf
