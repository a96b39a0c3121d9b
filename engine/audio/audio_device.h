#pragma once
// The sound device behind the audio system. Sources keep their own state (playing, time,
// pitch) in game terms; a device only makes that state heard. Three kinds:
//  - Null: hears nothing (headless runs, machines with no sound card).
//  - Default: the system's sound output through OpenAL.
//  - Loopback: OpenAL mixing into memory, advanced by frame time instead of a clock, so tests
//    can listen deterministically.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace rf {

class AudioClip;

enum class AudioDeviceKind { Null, Default, Loopback };

/// How one voice should sound. Positions are in listener space: metres, X right, Y up, Z forward.
struct VoiceParams {
  float gain = 1;   // 0..1 (more amplifies)
  float pitch = 1;  // playback rate, > 0
  bool loop = false;
  Vec3 position{0};
  bool spatial = false;  // attenuate with distance
  float minDistance = 1, maxDistance = 500;
};

/// What the device itself is doing with a voice.
struct VoiceState {
  bool playing = false;
  bool paused = false;
  float offset = 0;  // seconds into the clip
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  /// Opens a device of that kind. Default falls back to Null (with an info line) when there is
  /// no sound output; Loopback falls back to Null when OpenAL cannot mix to memory.
  static std::unique_ptr<AudioDevice> Open(AudioDeviceKind kind);

  virtual AudioDeviceKind kind() const = 0;
  /// A new voice id, or 0 when the device has no voice left (or is Null).
  virtual int CreateVoice() = 0;
  virtual void DestroyVoice(int voice) = 0;
  /// Plays `clip` on the voice from `offset` seconds.
  virtual void Start(int voice, const std::shared_ptr<const AudioClip>& clip, float offset,
                     const VoiceParams& params) = 0;
  virtual void Update(int voice, const VoiceParams& params) = 0;
  virtual void SetPaused(int voice, bool paused) = 0;
  virtual void Stop(int voice) = 0;
  virtual VoiceState State(int voice) const = 0;
  /// Gain applied to everything, 0..1.
  virtual void SetMasterGain(float gain) = 0;
  /// A frame of `seconds` has passed. Loopback mixes exactly that much sound.
  virtual void Advance(float seconds) = 0;
  /// Loopback: the sound mixed by the last Advance, interleaved stereo floats. Empty otherwise.
  virtual const std::vector<float>& lastMix() const = 0;
  /// Loopback mixing rate in frames per second (0 for other kinds).
  virtual int mixRate() const = 0;
};

}  // namespace rf
