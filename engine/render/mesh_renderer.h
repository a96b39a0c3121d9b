#pragma once
// Draws a mesh with a material at its object's transform. Renderers that share a mesh and a
// material's texture and shader are drawn together (instanced), whatever their colours.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/asset_ref.h"

namespace rf {

class MeshRenderer : public Component {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer& other);

  AssetRef<Mesh> mesh;  // files: "primitive:Cube" (Sphere, Capsule, Cylinder, Cone, Plane, Quad)
  AssetRef<Material> material;  // empty: plain white, lit
  Color color{1, 1, 1, 1};  // multiplies the material's colour (cheap per-object tints)
  bool castShadows = true;
  bool receiveShadows = true;

  void SetMesh(std::shared_ptr<const Mesh> m) { mesh.Set("", std::move(m)); }
  void SetMaterial(std::shared_ptr<const Material> m) { material.Set("", std::move(m)); }
  /// This renderer's own material, copied from the shared one on first call (changing it
  /// then changes this renderer only).
  Material& UniqueMaterial();
  /// The mesh's bounds in world space (a box around the transformed box).
  Bounds worldBounds() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<Material> _own;
};

/// A new object with a MeshRenderer showing `type` in a lit material of `color`.
GameObject* CreatePrimitive(World& world, PrimitiveType type, std::string name, Color color,
                            GameObject* parent = nullptr);

}  // namespace rf
