#pragma once
// Sound clips: PCM samples in memory, loaded from WAV files or made in code.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace rf {

class AudioClip {
 public:
  /// Parses a RIFF WAV image (8- or 16-bit PCM, mono or stereo). Null with `error` set on failure.
  static std::shared_ptr<AudioClip> FromWav(std::span<const uint8_t> bytes, std::string name,
                                            std::string& error);
  /// Reads and parses a WAV file. Null with `error` set on failure.
  static std::shared_ptr<AudioClip> LoadWav(const std::string& path, std::string& error);
  /// A clip from 16-bit samples (interleaved when stereo). `channels` is 1 or 2.
  static std::shared_ptr<AudioClip> FromSamples(std::string name, int frequency, int channels,
                                                std::vector<int16_t> samples);

  const std::string& name() const { return _name; }
  /// Sample frames per second.
  int frequency() const { return _frequency; }
  int channels() const { return _channels; }
  /// Sample frames (one sample per channel each).
  size_t samples() const { return _channels ? _data.size() / size_t(_channels) : 0; }
  /// Seconds at pitch 1.
  float length() const { return _frequency ? float(double(samples()) / _frequency) : 0.0f; }
  /// Interleaved 16-bit samples.
  const std::vector<int16_t>& data() const { return _data; }
  /// Unique for the life of the process (device buffers are keyed by it).
  uint64_t id() const { return _id; }

 private:
  AudioClip() = default;
  std::string _name;
  int _frequency = 0;
  int _channels = 0;
  std::vector<int16_t> _data;
  uint64_t _id = 0;
};

}  // namespace rf
