// Registration and geometry of the line renderer and the decal.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/render/decal.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_registry.h"

namespace rf {

void LineRenderer::SetPosition(int index, Vec3 p) {
  // An index outside the list is ignored; the list never grows here.
  if (index >= 0 && index < int(positions.size())) positions[size_t(index)] = p;
}

Vec3 LineRenderer::WorldPosition(int index) const {
  // Unlike SetPosition this does not check the index, so the caller must keep it within the list.
  Vec3 p = positions[size_t(index)];
  return useWorldSpace ? p : transform().TransformPoint(p);
}

void LineRenderer::OnEnable() { RenderRegistry::Add(RenderRegistry::Of(world()).lineRenderers, this); }
void LineRenderer::OnDisable() { RenderRegistry::Remove(RenderRegistry::Of(world()).lineRenderers, this); }

Mat4 Decal::QuadMatrix() const {
  // The quad is scaled before it is moved, so `size` does not affect the offset. The object's own
  // scale, applied last, stretches both.
  Mat4 local = glm::translate(Mat4(1), Vec3(0, 0, offset)) * glm::scale(Mat4(1), Vec3(size, 1));
  return transform().localToWorld() * local;
}

void Decal::OnEnable() { RenderRegistry::Add(RenderRegistry::Of(world()).decals, this); }
void Decal::OnDisable() { RenderRegistry::Remove(RenderRegistry::Of(world()).decals, this); }

}  // namespace rf
