#include "engine/nav/nav_system.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_geometry.h"
#include "engine/scene/reflect.h"
#include "engine/scene/scene_desc.h"
#include "engine/scene/scene_manager.h"

namespace rf {
namespace {

const NavMeshSurface* FindSurface(const ObjectDesc& o) {
  if (!o.active) return nullptr;
  for (auto& c : o.components)
    if (auto* s = dynamic_cast<const NavMeshSurface*>(c.get()); s && s->enabled()) return s;
  for (auto& child : o.children)
    if (auto* s = FindSurface(*child)) return s;
  return nullptr;
}

}  // namespace

NavSystem& NavSystem::Of(World& world) {
  if (auto* s = world.GetSystem<NavSystem>()) return *s;
  auto owned = std::make_unique<NavSystem>(world);
  NavSystem* raw = owned.get();
  world.AddSystem(std::move(owned));
  return *raw;
}

void NavSystem::Animate(float dt) {
  if (!(dt > 0) || !_mesh) return;
  // Agents only move themselves, but a snapshot keeps the loop safe whatever they touch.
  std::vector<NavMeshAgent*> snapshot = _agents;
  for (NavMeshAgent* a : snapshot)
    if (std::find(_agents.begin(), _agents.end(), a) != _agents.end()) a->Step(*_mesh, _generation, dt);
}

void NavSystem::SetNavMesh(std::shared_ptr<NavMesh> mesh) {
  _mesh = std::move(mesh);
  ++_generation;
}

bool NavSystem::Bake(const NavMeshSettings& settings) {
  SetNavMesh(NavMesh::Bake(_world, settings));
  return _mesh != nullptr;
}

void NavSystem::Add(NavMeshAgent* agent) {
  if (std::find(_agents.begin(), _agents.end(), agent) == _agents.end()) _agents.push_back(agent);
}

void NavSystem::Remove(NavMeshAgent* agent) { std::erase(_agents, agent); }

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
      .Validate([](NavMeshSettings& s, Validation& v) {
        s.agentRadius = std::max(0.0f, s.agentRadius);
        s.agentMaxClimb = std::max(0.0f, s.agentMaxClimb);
        s.agentMaxSlope = std::clamp(s.agentMaxSlope, 0.0f, 89.0f);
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
      .Validate([](NavMeshAgent& a, Validation&) {
        a.speed = std::max(0.0f, a.speed);
        a.acceleration = std::max(0.0f, a.acceleration);
        a.angularSpeed = std::max(0.0f, a.angularSpeed);
        a.stoppingDistance = std::max(0.0f, a.stoppingDistance);
      });
}

void InstallNavBake(SceneManager& scenes) {
  scenes.AddPrepareStep([](const SceneDesc& desc) -> std::function<void(World&)> {
    NavMeshSettings settings;
    if (const NavMeshSurface* surface = [&]() -> const NavMeshSurface* {
          for (auto& r : desc.roots)
            if (auto* s = FindSurface(*r)) return s;
          return nullptr;
        }()) {
      if (!surface->bakeOnLoad) return [](World& w) { NavSystem::Of(w).SetNavMesh(nullptr); };
      settings = surface->settings;
    }
    NavGeometry geometry = CollectNavGeometry(desc, settings.layers);
    std::string error;
    std::shared_ptr<NavMesh> mesh = geometry.empty() ? nullptr : NavMesh::Bake(geometry, settings, &error);
    // Logging and the hand-over wait for the main thread.
    return [mesh, error, file = desc.file](World& w) {
      if (!error.empty()) log::Error(file + ": " + error);
      NavSystem::Of(w).SetNavMesh(mesh);
    };
  });
}

}  // namespace rf
