#pragma once
// Outdoor ground: the heightfield of the TerrainCollider on the same object drawn as a lit
// mesh, painted with up to four texture layers blended by a splat map (red, green, blue and
// alpha weigh layers 0 to 3), casting and receiving shadows. The collider carries the shape
// for physics and the navmesh bake; this component only paints it and answers which layer
// lies under a point (footsteps ask it).
#include <optional>
#include <string>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/asset_ref.h"

namespace rf {

class TerrainCollider;
class World;

/// One painted layer of a terrain.
struct TerrainLayer {
  std::string name;           // for editing only
  AssetRef<Texture> texture;  // the picture; footsteps match surfaces by it
  float tileSize = 4;         // metres one repeat of the texture covers
};

class Terrain : public MeshRenderer {
 public:
  static constexpr const char* kTypeName = "Terrain";
  /// RGBA weights of layers 0..3; its bottom row lies along the terrain's origin edge (z = 0).
  AssetRef<Texture> splatMap;
  std::vector<TerrainLayer> layers;  // at most four
  int meshStep = 1;                  // heightfield samples per mesh cell (coarser meshes draw faster)

  /// The first enabled terrain of `world` (a level has one); null when there is none.
  static Terrain* Active(World& world);

  /// The layer weights (0..1, one per layer in layer order) of the splat-map cell under the
  /// world point, the point clamped onto the terrain; empty without a splat map or layers.
  std::vector<float> GetTextureMix(Vec3 worldPosition) const;
  /// The index of the largest weight there; the first of equal maxima wins, 0 when all are 0.
  int GetDominantLayer(Vec3 worldPosition) const;
  /// The ground height in world metres under the point; absent off the terrain.
  std::optional<float> GetHeight(Vec3 worldPosition) const;
  /// The collider that holds the shape (on the same object), or null.
  const TerrainCollider* shapeSource() const;

  /// Builds the mesh and the painted material from the collider's heightfield again.
  void Rebuild();

  void Awake() override;
  void OnEnable() override;
};

/// Registers Terrain and TerrainLayer with the scene reflection.
void RegisterTerrainTypes();

}  // namespace rf
