#pragma once
// A polyline drawn as a flat ribbon that turns to face the camera (the grenade's predicted
// path). Points are in world space unless `useWorldSpace` is off (then local to the object).
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/scene/asset_ref.h"

namespace rf {

class LineRenderer : public Component {
 public:
  static constexpr const char* kTypeName = "LineRenderer";

  std::vector<Vec3> positions;
  float startWidth = 0.05f;  // metres
  float endWidth = 0.05f;
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 1};
  bool useWorldSpace = true;
  AssetRef<Material> material;  // empty: unlit, alpha blended

  int positionCount() const { return int(positions.size()); }
  /// Resizes the point list (new points at the origin).
  void SetPositionCount(int count) { positions.resize(size_t(std::max(0, count))); }
  void SetPosition(int index, Vec3 p);
  void SetPositions(const std::vector<Vec3>& points) { positions = points; }
  /// Point `index` in world space.
  Vec3 WorldPosition(int index) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace rf
