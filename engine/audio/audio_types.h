#pragma once
// Scene-file support of the audio layer.

namespace rf {

/// Registers the fields of AudioSource and AudioListener and the WAV loader of sound clips
/// (asset type "sound clip"). Safe to call more than once; main thread, before loading scenes.
void RegisterAudioTypes();

}  // namespace rf
