/*
 * Turns a landing foot into a sound in three steps: a ray finds the ground, the mesh or terrain
 * branch reduces it to one texture, and PlayForTexture looks that texture up in the surface table
 * and plays a clip. The canPlaySound flag gates the whole path; ElapseTime shuts and reopens it,
 * and OnDisable reopens it if that routine is cut short. A missing collider, renderer, texture or
 * table entry means a silent step, not an error.
 */
#include "game/player/footstep_sounds.h"

#include <algorithm>

#include "engine/core/entry_points.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/reflect.h"
#include "engine/terrain/terrain.h"

namespace rimfire {

void FootstepSounds::PlayFootstepSound() {
  if (!canPlaySound) return;
  // The lock closes whether or not a sound follows.
  StartRoutine(ElapseTime());
  // The start follows the character's own up axis but the ray goes along world down. For an
  // upright character the 1.3 length reaches 1.3 - 1 = 0.3 below the origin.
  const Vec3 origin = GetPosition() + transform().up();
  auto hit =
      rf::Physics::Raycast(origin, -rf::math::kUp, RayLength, footstepLayers, rf::QueryTriggerInteraction::Ignore);
  if (!hit || !hit->collider) return;
  rf::GameObject* ground = hit->collider->gameObject();
  // A terrain is a mesh renderer too, but it answers by its painted layers.
  if (auto* terrain = ground->GetComponent<rf::Terrain>()) {
    PlayTerrainSound(*terrain, hit->point);
    return;
  }
  // Scene files keep a collider's drawn mesh on the object or on a child of it ("Mesh").
  auto* renderer = ground->GetComponent<rf::MeshRenderer>();
  if (!renderer) renderer = ground->GetComponentInChildren<rf::MeshRenderer>();
  if (renderer) PlayMeshSound(*renderer);
}

// Holds the lock for at least StepLockSeconds. The test comes before the subtraction, so the lock
// opens one frame after the count drops below zero: with frames of 0.0625 s, 0.15 starts at
// 0.0875, falls to 0.025 and -0.0375, and the third frame opens it. Frames with a deltaTime of
// zero take nothing off, so the lock stays shut through them.
rf::Routine FootstepSounds::ElapseTime() {
  canPlaySound = false;
  float remaining = StepLockSeconds - rf::Time().deltaTime;
  for (;;) {
    co_await rf::WaitNextFrame();
    if (remaining < 0) break;
    remaining -= rf::Time().deltaTime;
  }
  canPlaySound = true;
}

// A routine stopped by deactivation would leave the lock shut for good.
void FootstepSounds::OnDisable() { canPlaySound = true; }

// Rows are tried in table order and textures are compared by address, so only the very same loaded
// texture matches. The pitch is drawn from 0.9 up to highPitch, which the caller sets by kind of
// ground.
bool FootstepSounds::PlayForTexture(const rf::Texture* texture, float highPitch) {
  const FootsetpData* data = footsetpData.get();
  rf::AudioSource* source = audioSource.Get();
  if (!data || !source || !texture) return false;
  for (const TextureType& kind : data->textureTypes) {
    // A kind without clips ends the search: the table's author silenced everything below it.
    if (kind.footstepSounds.empty()) return false;
    bool match = std::any_of(kind.textures.begin(), kind.textures.end(),
                             [&](const rf::AssetRef<rf::Texture>& t) { return t.get() == texture; });
    if (!match) continue;
    const auto& clip = kind.footstepSounds[size_t(rf::Rng().Range(0, int(kind.footstepSounds.size())))];
    PlaySound(*source, clip, true, 0.9f, highPitch);
    return true;
  }
  return false;
}

void FootstepSounds::PlayMeshSound(const rf::MeshRenderer& renderer) {
  const rf::Material* m = renderer.material.get();
  // A missing material or main texture is passed on as null, which PlayForTexture turns down.
  PlayForTexture(m && m->mainTexture ? m->mainTexture.get() : nullptr, 1.0f);
}

void FootstepSounds::PlayTerrainSound(const rf::Terrain& terrain, Vec3 point) {
  const int index = terrain.GetDominantLayer(point);
  // Covers both a negative index and a layer the terrain's list does not hold.
  if (index < 0 || index >= int(terrain.layers.size())) return;
  PlayForTexture(terrain.layers[size_t(index)].texture.get(), 1.1f);
}

// Asks the world's active terrain, whereas PlayTerrainSound uses the one the ray hit; with several
// terrains the two can differ.
std::vector<float> FootstepSounds::GetTextureMix(rf::World& world, Vec3 position) {
  const rf::Terrain* terrain = rf::Terrain::Active(world);
  return terrain ? terrain->GetTextureMix(position) : std::vector<float>{};
}

int FootstepSounds::GetTerrainTexture(rf::World& world, Vec3 position) {
  const rf::Terrain* terrain = rf::Terrain::Active(world);
  return terrain ? terrain->GetDominantLayer(position) : 0;
}

void FootstepSounds::PlaySound(rf::AudioSource& source, const rf::AssetRef<rf::AudioClip>& clip, bool randomizePitch,
                               float lowPitch, float highPitch) {
  source.clip = clip;
  // Without randomizePitch the source keeps the pitch it last had, including one drawn for an
  // earlier step.
  if (randomizePitch) source.SetPitch(rf::Rng().Range(lowPitch, highPitch));
  source.Play();
}

void FootstepSounds::Register() {
  rf::RegisterRecord<TextureType>("TextureType")
      .Field("name", &TextureType::name)
      .Field("textures", &TextureType::textures)
      .Field("footstepSounds", &TextureType::footstepSounds);
  rf::RegisterRecord<FootsetpData>("FootsetpData").Field("textureTypes", &FootsetpData::textureTypes);
  rf::RegisterComponent<FootstepSounds>()
      .Field("footstepLayers", &FootstepSounds::footstepLayers)
      .Field("audioSource", &FootstepSounds::audioSource)
      .Field("footsetpData", &FootstepSounds::footsetpData)
      .Field("canPlaySound", &FootstepSounds::canPlaySound);
  rf::EntryPoints::Register<FootstepSounds>("PlayFootstepSound", &FootstepSounds::PlayFootstepSound);
}

}  // namespace rimfire
