#pragma once
// AudioSource: plays clips from a scene object, in 2D or placed in the world.
//
// The source keeps its own state in frame time (the world's unscaled clock, so pausing the game
// through the time scale does not stop sounds): a non-looping clip stops being played once its
// length divided by the pitch has elapsed, whether or not a sound device is listening. The
// audio system (when the world has one) makes that state heard at the end of each frame.
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/scene/asset_ref.h"

namespace rf {

class AudioSystem;

class AudioSource : public Component {
 public:
  static constexpr const char* kTypeName = "AudioSource";

  AudioSource() = default;
  /// Copies the tuning; a copy starts silent.
  AudioSource(const AudioSource& other);

  /// The clip that Play plays.
  AssetRef<AudioClip> clip;
  /// 0..1.
  float volume = 1;
  bool loop = false;
  /// Plays the clip whenever the component is enabled (scene start, activation).
  bool playOnAwake = true;
  /// Silences the source without changing its state.
  bool mute = false;
  /// 0 plays flat (2D, menus and the player's own sounds), 1 places it at the object (3D).
  float spatialBlend = 0;
  /// Metres: full volume up to minDistance, fading as 1/distance, no more fading past maxDistance.
  float minDistance = 1, maxDistance = 500;
  /// Keeps playing through AudioSystem::PauseAll (menu clicks on the pause panel).
  bool ignoreListenerPause = false;

  /// Playback rate: 1 is normal, 2 an octave up and twice as fast. Clamped to 0..3.
  float pitch() const { return _pitch; }
  void SetPitch(float pitch);

  /// Plays `clip` from the start, cutting off what this source was playing.
  void Play();
  /// Stops the clip and every one-shot; the time goes back to 0.
  void Stop();
  /// Holds the clip where it is; UnPause continues from there.
  void Pause();
  void UnPause();
  /// Plays `clip` over whatever plays already, at volume × volumeScale; Stop ends it too.
  void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);
  void PlayOneShot(const AssetRef<AudioClip>& clip, float volumeScale = 1) { PlayOneShot(clip.shared(), volumeScale); }

  /// True while the clip or a one-shot plays (false while paused).
  bool isPlaying() const;
  bool isPaused() const;
  /// Seconds into the playing clip (0 when stopped).
  float time() const;
  /// Jumps to `seconds` into the playing or paused clip (clamped to its length).
  void SetTime(float seconds);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  bool WriteState(nlohmann::json& out) const override;

  /// Registers the scene-file fields (see RegisterAudioTypes).
  static void Register();

 private:
  friend class AudioSystem;
  enum class State { Stopped, Playing, Paused };
  struct OneShot {
    std::shared_ptr<const AudioClip> clip;
    float volumeScale = 1;
    double position = 0;  // seconds into the clip
    uint64_t serial = 0;
  };

  double Now() const;
  // Brings the clip position up to the current frame clock.
  void Refresh() const;

  float _pitch = 1;
  AudioSystem* _system = nullptr;
  mutable State _state = State::Stopped;
  mutable std::shared_ptr<const AudioClip> _playing;
  mutable double _position = 0;
  mutable double _clock = 0;
  mutable std::vector<OneShot> _oneShots;
  // Bumped whenever playback restarts or jumps, so the device knows to start over.
  uint64_t _generation = 0;
  uint64_t _nextSerial = 1;
  bool _pausedBySystem = false;
};

}  // namespace rf
