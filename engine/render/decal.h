#pragma once
// A textured quad laid on a surface: bullet holes, scorch marks. The object's forward axis is
// the surface normal (LookRotation(hit normal)); the quad lies in its local XY plane, pushed
// `offset` metres out of the surface. Parent it to what was hit and it follows (a crate that
// slides away takes its holes along).
#include <memory>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/scene/asset_ref.h"

namespace rf {

class Decal : public Component {
 public:
  static constexpr const char* kTypeName = "Decal";

  AssetRef<Texture> texture;  // empty: a round spot of the colour
  Color color{1, 1, 1, 1};
  Vec2 size{0.2f, 0.2f};  // metres, before the object's scale
  float offset = 0.005f;  // metres along the normal
  bool lit = true;        // shaded by the sun and shadows like the surface under it

  /// The decal's quad to world transform (size, offset and the object's transform).
  Mat4 QuadMatrix() const;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace rf
