#pragma once
// The sun (one directional light, shining along its object's forward axis, with a shadow map)
// and the world's ambient light and fog.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rf {

class World;

enum class LightShadows { None, Hard, Soft };

class Light : public Component {
 public:
  static constexpr const char* kTypeName = "Light";

  Color color{1.0f, 0.96f, 0.88f, 1};
  float intensity = 1;  // multiplies the colour (0..8)
  LightShadows shadows = LightShadows::Soft;
  float shadowStrength = 0.85f;  // 0: no darkening, 1: only ambient light in shadow
  float shadowDistance = 60;  // metres from the camera that receive shadows
  float shadowBias = 0.05f;  // metres the shadow test moves toward the light
  float shadowNormalBias = 0.4f;  // shadow-map texels the receiver moves along its normal
  int shadowResolution = 2048;  // texels per side (256..4096)

  /// The direction the light travels (the object's forward axis).
  Vec3 direction() const;
  /// The light the renderer uses: the brightest active light of `world`, or null.
  static Light* Sun(World& world);

  void OnEnable() override;
  void OnDisable() override;
};

enum class FogMode { Linear, Exponential, ExponentialSquared };

/// Ambient light and fog of the world (the first active one counts; defaults apply without).
class RenderSettings : public Component {
 public:
  static constexpr const char* kTypeName = "RenderSettings";

  Color ambientLight{0.42f, 0.45f, 0.52f, 1};
  bool fog = false;
  FogMode fogMode = FogMode::Linear;
  Color fogColor{0.62f, 0.7f, 0.8f, 1};
  float fogStart = 40;     // metres (linear)
  float fogEnd = 300;      // metres (linear)
  float fogDensity = 0.01f;  // per metre (exponential modes)

  /// The active settings of `world`, or null.
  static RenderSettings* Of(World& world);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace rf
