#pragma once
// The enabled render components of one world. Components add themselves when enabled and
// leave when disabled, so the renderer never walks the hierarchy.
#include <algorithm>
#include <vector>

#include "engine/core/world.h"

namespace rf {

class MeshRenderer;
class Camera;
class Light;
class ParticleSystem;
class LineRenderer;
class Decal;
class Sky;
class RenderSettings;

class RenderRegistry : public WorldSystem {
 public:
  /// The registry of `world`, made on first use.
  static RenderRegistry& Of(World& world);

  std::vector<MeshRenderer*> meshRenderers;
  std::vector<Camera*> cameras;  // in the order they were enabled
  std::vector<Light*> lights;
  std::vector<ParticleSystem*> particleSystems;
  std::vector<LineRenderer*> lineRenderers;
  std::vector<Decal*> decals;
  std::vector<Sky*> skies;
  std::vector<RenderSettings*> settings;

  template <class T>
  static void Add(std::vector<T*>& list, T* c) {
    if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
  }
  template <class T>
  static void Remove(std::vector<T*>& list, T* c) {
    std::erase(list, c);
  }
};

}  // namespace rf
