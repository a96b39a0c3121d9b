#pragma once
// The audio system: at the end of every frame it places the sources relative to the listener
// and makes the device follow their state. The app adds one to its world (a Null device when
// headless); a world without one still keeps every source's state.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/world.h"

namespace rf {

class AudioSource;
class AudioListener;

class AudioSystem : public WorldSystem {
 public:
  /// Takes over `device` (a Null device when it is empty).
  AudioSystem(World& world, std::unique_ptr<AudioDevice> device);
  ~AudioSystem() override;
  int order() const override { return 900; }
  void EndOfFrame() override;

  AudioDevice& device() { return *_device; }
  /// Volume of everything, 0..1.
  void SetVolume(float volume);
  float volume() const { return _volume; }

  /// Pauses every playing source (except those that ignore the listener pause); sources played
  /// while paused start paused. ResumeAll continues them.
  void PauseAll();
  void ResumeAll();
  bool paused() const { return _paused; }

  /// The listener that hears (the most recently enabled one), or null.
  AudioListener* listener() const { return _listeners.empty() ? nullptr : _listeners.back(); }
  /// What the device is doing with the source's clip (diagnostics and tests).
  VoiceState DeviceState(const AudioSource& source) const;

 private:
  friend class AudioSource;
  friend class AudioListener;
  struct Voices {
    int main = 0;
    uint64_t generation = 0;
    bool paused = false;
    std::unordered_map<uint64_t, int> oneShots;  // serial -> voice
  };

  void Add(AudioSource* s) { _sources.push_back(s); }
  void Remove(AudioSource* s);
  void AddListener(AudioListener* l);
  void RemoveListener(AudioListener* l);
  void Sync(AudioSource& s, Voices& v, Vec3 ear, Quat toEar);

  World& _world;
  std::unique_ptr<AudioDevice> _device;
  std::vector<AudioSource*> _sources;
  std::unordered_map<AudioSource*, Voices> _voices;
  std::vector<AudioListener*> _listeners;
  float _volume = 1;
  bool _paused = false;
};

}  // namespace rf
