// The OpenAL Soft devices (system output and loopback) and the silent one.
#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// The browser's OpenAL (Web Audio) has no extensions header and no loopback device: the names
// are declared for the code below, and the extension check finds it missing at run time.
using LPALCLOOPBACKOPENDEVICESOFT = ALCdevice* (*)(const ALCchar*);
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_FLOAT_SOFT 0x1406
#define ALC_HRTF_SOFT 0x1992
#endif

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"

namespace rf {
namespace {

// Accepts every call and does nothing. Since CreateVoice returns 0, the audio system holds no
// voices, while the sources keep their state by the frame clock.
class NullAudioDevice final : public AudioDevice {
 public:
  AudioDeviceKind kind() const override { return AudioDeviceKind::Null; }
  int CreateVoice() override { return 0; }
  void DestroyVoice(int) override {}
  void Start(int, const std::shared_ptr<const AudioClip>&, float, const VoiceParams&) override {}
  void Update(int, const VoiceParams&) override {}
  void SetPaused(int, bool) override {}
  void Stop(int) override {}
  VoiceState State(int) const override { return {}; }
  void SetMasterGain(float) override {}
  void Advance(float) override {}
  const std::vector<float>& lastMix() const override { return _empty; }
  int mixRate() const override { return 0; }

 private:
  std::vector<float> _empty;
};

// Sample frames per second of the loopback mix, both requested from the context and used to count
// frames in Advance.
constexpr int kLoopbackRate = 32000;

// Owns one OpenAL device and context. Each voice is one OpenAL source under an id of our own, and
// voices playing the same clip share one buffer. Calls with an unknown id, 0 included, do nothing.
class OpenAlDevice final : public AudioDevice {
 public:
  ~OpenAlDevice() override {
    // Without a context there are no sources or buffers to delete.
    if (!_context) return;
    Bind();
    // Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached.
    // The context must then stop being current before it is destroyed, and the device closes last.
    for (auto& [id, v] : _voices) alDeleteSources(1, &v.source);
    for (auto& [id, b] : _buffers) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(_context);
    alcCloseDevice(_device);
  }

  // Opens the system output, or a loopback device when `loopback` is set.
  bool Open(bool loopback, std::string& error) {
    _loopback = loopback;
    if (loopback) {
      if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "OpenAL cannot mix to memory (no ALC_SOFT_loopback)";
        return false;
      }
      // Extension functions are looked up at run time, since a library need not export them.
      auto open = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
      _render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
      _device = open ? open(nullptr) : nullptr;
      if (!_device || !_render) {
        error = "cannot open an OpenAL loopback device";
        return false;
      }
      // Key and value pairs closed by a 0. They fix the mix to interleaved stereo floats, which is
      // the layout Advance sizes its vector for.
      const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                              ALC_FLOAT_SOFT, ALC_FREQUENCY, kLoopbackRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
      _context = alcCreateContext(_device, attrs);
    } else {
      _device = alcOpenDevice(nullptr);
      if (!_device) {
        error = "no sound device";
        return false;
      }
      _context = alcCreateContext(_device, nullptr);
    }
    if (!_context) {
      error = "cannot create an OpenAL context";
      // Cleared after closing, so no pointer to a closed device stays behind.
      alcCloseDevice(_device);
      _device = nullptr;
      return false;
    }
    Bind();
    // Sources are placed relative to the listener by the audio system; distances fade like
    // 1/distance beyond a source's min distance and stop fading at its max distance.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Turns the Doppler effect off, so pitch comes from VoiceParams alone.
    alDopplerFactor(0);
    return true;
  }

  AudioDeviceKind kind() const override { return _loopback ? AudioDeviceKind::Loopback : AudioDeviceKind::Default; }

  int CreateVoice() override {
    Bind();
    ALuint s = 0;
    // Clears any older error, so the check below speaks for alGenSources alone.
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return 0;  // out of voices: this sound stays silent
    // Positions arrive already turned into the listener's space, so the OpenAL listener stays at
    // its default place.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    // Ids count up from 1 and are not reused, so an old id cannot reach a newer voice.
    int id = _nextVoice++;
    _voices[id] = Voice{s, nullptr};
    return id;
  }

  void DestroyVoice(int id) override {
    auto it = _voices.find(id);
    if (it == _voices.end()) return;
    Bind();
    alSourceStop(it->second.source);
    // Detaches the buffer first. Erasing the voice then drops its hold on the clip, and
    // DropUnusedBuffers can free the buffer once nobody else holds the clip.
    alSourcei(it->second.source, AL_BUFFER, 0);
    alDeleteSources(1, &it->second.source);
    _voices.erase(it);
  }

  void Start(int id, const std::shared_ptr<const AudioClip>& clip, float offset, const VoiceParams& p) override {
    Voice* v = Find(id);
    if (!v || !clip || clip->samples() == 0) return;
    Bind();
    ALuint buffer = BufferOf(clip);
    // OpenAL rejects a buffer change on a playing or paused source, so it is stopped first.
    alSourceStop(v->source);
    alSourcei(v->source, AL_BUFFER, ALint(buffer));
    v->clip = clip;
    Apply(v->source, p);
    // Set before playing, so the sound begins at the offset rather than jumping there.
    alSourcef(v->source, AL_SEC_OFFSET, std::clamp(offset, 0.0f, clip->length()));
    alSourcePlay(v->source);
  }

  void Update(int id, const VoiceParams& p) override {
    if (Voice* v = Find(id)) {
      Bind();
      Apply(v->source, p);
    }
  }

  void SetPaused(int id, bool paused) override {
    Voice* v = Find(id);
    if (!v) return;
    Bind();
    ALint state = 0;
    // The state is checked because alSourcePlay on a playing source starts it over, and on a
    // finished one would replay it. This makes it fine for Sync to repeat the call each frame.
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (paused && state == AL_PLAYING) alSourcePause(v->source);
    if (!paused && state == AL_PAUSED) alSourcePlay(v->source);
  }

  // The voice keeps its source and clip, so a later Start can use it again.
  void Stop(int id) override {
    if (Voice* v = Find(id)) {
      Bind();
      alSourceStop(v->source);
    }
  }

  VoiceState State(int id) const override {
    auto it = _voices.find(id);
    if (it == _voices.end()) return {};
    Bind();
    ALint state = 0;
    ALfloat offset = 0;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    alGetSourcef(it->second.source, AL_SEC_OFFSET, &offset);
    return {state == AL_PLAYING, state == AL_PAUSED, offset};
  }

  void SetMasterGain(float gain) override {
    Bind();
    // Listener gain scales every source in the context.
    alListenerf(AL_GAIN, std::max(0.0f, gain));
  }

  void Advance(float seconds) override {
    Bind();
    // Done before the loopback check, since the system output also has buffers to free.
    DropUnusedBuffers();
    if (!_loopback) return;
    // Whole frames only; the remainder carries over so long runs stay in step with game time.
    _pending += double(std::max(0.0f, seconds)) * kLoopbackRate;
    // At 60 frames per second a call owes 533.33 sample frames, so three calls render 533, 533 and
    // 534. The small term keeps a sum like 533.9999999 from losing a frame to rounding.
    auto frames = size_t(std::floor(_pending + 1e-6));
    _pending -= double(frames);
    // Two floats per frame, left and right. Each call replaces the previous mix, which is empty
    // when no whole frame is due.
    _mix.assign(frames * 2, 0.0f);
    if (frames) _render(_device, _mix.data(), ALCsizei(frames));
  }

  const std::vector<float>& lastMix() const override { return _mix; }
  int mixRate() const override { return _loopback ? kLoopbackRate : 0; }

 private:
  struct Voice {
    ALuint source = 0;
    std::shared_ptr<const AudioClip> clip;  // keeps its buffer alive while attached
  };
  struct Buffer {
    // Weak, so that the cache does not keep clips in memory by itself.
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
  };

  // OpenAL calls act on the current context, which is shared by the whole process, so methods bind
  // theirs first. BufferOf, DropUnusedBuffers and Apply rely on their caller having done so.
  void Bind() const {
    if (alcGetCurrentContext() != _context) alcMakeContextCurrent(_context);
  }

  Voice* Find(int id) {
    auto it = _voices.find(id);
    return it == _voices.end() ? nullptr : &it->second;
  }

  // Uploads a clip on first use and returns the cached buffer after that. alBufferData copies the
  // samples. By default OpenAL places only mono buffers in space, so stereo clips ignore position
  // and distance.
  ALuint BufferOf(const std::shared_ptr<const AudioClip>& clip) {
    auto it = _buffers.find(clip->id());
    if (it != _buffers.end()) return it->second.buffer;
    ALuint b = 0;
    alGenBuffers(1, &b);
    ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(b, format, clip->data().data(), ALsizei(clip->data().size() * sizeof(int16_t)),
                 clip->frequency());
    _buffers[clip->id()] = Buffer{clip, b};
    return b;
  }

  // A buffer can go once its clip is gone: voices hold the clips they play.
  void DropUnusedBuffers() {
    for (auto it = _buffers.begin(); it != _buffers.end();) {
      if (it->second.clip.expired()) {
        // No source still uses this buffer: Start and DestroyVoice detach it before the voice lets
        // go of the clip.
        alDeleteBuffers(1, &it->second.buffer);
        it = _buffers.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Our axes are left-handed (Z forward); OpenAL's listener looks down -Z.
  static void Apply(ALuint s, const VoiceParams& p) {
    alSourcef(s, AL_GAIN, std::max(0.0f, p.gain));
    // OpenAL needs a pitch above 0, while a source may ask for 0; that becomes a near standstill.
    alSourcef(s, AL_PITCH, std::max(0.001f, p.pitch));
    alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    // Negating z changes handedness: 5 m ahead, (0, 0, 5), becomes (0, 0, -5).
    alSource3f(s, AL_POSITION, p.position.x, p.position.y, -p.position.z);
    alSourcef(s, AL_REFERENCE_DISTANCE, std::max(0.01f, p.minDistance));
    alSourcef(s, AL_MAX_DISTANCE, std::max(p.minDistance, p.maxDistance));
    // With factor 1 and a min distance of 2 m, a sound 8 m away has gain 2/8 = 0.25. Factor 0
    // keeps flat sounds at full gain at any distance.
    alSourcef(s, AL_ROLLOFF_FACTOR, p.spatial ? 1.0f : 0.0f);
  }

  ALCdevice* _device = nullptr;
  ALCcontext* _context = nullptr;
  LPALCRENDERSAMPLESSOFT _render = nullptr;
  bool _loopback = false;
  double _pending = 0;
  std::vector<float> _mix;
  std::unordered_map<int, Voice> _voices;
  std::unordered_map<uint64_t, Buffer> _buffers;
  int _nextVoice = 1;
};

}  // namespace

// Falls back to the silent device on failure, so callers get a usable device and need no null
// check.
std::unique_ptr<AudioDevice> AudioDevice::Open(AudioDeviceKind kind) {
  if (kind == AudioDeviceKind::Null) return std::make_unique<NullAudioDevice>();
  auto device = std::make_unique<OpenAlDevice>();
  std::string error;
  if (device->Open(kind == AudioDeviceKind::Loopback, error)) return device;
  log::Info(error + "; the game plays silently");
  return std::make_unique<NullAudioDevice>();
}

}  // namespace rf
