/*
 * Draws a collider's heightfield as a grid mesh and answers questions about the ground under a
 * world position. The heights come from the TerrainCollider on the same object; Rebuild makes the
 * mesh from them and copies the painted layers into the material. The queries go to the collider
 * and the splat map, not to the mesh, so a coarse meshStep does not change their answers. After
 * heights, layers or meshStep change, Rebuild must run again before the change is drawn.
 */
#include "engine/terrain/terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/render_registry.h"
#include "engine/scene/reflect.h"

namespace rf {
namespace {

// The grid of the collider's heightfield in the object's space: origin at sample (0, 0), uvs
// 0..1 across so the splat map stretches over the whole terrain.
std::shared_ptr<Mesh> BuildGrid(const TerrainCollider& shape, int step) {
  const Heightfield* h = shape.heightfield.get();
  // Fewer than two samples on a side make no cell, and the uv scale below would divide by zero.
  if (!h || h->resolutionX < 2 || h->resolutionZ < 2) return nullptr;
  step = std::max(1, step);
  std::vector<int> xs, zs;
  // The last sample is added separately so the mesh reaches the edge whatever the step: 10 samples
  // with step 4 give 0, 4, 8 and 9, the last strip being narrower.
  for (int x = 0; x < h->resolutionX - 1; x += step) xs.push_back(x);
  xs.push_back(h->resolutionX - 1);
  for (int z = 0; z < h->resolutionZ - 1; z += step) zs.push_back(z);
  zs.push_back(h->resolutionZ - 1);
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "terrain";
  const float fx = 1.0f / float(h->resolutionX - 1), fz = 1.0f / float(h->resolutionZ - 1);
  for (int z : zs)
    for (int x : xs) {
      Vec2 uv(float(x) * fx, float(z) * fz);
      mesh->positions.push_back({uv.x * shape.size.x, h->At(x, z) * shape.heightScale, uv.y * shape.size.z});
      mesh->uvs.push_back(uv);
    }
  const uint32_t nx = uint32_t(xs.size());
  for (uint32_t z = 0; z + 1 < zs.size(); ++z)
    for (uint32_t x = 0; x + 1 < nx; ++x) {
      // Vertices lie row by row along x, so the next row is nx further on: with nx = 3, the cell
      // at x = 1, z = 0 has corners 1, 2, 4 and 5.
      uint32_t a = z * nx + x, b = a + 1, c = a + nx, d = c + 1;
      mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});  // facing up
    }
  mesh->RecalculateNormals();
  mesh->MarkChanged();
  return mesh;
}

}  // namespace

// With several terrains, the first in the registry's order is returned.
Terrain* Terrain::Active(World& world) {
  for (MeshRenderer* r : RenderRegistry::Of(world).meshRenderers)
    if (auto* t = dynamic_cast<Terrain*>(r)) return t;
  return nullptr;
}

const TerrainCollider* Terrain::shapeSource() const { return gameObject()->GetComponent<TerrainCollider>(); }

// Gives one weight per layer, the first from the map's red channel and so on through alpha. The
// result is empty without a collider, a usable splat map or layers.
std::vector<float> Terrain::GetTextureMix(Vec3 worldPosition) const {
  const TerrainCollider* shape = shapeSource();
  const Texture* map = splatMap.get();
  if (!shape || !map || map->width <= 0 || map->height <= 0 || layers.empty()) return {};
  Vec3 local = Vec3(glm::inverse(transform().localToWorld()) * Vec4(worldPosition, 1));
  // The cell under the point, as a painter reads the map: no blending between cells.
  int x = int(local.x / shape->size.x * float(map->width));
  int z = int(local.z / shape->size.z * float(map->height));
  // On a terrain 100 wide with a map of 512 cells, local x 25 reads cell 128. The far edge gives
  // 512 and is clamped to 511; points outside the terrain likewise read the nearest edge cell.
  Color c = map->GetPixel(std::clamp(x, 0, map->width - 1), std::clamp(z, 0, map->height - 1));
  const float channel[] = {c.r, c.g, c.b, c.a};
  // `channel` has four values, so kMaxLayers must not go above 4.
  std::vector<float> mix(std::min<size_t>(layers.size(), SplatLayers::kMaxLayers));
  for (size_t i = 0; i < mix.size(); ++i) mix[i] = channel[i];
  return mix;
}

// On a tie the lower index wins. An empty mix also gives 0, so the result does not prove that a
// layer exists.
int Terrain::GetDominantLayer(Vec3 worldPosition) const {
  std::vector<float> mix = GetTextureMix(worldPosition);
  int best = 0;
  for (size_t i = 1; i < mix.size(); ++i)
    if (mix[i] > mix[size_t(best)]) best = int(i);
  return best;
}

std::optional<float> Terrain::GetHeight(Vec3 worldPosition) const {
  const TerrainCollider* shape = shapeSource();
  if (!shape) return std::nullopt;
  const Mat4& toWorld = transform().localToWorld();
  Vec3 local = Vec3(glm::inverse(toWorld) * Vec4(worldPosition, 1));
  std::optional<float> h = shape->HeightAt(local.x, local.z);
  if (!h) return std::nullopt;
  // The height is found in the object's space and turned back into a world y: local height 3 on an
  // unrotated, unscaled object at y 10 gives 13.
  return (toWorld * Vec4(local.x, *h, local.z, 1)).y;
}

// Without a collider and heightfield it logs an error and leaves the present mesh and material as
// they were.
void Terrain::Rebuild() {
  const TerrainCollider* shape = shapeSource();
  if (!shape || !shape->heightfield) {
    log::Error("Terrain '" + gameObject()->name + "': needs a TerrainCollider with a heightfield on its object");
    return;
  }
  SetMesh(BuildGrid(*shape, meshStep));
  auto splat = std::make_shared<SplatLayers>();
  splat->map = splatMap;
  splat->count = int(std::min<size_t>(layers.size(), SplatLayers::kMaxLayers));
  for (int i = 0; i < splat->count; ++i) {
    splat->layers[size_t(i)] = layers[size_t(i)].texture;
    // The shader data wants repeats per metre, so a tileSize of 4 becomes 0.25. The lower bound
    // repeats the one in Validate, since code can set layers directly, and prevents a division by
    // zero.
    splat->tilesPerMetre[i] = 1.0f / std::max(0.01f, layers[size_t(i)].tileSize);
  }
  Material& m = UniqueMaterial();
  m.splat = splat;
  // Whatever reads the ground's main texture (bullet decals) sees the first layer.
  m.mainTexture = splat->count > 0 ? layers[0].texture : AssetRef<Texture>{};
}

void Terrain::Awake() { Rebuild(); }

void Terrain::OnEnable() {
  // Tries again if Awake could not make a mesh, for instance because the heightfield was assigned
  // later.
  if (!mesh) Rebuild();
  MeshRenderer::OnEnable();
}

void RegisterTerrainTypes() {
  RegisterRecord<TerrainLayer>("TerrainLayer")
      .Field("name", &TerrainLayer::name)
      .Field("texture", &TerrainLayer::texture)
      .Field("tileSize", &TerrainLayer::tileSize)
      .Validate([](TerrainLayer& l, Validation&) { l.tileSize = std::max(0.01f, l.tileSize); });
  RegisterComponent<Terrain>()
      .Field("splatMap", &Terrain::splatMap)
      .Field("layers", &Terrain::layers)
      .Field("meshStep", &Terrain::meshStep)
      .Field("material", &Terrain::material)
      .Field("color", &Terrain::color)
      .Field("castShadows", &Terrain::castShadows)
      .Field("receiveShadows", &Terrain::receiveShadows)
      .Validate([](Terrain& t, Validation& v) {
        // An out-of-range step is corrected silently, whereas too many layers or a missing splat
        // map is reported as an error.
        t.meshStep = std::clamp(t.meshStep, 1, 64);
        if (t.layers.size() > size_t(SplatLayers::kMaxLayers))
          v.Error("layers", "a terrain paints at most " + std::to_string(SplatLayers::kMaxLayers) + " layers");
        if (!t.layers.empty() && !t.splatMap) v.Error("splatMap", "painted layers need a splat map");
      });
}

}  // namespace rf
