#pragma once
// How a surface looks: shader, colour, main texture, emission, blending and named properties
// (the sky reads "_Rotation" and its colours from here). Renderers share a material; a renderer
// that needs its own copy asks for one (MeshRenderer::UniqueMaterial).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "engine/scene/asset_ref.h"

namespace rf {

enum class ShaderKind {
  Lit,    // directional light, shadows, ambient, fog
  Unlit,  // colour x texture (+ emission), fog
  Sky,    // procedural sky; only the Sky component uses it
};

enum class BlendMode {
  Opaque,
  Cutout,       // opaque where alpha >= alphaCutoff, discarded elsewhere
  Transparent,  // alpha blended, drawn back to front after the opaque pass
  Additive,     // added onto what is behind (sparks, muzzle flashes), drawn with the transparent
};

/// Painted ground: up to four layer textures blended by the red, green, blue and alpha weights
/// of a splat map stretched over the mesh's uvs, each layer tiled by world position (x, z).
struct SplatLayers {
  static constexpr int kMaxLayers = 4;
  AssetRef<Texture> map;
  std::array<AssetRef<Texture>, kMaxLayers> layers;
  Vec4 tilesPerMetre{0.25f};  // per layer
  int count = 0;              // layers in use
};

class Material {
 public:
  Material();
  Material(const Material& other);
  Material& operator=(const Material& other);
  /// A lit material of one colour.
  static std::shared_ptr<Material> Create(Color color, ShaderKind shader = ShaderKind::Lit);

  std::string name;
  ShaderKind shader = ShaderKind::Lit;
  BlendMode blend = BlendMode::Opaque;
  Color color{1, 1, 1, 1};
  AssetRef<Texture> mainTexture;  // empty: plain colour
  Vec2 textureScale{1, 1};  // with worldMapping: tiles per metre
  Vec2 textureOffset{0, 0};
  /// Textures laid by world position (box mapping) rather than the mesh's uvs: a wall made of
  /// a stretched cube keeps square bricks.
  bool worldMapping = false;
  Color emission{0, 0, 0, 1};  // added to the lit colour (rgb)
  float alphaCutoff = 0.5f;
  /// Set: the lit shader paints these layers instead of the main texture (terrains).
  std::shared_ptr<const SplatLayers> splat;
  /// Drawn in the transparent pass (Transparent or Additive blending, or a colour alpha < 1).
  bool transparent() const;

  /// Named float properties ("_Rotation" of the sky, in degrees).
  void SetFloat(std::string_view property, float value);
  float GetFloat(std::string_view property, float fallback = 0) const;
  bool HasFloat(std::string_view property) const;
  /// Named colour properties ("_HorizonColor" of the sky).
  void SetColor(std::string_view property, Color value);
  Color GetColor(std::string_view property, Color fallback = {}) const;
  const std::map<std::string, float, std::less<>>& floats() const { return _floats; }
  const std::map<std::string, Color, std::less<>>& colors() const { return _colors; }

  /// Unique per material object (copies get a new one).
  uint64_t id() const { return _id; }
  /// Changes whenever a named property is set, so readers look them up by name only then.
  uint32_t propertyVersion() const { return _propertyVersion; }

 private:
  uint64_t _id;
  uint32_t _propertyVersion = 0;
  std::map<std::string, float, std::less<>> _floats;
  std::map<std::string, Color, std::less<>> _colors;
};

}  // namespace rf
