#pragma once
// Draws a mesh with a material at its object's transform. Renderers that share a mesh and a
// material's texture and shader are drawn together (instanced), whatever their colours.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace rf {

class MeshRenderer : public Component {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer& other);

  std::shared_ptr<const Mesh> mesh;
  std::shared_ptr<Material> material;
  bool castShadows = true;
  bool receiveShadows = true;

  /// This renderer's own material, copied from the shared one on first call (changing its
  /// colour then changes this renderer only).
  Material& UniqueMaterial();
  /// The mesh's bounds in world space (a box around the transformed box).
  Bounds worldBounds() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool _uniqueMaterial = false;
};

/// A new object with a MeshRenderer showing `type` in a lit material of `color`.
GameObject* CreatePrimitive(World& world, PrimitiveType type, std::string name, Color color,
                            GameObject* parent = nullptr);

}  // namespace rf
