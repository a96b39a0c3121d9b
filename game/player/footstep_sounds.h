#pragma once
// Footsteps: the walk and run animations call PlayFootstepSound where a foot lands; a ray
// straight down finds the ground, its texture (the main texture of a mesh's material, or the
// dominant painted layer of a terrain there) picks a surface kind of the shared table, and a
// random clip of that kind plays from the character's feet. A short lock keeps two steps at
// least 0.15 s of game time apart.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/layers.h"
#include "engine/render/texture.h"
#include "engine/scene/asset_ref.h"
#include "game/core/base.h"

namespace rf {
class MeshRenderer;
class Terrain;
}  // namespace rf

namespace rimfire {

/// One surface kind: the ground textures that count as it and the clips it sounds with.
struct TextureType {
  std::string name;  // for editing only
  std::vector<rf::AssetRef<rf::Texture>> textures;
  std::vector<rf::AssetRef<rf::AudioClip>> footstepSounds;
};

/// The surface table, shared by every walking character (a data file).
struct FootsetpData {
  std::vector<TextureType> textureTypes;  // in priority order
};

class FootstepSounds : public Base {
 public:
  static constexpr const char* kTypeName = "FootstepSounds";
  static constexpr float StepLockSeconds = 0.15f;
  static constexpr float RayLength = 1.3f;  // from one unit above the character's origin

  rf::LayerMask footstepLayers = 1;
  rf::Handle<rf::AudioSource> audioSource;
  rf::AssetRef<FootsetpData> footsetpData;
  bool canPlaySound = true;

  /// The animation event of a landing foot.
  void PlayFootstepSound();
  /// The layer weights of the active terrain under the world point (empty without one).
  static std::vector<float> GetTextureMix(rf::World& world, Vec3 position);
  /// The dominant painted layer there; 0 when nothing is painted or there is no terrain.
  static int GetTerrainTexture(rf::World& world, Vec3 position);
  /// Sets the clip, draws the pitch in [low, high] when asked, plays from the start.
  static void PlaySound(rf::AudioSource& source, const rf::AssetRef<rf::AudioClip>& clip, bool randomizePitch,
                        float lowPitch, float highPitch);

  void OnDisable() override;
  static void Register();

 private:
  rf::Routine ElapseTime();
  void PlayMeshSound(const rf::MeshRenderer& renderer);
  void PlayTerrainSound(const rf::Terrain& terrain, Vec3 point);
  /// Plays a clip of the first surface kind holding `texture`; false when none plays.
  bool PlayForTexture(const rf::Texture* texture, float highPitch);
};

}  // namespace rimfire
