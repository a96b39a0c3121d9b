#pragma once
// The procedural sky drawn behind everything by cameras that clear to the sky: a gradient from
// the ground colour through the horizon to the zenith, drifting clouds, and the sun's disc
// where the light comes from. Its material carries the look; "_Rotation" (degrees) turns the
// sky about the vertical axis, and a main texture (an equirectangular panorama) replaces the
// gradient and clouds.
#include <memory>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/scene/asset_ref.h"

namespace rf {

class World;

class Sky : public Component {
 public:
  static constexpr const char* kTypeName = "Sky";
  Sky() = default;
  Sky(const Sky& other);

  // The material is built from these when the sky is created.
  Color topColor{0.22f, 0.42f, 0.78f, 1};
  Color horizonColor{0.72f, 0.82f, 0.92f, 1};
  Color groundColor{0.36f, 0.35f, 0.33f, 1};
  float sunSize = 1.5f;      // degrees across the disc
  float cloudCover = 0.45f;  // 0..1
  float rotation = 0;        // degrees, the initial "_Rotation"
  AssetRef<Texture> panorama;

  /// The sky's material (made from the fields above on first use).
  Material& material();
  std::shared_ptr<Material> sharedMaterial();
  /// Uses another material (it should have the Sky shader).
  void SetMaterial(std::shared_ptr<Material> m) { _material = std::move(m); }

  /// The active sky of `world`, or null.
  static Sky* Active(World& world);
  /// The material of the active sky (where "_Rotation" turns it), or null.
  static Material* ActiveMaterial(World& world);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<Material> _material;
};

}  // namespace rf
