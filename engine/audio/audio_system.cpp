/*
 * Drives device voices from the state the sources keep. Sources and listeners register through
 * back-pointers; at the end of a frame each source is synced against the current listener, then
 * the device advances by the same unscaled time. A Voices entry remembers what the device was last
 * told, so Sync sends a start, stop or pause when that differs from the source. Voice id 0 means
 * no voice, and the devices ignore it.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/object.h"

namespace rf {

AudioSystem::AudioSystem(World& world, std::unique_ptr<AudioDevice> device)
    : _world(world), _device(device ? std::move(device) : AudioDevice::Open(AudioDeviceKind::Null)) {
  // Sources and listeners made before the system joined the world are picked up here.
  for (auto* s : world.FindComponents<AudioSource>())
    if (!s->_system) {
      // Set before adding, so the source's OnDestroy can take it off the list again.
      s->_system = this;
      Add(s);
    }
  for (auto* l : world.FindComponents<AudioListener>())
    if (l->isActiveAndEnabled() && !l->_system) {
      l->_system = this;
      AddListener(l);
    }
}

AudioSystem::~AudioSystem() {
  // Components can outlive the system; a null pointer keeps them from calling into it afterwards.
  for (auto* s : _sources) s->_system = nullptr;
  for (auto* l : _listeners) l->_system = nullptr;
  for (auto& [s, v] : _voices) {
    _device->DestroyVoice(v.main);
    for (auto& [serial, voice] : v.oneShots) _device->DestroyVoice(voice);
  }
}

void AudioSystem::Remove(AudioSource* s) {
  std::erase(_sources, s);
  // Entries are keyed by address, so a stale one could be picked up by a new source allocated in
  // the same place.
  auto it = _voices.find(s);
  if (it == _voices.end()) return;
  _device->DestroyVoice(it->second.main);
  for (auto& [serial, voice] : it->second.oneShots) _device->DestroyVoice(voice);
  _voices.erase(it);
}

void AudioSystem::AddListener(AudioListener* l) {
  // Enabling a listener again moves it to the back, which is the one that hears, without a
  // duplicate.
  std::erase(_listeners, l);
  _listeners.push_back(l);
}

void AudioSystem::RemoveListener(AudioListener* l) { std::erase(_listeners, l); }

void AudioSystem::SetVolume(float volume) {
  _volume = std::clamp(volume, 0.0f, 1.0f);
  _device->SetMasterGain(_volume);
}

void AudioSystem::PauseAll() {
  if (_paused) return;
  _paused = true;
  for (auto* s : _sources) {
    // Sources the game paused itself are skipped and get no flag, so ResumeAll leaves them paused.
    if (s->ignoreListenerPause || !s->isPlaying() || s->isPaused()) continue;
    s->Pause();
    s->_pausedBySystem = true;
  }
}

void AudioSystem::ResumeAll() {
  if (!_paused) return;
  _paused = false;
  for (auto* s : _sources)
    if (s->_pausedBySystem) s->UnPause();
}

VoiceState AudioSystem::DeviceState(const AudioSource& source) const {
  // The cast serves the key lookup alone; find, unlike [], adds no entry for a source not synced
  // yet.
  auto it = _voices.find(const_cast<AudioSource*>(&source));
  return it == _voices.end() ? VoiceState{} : _device->State(it->second.main);
}

void AudioSystem::EndOfFrame() {
  // Heard from the listener's position and turn; its scale does not stretch distances.
  Vec3 ear{0};
  // Without a listener, sounds are heard from the origin, unturned.
  Quat toEar = math::kIdentity;
  if (AudioListener* l = listener()) {
    ear = l->transform().position();
    toEar = glm::inverse(l->transform().rotation());
  }
  for (auto* s : _sources) Sync(*s, _voices[s], ear, toEar);
  // Comes after the syncing, so a mix rendered here already holds this frame's changes.
  _device->Advance(_world.time().unscaledDeltaTime);
}

void AudioSystem::Sync(AudioSource& s, Voices& v, Vec3 ear, Quat toEar) {
  s.Refresh();
  using State = AudioSource::State;
  VoiceParams p;
  p.gain = s.mute ? 0.0f : std::max(0.0f, s.volume);
  p.pitch = s._pitch;
  p.loop = s.loop;
  float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
  p.spatial = blend > 0;
  // Blending pulls the source toward the ear: 10 m away at blend 0.5 is heard as 5 m.
  if (p.spatial && s.gameObject()) p.position = toEar * (s.transform().position() - ear) * blend;
  p.minDistance = s.minDistance;
  p.maxDistance = s.maxDistance;

  bool wanted = s._state != State::Stopped;
  if (v.generation != s._generation) {
    v.generation = s._generation;
    // If the device has none to give, main stays 0 and is asked for again at the next generation
    // change.
    if (wanted && !v.main) v.main = _device->CreateVoice();
    if (wanted) {
      _device->Start(v.main, s._playing, float(s._position), p);
      // Start leaves the voice playing; the check below pauses it again when the source is paused.
      v.paused = false;
    } else {
      _device->Stop(v.main);
    }
  } else if (wanted) {
    _device->Update(v.main, p);
  } else if (v.main && !_device->State(v.main).playing) {
    // Done (a finished clip may still be sounding its last moment): the voice goes back to the
    // device, which has a few hundred at most.
    _device->DestroyVoice(v.main);
    v.main = 0;
  }
  if (wanted && (s._state == State::Paused) != v.paused) {
    v.paused = s._state == State::Paused;
    _device->SetPaused(v.main, v.paused);
  }

  // One-shots: start the new ones, let go of those the source no longer plays.
  for (auto it = v.oneShots.begin(); it != v.oneShots.end();) {
    // Serials identify one-shots, as the same clip may be playing several times over.
    bool alive = std::any_of(s._oneShots.begin(), s._oneShots.end(),
                             [&](const AudioSource::OneShot& o) { return o.serial == it->first; });
    if (alive) {
      ++it;
      continue;
    }
    _device->DestroyVoice(it->second);
    it = v.oneShots.erase(it);
  }
  for (auto& o : s._oneShots) {
    VoiceParams q = p;
    // Built on the source's gain, so mute and volume changes reach running one-shots too.
    q.gain *= o.volumeScale;
    q.loop = false;
    auto it = v.oneShots.find(o.serial);
    if (it == v.oneShots.end()) {
      int voice = _device->CreateVoice();
      // A failed voice is stored as 0 as well, so it is not requested again every frame.
      v.oneShots[o.serial] = voice;
      _device->Start(voice, o.clip, float(o.position), q);
    } else {
      _device->Update(it->second, q);
    }
    _device->SetPaused(v.oneShots[o.serial], s._state == State::Paused);
  }
}

}  // namespace rf
