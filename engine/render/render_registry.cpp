/*
 * Finds a world's render registry, or creates one and hands its ownership to the world.
 */
#include "engine/render/render_registry.h"

#include <memory>

namespace rf {

RenderRegistry& RenderRegistry::Of(World& world) {
  if (auto* r = world.GetSystem<RenderRegistry>()) return *r;
  auto r = std::make_unique<RenderRegistry>();
  // Taken before the move, which leaves `r` null.
  RenderRegistry* raw = r.get();
  world.AddSystem(std::move(r));
  return *raw;
}

}  // namespace rf
