/*
 * Builds clips from WAV bytes or from raw samples. LoadWav reads a file and hands its bytes to
 * FromWav, which walks the chunks, checks the format and converts the samples to 16 bits;
 * FromSamples then makes the clip and gives it its id. The finished clip holds its own samples, so
 * the input bytes may be freed afterwards.
 */
#include "engine/audio/audio_clip.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>


namespace rf {
namespace {
// Starts at 1 so that the first clips don't get 0, the default of _id; atomic so that clips made
// on different threads get different ids.
std::atomic<uint64_t> g_nextClipId{1};

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct Format {
  int tag = 0, channels = 0, frequency = 0, bits = 0;
};

// WAVE_FORMAT_EXTENSIBLE carries the real format tag in the first two bytes of its sub-format.
bool ReadFormat(const uint8_t* p, uint32_t size, Format& f, std::string& error) {
  if (size < 16) {
    error = "fmt chunk too short";
    return false;
  }
  f.tag = U16(p);
  f.channels = U16(p + 2);
  f.frequency = int(U32(p + 4));
  f.bits = U16(p + 14);
  // The real tag sits in bytes 24 and 25, hence the 26. A shorter chunk keeps 0xFFFE and is
  // refused below.
  if (f.tag == 0xFFFE && size >= 26) f.tag = U16(p + 24);
  if (f.tag != 1) {
    error = "only PCM WAV files are supported (format " + std::to_string(f.tag) + ")";
    return false;
  }
  if (f.channels != 1 && f.channels != 2) {
    error = "only mono and stereo are supported (" + std::to_string(f.channels) + " channels)";
    return false;
  }
  if (f.bits != 8 && f.bits != 16) {
    error = "only 8- and 16-bit samples are supported (" + std::to_string(f.bits) + " bits)";
    return false;
  }
  // A stored rate above 2^31 - 1 turns negative in the cast to int and is caught here too.
  if (f.frequency <= 0 || f.frequency > 384000) {
    error = "bad sample rate " + std::to_string(f.frequency);
    return false;
  }
  return true;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int frequency, int channels,
                                                  std::vector<int16_t> samples) {
  std::shared_ptr<AudioClip> c(new AudioClip());
  c->_name = std::move(name);
  c->_frequency = frequency;
  c->_channels = channels;
  c->_data = std::move(samples);
  // A stereo frame needs two samples: 7 become 6, which is 3 whole frames.
  if (channels == 2 && c->_data.size() % 2) c->_data.pop_back();
  c->_id = g_nextClipId++;
  return c;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::span<const uint8_t> b, std::string name,
                                              std::string& error) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return nullptr;
  }
  Format fmt;
  bool haveFormat = false;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  // Chunks are word aligned; a truncated last chunk is read as far as it goes.
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint8_t* chunk = b.data() + at;
    uint32_t size = U32(chunk + 4);
    // The stated size may run past the end of the bytes; the loop condition keeps this subtraction
    // from going below zero.
    size_t avail = std::min<size_t>(size, b.size() - at - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (!ReadFormat(chunk + 8, uint32_t(avail), fmt, error)) return nullptr;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = avail;
    }
    // An odd chunk is followed by a pad byte: size 5 advances by 8 + 5 + 1 = 14.
    at += 8 + size_t(size) + (size & 1);
  }
  if (!haveFormat) {
    error = "no fmt chunk";
    return nullptr;
  }
  if (!data) {
    error = "no data chunk";
    return nullptr;
  }
  std::vector<int16_t> samples;
  if (fmt.bits == 8) {
    samples.resize(dataSize);
    // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    for (size_t i = 0; i < dataSize; ++i) samples[i] = int16_t((int(data[i]) - 128) << 8);
  } else {
    samples.resize(dataSize / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(U16(data + 2 * i));
  }
  return FromSamples(std::move(name), fmt.frequency, fmt.channels, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string name = path;
  // The folder is cut off first so that a dot in it can't end the name: "sfx.v2/shot" gives
  // "shot", not "sfx".
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos) name = name.substr(0, dot);
  return FromWav(bytes, std::move(name), error);
}

}  // namespace rf
