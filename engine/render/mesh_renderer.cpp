/*
 * Keeps enabled renderers listed in their world's registry, and works out a renderer's private
 * material and its world-space box. CreatePrimitive puts these together into a ready object.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/world.h"
#include "engine/render/render_registry.h"

namespace rf {

// `_own` is left out on purpose: both renderers refer to the same material until the copy calls
// UniqueMaterial and gets one of its own.
MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : Component(o), mesh(o.mesh), material(o.material), color(o.color), castShadows(o.castShadows),
      receiveShadows(o.receiveShadows) {}

Material& MeshRenderer::UniqueMaterial() {
  // Also true when another material was assigned since the last call; the new one is then copied,
  // and edits to the old copy are not carried over.
  if (!_own || material.get() != _own.get()) {
    _own = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
    material.Set(material.path(), _own);
  }
  return *_own;
}

Bounds MeshRenderer::worldBounds() const {
  if (!mesh) return {transform().position(), Vec3(0)};
  const Mat4& m = transform().localToWorld();
  const Bounds& b = mesh->bounds();
  Vec3 c = Vec3(m * Vec4(b.center, 1));
  Vec3 e(0);
  // Adds up how far each transformed half-axis reaches along the world axes. A unit cube turned 45
  // degrees about Y gets 0.354 + 0.354 = 0.707 in x.
  for (int i = 0; i < 3; ++i) e += glm::abs(Vec3(m[i])) * b.extents[i];
  return {c, e};
}

void MeshRenderer::OnEnable() { RenderRegistry::Add(RenderRegistry::Of(world()).meshRenderers, this); }
void MeshRenderer::OnDisable() { RenderRegistry::Remove(RenderRegistry::Of(world()).meshRenderers, this); }

GameObject* CreatePrimitive(World& world, PrimitiveType type, std::string name, Color color,
                            GameObject* parent) {
  GameObject* o = world.CreateObject(std::move(name), parent);
  auto* r = o->AddComponent<MeshRenderer>();
  r->SetMesh(Primitive(type));
  // The mesh is shared between calls, but each object gets a new material.
  r->SetMaterial(Material::Create(color));
  return o;
}

}  // namespace rf
