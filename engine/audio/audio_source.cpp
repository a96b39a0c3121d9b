/*
 * Simulates playback from the world's clock, without asking a device. Calls that change or report
 * playback first run Refresh, which turns the time since the last call into clip seconds, so the
 * state is current whenever it is read. Play, Stop and SetTime raise _generation when they
 * restart, cut or move the clip, and AudioSystem::Sync compares that number to choose between
 * restarting a voice and just updating it. Awake sets the clock and joins the system; OnDestroy
 * leaves it.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"

namespace rf {

// _system stays null, so the copy still has to join an audio system itself.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      volume(o.volume),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      mute(o.mute),
      spatialBlend(o.spatialBlend),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance),
      ignoreListenerPause(o.ignoreListenerPause),
      _pitch(o._pitch) {}

// world() goes through the owning object, so a source without one reads 0 instead.
double AudioSource::Now() const { return gameObject() ? world().time().unscaledTime : 0.0; }

void AudioSource::Refresh() const {
  double now = Now();
  // Half a second at pitch 2 moves the clip by 1.0 s.
  double advance = (now - _clock) * _pitch;
  _clock = now;
  // At pitch 0 the clock has moved on but the clip has not, so that time is not made up later.
  if (advance <= 0) return;
  if (_state == State::Playing) {
    double length = _playing ? _playing->length() : 0;
    _position += advance;
    if (length <= 0) {
      _state = State::Stopped;
      _position = 0;
    } else if (loop) {
      // Keeps the overshoot: 3.9 s plus 1.0 s in a 4 s clip gives 0.9 s.
      _position = std::fmod(_position, length);
    } else if (_position >= length) {
      // _generation is left alone on a natural end, so Sync lets the voice sound out instead of
      // stopping it.
      _state = State::Stopped;
      _position = 0;
    }
  }
  // One-shots hold still together with a paused clip.
  if (_state == State::Paused) return;
  for (auto& o : _oneShots) o.position += advance;
  std::erase_if(_oneShots, [](const OneShot& o) { return o.position >= o.clip->length(); });
}

void AudioSource::SetPitch(float pitch) {
  // Charges the time so far at the old pitch before the new one applies.
  Refresh();
  _pitch = std::clamp(std::isfinite(pitch) ? pitch : 1.0f, 0.0f, 3.0f);
}

void AudioSource::Play() {
  Refresh();
  if (!isActiveAndEnabled()) {
    log::Warning("AudioSource on " + (gameObject() ? gameObject()->name : std::string("?")) +
                 ": cannot play while disabled");
    return;
  }
  // Raised even when the clip turns out empty, so that Sync stops what the voice was playing.
  ++_generation;
  _position = 0;
  // Held separately, so assigning another `clip` does not disturb the one playing.
  _playing = clip.shared();
  if (!clip || clip->samples() == 0) {
    _state = State::Stopped;
    return;
  }
  // The flag lets ResumeAll find this source and start it.
  _pausedBySystem = _system && _system->paused() && !ignoreListenerPause;
  _state = _pausedBySystem ? State::Paused : State::Playing;
}

void AudioSource::Stop() {
  Refresh();
  if (_state != State::Stopped || _position != 0) ++_generation;
  _state = State::Stopped;
  _position = 0;
  _pausedBySystem = false;
  _oneShots.clear();
}

void AudioSource::Pause() {
  Refresh();
  if (_state == State::Playing) _state = State::Paused;
}

void AudioSource::UnPause() {
  Refresh();
  // Clears the system's claim, so a later ResumeAll passes over this source.
  _pausedBySystem = false;
  if (_state == State::Paused) _state = State::Playing;
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> c, float volumeScale) {
  Refresh();
  if (!c || c->samples() == 0 || !isActiveAndEnabled()) return;
  _oneShots.push_back({std::move(c), std::max(0.0f, volumeScale), 0.0, _nextSerial++});
}

bool AudioSource::isPlaying() const {
  Refresh();
  return _state == State::Playing || (!_oneShots.empty() && _state != State::Paused);
}

bool AudioSource::isPaused() const {
  Refresh();
  return _state == State::Paused;
}

float AudioSource::time() const {
  Refresh();
  return float(_position);
}

void AudioSource::SetTime(float seconds) {
  Refresh();
  if (_state == State::Stopped || !_playing) return;
  _position = std::clamp(double(seconds), 0.0, double(_playing->length()));
  ++_generation;
}

void AudioSource::Awake() {
  // Time before this point must not count as playback.
  _clock = Now();
  _system = world().GetSystem<AudioSystem>();
  if (_system) _system->Add(this);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  if (_system) _system->Remove(this);
  _system = nullptr;
}

bool AudioSource::WriteState(nlohmann::json& out) const {
  out["playing"] = isPlaying();
  out["time"] = time();
  // _playing survives a stop, so the last clip played is named before the assigned one.
  out["clip"] = _playing ? _playing->name() : (clip ? clip->name() : std::string());
  return true;
}

}  // namespace rf

namespace rf {

void AudioSource::Register() {
  RegisterComponent<AudioSource>()
      .Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::_pitch)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Field("ignoreListenerPause", &AudioSource::ignoreListenerPause)
      .Validate([](AudioSource& s, Validation& v) {
        auto clamp = [&v](float& x, float lo, float hi, const char* name) {
          // A NaN or infinite value falls to the lower bound, since std::clamp cannot order NaN.
          float c = std::clamp(std::isfinite(x) ? x : lo, lo, hi);
          if (c == x) return;
          x = c;
          v.Warning(name, "clamped to " + std::to_string(c));
        };
        clamp(s.volume, 0, 1, "volume");
        clamp(s._pitch, 0, 3, "pitch");
        clamp(s.spatialBlend, 0, 1, "spatialBlend");
        clamp(s.minDistance, 0.01f, 1e6f, "minDistance");
        // Runs after minDistance is fixed, because that is its lower bound: 10 and 5 become 10 and
        // 10.
        clamp(s.maxDistance, s.minDistance, 1e6f, "maxDistance");
      });
}

}  // namespace rf
