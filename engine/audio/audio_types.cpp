/*
 * Connects audio to scene loading: a loader that resolves paths and reads WAV clips, the field
 * table AudioSource supplies itself, and AudioListener, which registers no fields.
 */
#include "engine/audio/audio_types.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/reflect.h"

namespace rf {

void RegisterAudioTypes() {
  Assets::RegisterLoader<AudioClip>("sound clip", [](const std::string& path, std::string& error) {
    return AudioClip::LoadWav(Assets::Resolve(path), error);
  });
  AudioSource::Register();
  RegisterComponent<AudioListener>();
}

}  // namespace rf
