/*
 * Keeps a listener registered with the world's audio system while it is enabled, if the world has
 * one.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"

namespace rf {

void AudioListener::OnEnable() {
  _system = world().GetSystem<AudioSystem>();
  if (_system) _system->AddListener(this);
}

void AudioListener::OnDisable() {
  if (_system) _system->RemoveListener(this);
  _system = nullptr;
}

}  // namespace rf
