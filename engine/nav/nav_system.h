#pragma once
// The world's navigation: the navmesh of the running scene and the agents that walk on it.
// Scene loads bake the navmesh on the loading thread (InstallNavBake), from the scene's static
// colliders, with the settings of its NavMeshSurface (defaults when it has none).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"

namespace rf {

class NavMeshAgent;
class SceneManager;
struct SceneDesc;
namespace detail {
struct NeighbourGrid;
}

/// A scene's navmesh settings; a scene needs at most one.
class NavMeshSurface : public Component {
 public:
  static constexpr const char* kTypeName = "NavMeshSurface";
  NavMeshSettings settings;
  /// False leaves the scene without a navmesh (code may bake one later).
  bool bakeOnLoad = true;
};

class NavSystem : public WorldSystem {
 public:
  explicit NavSystem(World& world);
  ~NavSystem() override;
  /// The world's navigation, installed on first use.
  static NavSystem& Of(World& world);

  /// After tweens (-100), before animation (100).
  int order() const override { return 0; }
  void Animate(float dt) override;

  /// The mesh agents walk on; null before a bake.
  const std::shared_ptr<NavMesh>& navMesh() const { return _mesh; }
  /// Replaces the mesh; agents move onto the new one at their next step.
  void SetNavMesh(std::shared_ptr<NavMesh> mesh);
  /// Bakes the world's static colliders now (main thread) and uses the result; false when
  /// nothing could be baked (the old mesh is dropped).
  bool Bake(const NavMeshSettings& settings = {});
  /// Bumped on every SetNavMesh.
  uint64_t meshGeneration() const { return _generation; }

  const std::vector<NavMeshAgent*>& agents() const { return _agents; }

 private:
  friend class NavMeshAgent;
  void Add(NavMeshAgent* agent);
  void Remove(NavMeshAgent* agent);
  /// Pushes overlapping agents apart (each takes half of the overlap). Neighbours come from a
  /// proximity grid, so the cost grows with the number of agents, not with its square.
  void Separate(const std::vector<NavMeshAgent*>& agents);

  World& _world;
  std::shared_ptr<NavMesh> _mesh;
  uint64_t _generation = 0;
  std::vector<NavMeshAgent*> _agents;  // null where one left during a step (compacted after)
  bool _stepping = false;
  // Kept from frame to frame, so that steps do not allocate.
  std::vector<NavMeshAgent*> _moved;
  std::vector<Vec3> _push;
  std::unique_ptr<detail::NeighbourGrid> _grid;
};

/// Registers NavMeshSurface, NavMeshAgent and NavMeshSettings with the scene reflection
/// (idempotent; call before loading scenes).
void RegisterNavTypes();

/// Makes every scene load bake its navmesh on the loading thread; the mesh is handed to the
/// world's NavSystem right after the scene is built. Call once per manager.
void InstallNavBake(SceneManager& scenes);

/// The settings a scene's bake uses (its first enabled NavMeshSurface's, else the defaults);
/// false when that surface turns the bake off.
bool SceneBakeSettings(const SceneDesc& desc, NavMeshSettings& settings);

/// What would stop a scene's bake before it starts (objects outside the baked world), as
/// "file: message" errors; empty when the bake can go ahead or the scene bakes no mesh.
std::vector<std::string> CheckSceneNav(const SceneDesc& desc);

}  // namespace rf
