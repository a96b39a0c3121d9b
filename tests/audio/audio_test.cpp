// Sources on every kind of device: the state game code reads is the same on all of them, and
// the loopback device proves what OpenAL actually mixes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/scene/reflect.h"
#include "engine/scene/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace rf {
namespace {

constexpr float kDt = 1.0f / 32;  // exact in binary, so clip ends fall on frame edges

AssetRef<AudioClip> Tone(float seconds, int frequency = 32000, float hz = 440) {
  std::vector<int16_t> s(size_t(std::lround(seconds * frequency)));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = int16_t(12000 * std::sin(2 * std::numbers::pi * hz * double(i) / frequency));
  return {"tone", AudioClip::FromSamples("tone", frequency, 1, std::move(s))};
}

// A WAV image: a fmt chunk, optional extra chunks, then data.
std::vector<uint8_t> Wav(int tag, int channels, int rate, int bits, const std::vector<uint8_t>& data,
                         bool withListChunk = false) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
  auto tag4 = [&](const char* t) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i])); };
  tag4("RIFF");
  u32(0);
  tag4("WAVE");
  tag4("fmt ");
  u32(16);
  u16(uint16_t(tag));
  u16(uint16_t(channels));
  u32(uint32_t(rate));
  u32(uint32_t(rate * channels * bits / 8));
  u16(uint16_t(channels * bits / 8));
  u16(uint16_t(bits));
  if (withListChunk) {  // odd-sized: the reader must skip its pad byte
    tag4("LIST");
    u32(3);
    for (uint8_t c : {'a', 'b', 'c', '\0'}) out.push_back(c);
  }
  tag4("data");
  u32(uint32_t(data.size()));
  for (uint8_t b : data) out.push_back(b);
  uint32_t riff = uint32_t(out.size() - 8);
  std::memcpy(out.data() + 4, &riff, 4);
  return out;
}

TEST(AudioClipTest, ReadsPcmWavAndRejectsWhatItCannotPlay) {
  std::string error;
  // 16-bit stereo with an odd chunk before the data: 4 frames at 8000 Hz.
  auto stereo = AudioClip::FromWav(Wav(1, 2, 8000, 16, {0x00, 0x80, 0xFF, 0x7F, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}, true),
                                   "s", error);
  ASSERT_TRUE(stereo) << error;
  EXPECT_EQ(stereo->channels(), 2);
  EXPECT_EQ(stereo->samples(), 4u);
  EXPECT_FLOAT_EQ(stereo->length(), 4.0f / 8000);
  EXPECT_EQ(stereo->data()[0], -32768);
  EXPECT_EQ(stereo->data()[1], 32767);
  EXPECT_EQ(stereo->data()[7], 6);
  // 8-bit unsigned mono becomes signed 16-bit around 128.
  auto mono = AudioClip::FromWav(Wav(1, 1, 11025, 8, {128, 255, 0}), "m", error);
  ASSERT_TRUE(mono) << error;
  EXPECT_EQ(mono->channels(), 1);
  EXPECT_EQ(mono->frequency(), 11025);
  EXPECT_EQ(mono->data(), (std::vector<int16_t>{0, 127 << 8, -32768}));

  struct Bad {
    std::vector<uint8_t> bytes;
    const char* error;
  } bad[] = {
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF WAVE file"},
      {Wav(3, 1, 8000, 32, {0, 0, 0, 0}), "only PCM WAV files are supported (format 3)"},
      {Wav(1, 1, 8000, 24, {0, 0, 0}), "only 8- and 16-bit samples are supported (24 bits)"},
      {Wav(1, 6, 8000, 16, {0, 0}), "only mono and stereo are supported (6 channels)"},
  };
  for (auto& b : bad) {
    error.clear();
    EXPECT_FALSE(AudioClip::FromWav(b.bytes, "bad", error));
    EXPECT_EQ(error, b.error);
  }
}

TEST(AudioClipTest, SceneFilesSetSourcesThroughTheFieldTable) {
  RegisterAudioTypes();
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("rimfire_audio_" + std::to_string(::getpid()));
  fs::create_directories(root / "sounds");
  auto bytes = Wav(1, 1, 8000, 16, std::vector<uint8_t>(1600, 0));
  std::ofstream(root / "sounds/beep.wav", std::ios::binary).write((const char*)bytes.data(), std::streamsize(bytes.size()));
  Assets::SetRoot(root.string());
  World world;
  auto* s = world.CreateObject("speaker")->AddComponent<AudioSource>();
  std::vector<std::string> errors;
  ASSERT_TRUE(EditFields(*s, nlohmann::json::parse(R"({"clip": "sounds/beep.wav", "pitch": 7, "volume": 0.25,
      "loop": true, "spatialBlend": 1, "minDistance": 2, "maxDistance": 40})"), &errors));
  ASSERT_TRUE(s->clip);
  EXPECT_EQ(s->clip.path(), "sounds/beep.wav");
  EXPECT_FLOAT_EQ(s->clip->length(), 0.1f);
  EXPECT_FLOAT_EQ(s->pitch(), 3);  // clamped by validation
  EXPECT_FLOAT_EQ(s->volume, 0.25f);
  EXPECT_TRUE(s->loop);
  EXPECT_FLOAT_EQ(s->maxDistance, 40);
  EXPECT_EQ(WriteFields(*s)["clip"], "sounds/beep.wav");
  // A missing clip is refused with the path; the old one stays.
  errors.clear();
  EXPECT_FALSE(EditFields(*s, nlohmann::json::parse(R"({"clip": "sounds/missing.wav"})"), &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot load sound clip 'sounds/missing.wav'"), std::string::npos) << errors[0];
  EXPECT_EQ(s->clip.path(), "sounds/beep.wav");
  Assets::SetRoot("");
  Assets::Clear();
  fs::remove_all(root);
}

// A tiny world with one source; `kind` picks the device, or none for a world without audio.
struct Rig {
  World world;
  AudioSystem* audio = nullptr;
  AudioSource* source = nullptr;
  explicit Rig(std::optional<AudioDeviceKind> kind) {
    setenv("ALSOFT_DRIVERS", "null", 0);  // a machine without a sound card opens OpenAL's null output
    if (kind) {
      auto system = std::make_unique<AudioSystem>(world, AudioDevice::Open(*kind));
      audio = system.get();
      world.AddSystem(std::move(system));
    }
    auto* o = world.CreateObject("speaker");
    source = o->AddComponent<AudioSource>();
    source->playOnAwake = false;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kDt);
  }
};

TEST(AudioSourceTest, PlayingStateFollowsClipLengthOverPitchOnEveryDevice) {
  // A 0.5 s clip; the frame of each row is when isPlaying first reads false.
  struct Case {
    float pitch;
    int framesUntilDone;
  } cases[] = {{1, 16}, {2, 8}, {0.5f, 32}};
  std::optional<AudioDeviceKind> kinds[] = {std::nullopt, AudioDeviceKind::Null, AudioDeviceKind::Default,
                                            AudioDeviceKind::Loopback};
  auto clip = Tone(0.5f);
  for (auto kind : kinds) {
    for (auto c : cases) {
      SCOPED_TRACE(testing::Message() << "device " << (kind ? int(*kind) : -1) << " pitch " << c.pitch);
      Rig rig(kind);
      rig.source->clip = clip;
      rig.source->SetPitch(c.pitch);
      rig.Frames(1);
      rig.source->Play();
      EXPECT_TRUE(rig.source->isPlaying());
      EXPECT_FLOAT_EQ(rig.source->time(), 0);
      rig.Frames(c.framesUntilDone - 1);
      EXPECT_TRUE(rig.source->isPlaying());
      EXPECT_NEAR(rig.source->time(), (c.framesUntilDone - 1) * kDt * c.pitch, 1e-4);
      rig.Frames(1);
      EXPECT_FALSE(rig.source->isPlaying());
      EXPECT_FLOAT_EQ(rig.source->time(), 0);
      if (kind == AudioDeviceKind::Loopback) {
        // OpenAL itself, fed exactly the frame time, agrees. Between frames it has already
        // mixed the coming frame, so it is one frame ahead of what the game reads.
        Rig again(kind);
        again.source->clip = clip;
        again.source->SetPitch(c.pitch);
        again.source->Play();
        again.Frames(c.framesUntilDone - 2);
        VoiceState before = again.audio->DeviceState(*again.source);
        EXPECT_TRUE(before.playing);
        EXPECT_NEAR(before.offset, again.source->time() + kDt * c.pitch, 0.01);
        again.Frames(2);
        EXPECT_FALSE(again.audio->DeviceState(*again.source).playing);
      }
    }
  }
}

TEST(AudioSourceTest, PauseStopLoopAndOneShotsKeepTheirTime) {
  Rig rig(AudioDeviceKind::Loopback);
  AudioSource& s = *rig.source;
  s.clip = Tone(0.25f);
  s.loop = true;
  s.Play();
  rig.Frames(10);  // 0.3125 s into a 0.25 s loop
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 0.0625, 1e-4);
  s.Pause();
  rig.Frames(20);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(s.isPaused());
  EXPECT_NEAR(s.time(), 0.0625, 1e-4);
  EXPECT_TRUE(rig.audio->DeviceState(s).paused);
  s.UnPause();
  rig.Frames(2);
  EXPECT_NEAR(s.time(), 0.125, 1e-4);
  // Turning the loop off lets the clip run to its end.
  s.loop = false;
  rig.Frames(3);
  EXPECT_TRUE(s.isPlaying());
  rig.Frames(1);
  EXPECT_FALSE(s.isPlaying());
  // Time jumps; Stop goes back to 0 and stops the device too.
  s.Play();
  s.SetTime(0.1f);
  rig.Frames(1);
  EXPECT_NEAR(s.time(), 0.1 + kDt, 1e-4);
  EXPECT_NEAR(rig.audio->DeviceState(s).offset, 0.1 + 2 * kDt, 0.01);
  s.Stop();
  rig.Frames(1);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_FALSE(rig.audio->DeviceState(s).playing);
  // A one-shot plays over the stopped clip for its own length, and Stop cuts it.
  s.PlayOneShot(Tone(0.125f));
  EXPECT_TRUE(s.isPlaying());
  rig.Frames(3);
  EXPECT_TRUE(s.isPlaying());
  rig.Frames(1);
  EXPECT_FALSE(s.isPlaying());
  s.PlayOneShot(Tone(0.125f));
  s.Stop();
  EXPECT_FALSE(s.isPlaying());
  // Play with no clip does nothing; a disabled source refuses to play.
  s.clip = {};
  s.Play();
  EXPECT_FALSE(s.isPlaying());
  s.clip = Tone(0.25f);
  s.SetEnabled(false);
  LogCapture log;
  s.Play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(log.Contains("AudioSource on speaker: cannot play while disabled"));
}

float Rms(const std::vector<float>& mix, int channel) {
  double sum = 0;
  size_t n = mix.size() / 2;
  for (size_t i = 0; i < n; ++i) sum += double(mix[2 * i + channel]) * mix[2 * i + channel];
  return n ? float(std::sqrt(sum / double(n))) : 0.0f;
}

TEST(AudioSourceTest, LoopbackHearsVolumeDistanceAndDirectionFromTheListener) {
  Rig rig(AudioDeviceKind::Loopback);
  auto* ears = rig.world.CreateObject("camera");
  ears->AddComponent<AudioListener>();
  ASSERT_EQ(rig.audio->listener(), ears->GetComponent<AudioListener>());
  AudioSource& s = *rig.source;
  s.clip = Tone(1.0f);
  s.loop = true;
  auto level = [&](int channel) {
    rig.Frames(2);  // the first frame after a change may blend the old and new gains
    return Rms(rig.audio->device().lastMix(), channel);
  };
  EXPECT_LT(level(0), 1e-6);  // nothing plays yet
  s.Play();
  float flatL = level(0), flatR = level(1);
  EXPECT_GT(flatL, 0.05);
  EXPECT_NEAR(flatL, flatR, flatL * 0.05);  // 2D: centred
  s.volume = 0.5f;
  EXPECT_NEAR(level(0), flatL * 0.5f, flatL * 0.05);
  s.volume = 1;
  // 3D, 2 m to the right of the listener: louder on the right.
  s.spatialBlend = 1;
  s.minDistance = 1;
  s.maxDistance = 100;
  s.transform().SetPosition({2, 0, 0});
  float nearL = level(0), nearR = level(1);
  EXPECT_GT(nearR, nearL * 2);
  // Ten times as far is about ten times quieter (1/distance past the min distance).
  s.transform().SetPosition({20, 0, 0});
  EXPECT_NEAR(level(1) / nearR, 0.1f, 0.03f);
  // The listener turns right (+90 about Y) to face the source: now centred. The source at
  // +Z is then on the listener's left.
  ears->transform().SetEulerAngles({0, 90, 0});
  float facedL = level(0), facedR = level(1);
  EXPECT_NEAR(facedL, facedR, facedR * 0.1f);
  s.transform().SetPosition({0, 0, 2});
  EXPECT_GT(level(0), level(1) * 2);
  // Muted and stopped sources are silent.
  s.mute = true;
  EXPECT_LT(level(0), 1e-6);
  s.mute = false;
  s.Stop();
  EXPECT_LT(level(0), 1e-6);
}

TEST(AudioSourceTest, PauseAllHoldsSourcesExceptThoseThatIgnoreIt) {
  Rig rig(AudioDeviceKind::Null);
  auto clip = Tone(1.0f);
  AudioSource& engine = *rig.source;
  engine.clip = clip;
  auto* click = rig.world.CreateObject("click")->AddComponent<AudioSource>();
  click->clip = clip;
  click->ignoreListenerPause = true;
  auto* later = rig.world.CreateObject("later")->AddComponent<AudioSource>();
  later->playOnAwake = false;
  later->clip = clip;
  auto* idle = rig.world.CreateObject("idle")->AddComponent<AudioSource>();
  idle->playOnAwake = false;
  idle->clip = clip;
  engine.Play();
  click->Play();
  rig.Frames(4);
  rig.audio->PauseAll();
  later->Play();  // played during the pause: waits for the resume
  rig.Frames(8);
  EXPECT_TRUE(engine.isPaused());
  EXPECT_NEAR(engine.time(), 4 * kDt, 1e-4);
  EXPECT_TRUE(click->isPlaying());
  EXPECT_NEAR(click->time(), 12 * kDt, 1e-4);
  EXPECT_TRUE(later->isPaused());
  rig.audio->ResumeAll();
  rig.Frames(1);
  EXPECT_NEAR(engine.time(), 5 * kDt, 1e-4);
  EXPECT_NEAR(later->time(), kDt, 1e-4);
  EXPECT_FALSE(idle->isPlaying());
}

TEST(AudioSourceTest, PlayOnAwakeCopiesAndDisablingFollowTheObject) {
  Rig rig(AudioDeviceKind::Loopback);
  auto clip = Tone(1.0f);
  auto* o = rig.world.CreateObjectUnderConstruction("alarm");
  auto* s = o->AddComponent<AudioSource>();
  s->clip = clip;
  s->SetPitch(2);
  rig.world.FinishConstruction(o);
  EXPECT_TRUE(s->isPlaying());  // playOnAwake
  rig.Frames(3);
  // A copy keeps the tuning and plays from its own start.
  GameObject* copy = rig.world.Instantiate(*o);
  auto* c = copy->GetComponent<AudioSource>();
  EXPECT_EQ(c->clip, clip);
  EXPECT_FLOAT_EQ(c->pitch(), 2);
  EXPECT_FLOAT_EQ(c->time(), 0);
  o->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  rig.Frames(1);
  EXPECT_FALSE(rig.audio->DeviceState(*s).playing);
  EXPECT_TRUE(rig.audio->DeviceState(*c).playing);
  o->SetActive(true);  // enabling again plays again from the start
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0);
  // Destroying the object releases its voice.
  rig.world.Destroy(copy);
  rig.Frames(1);
  EXPECT_FALSE(rig.audio->DeviceState(*s).paused);
}

TEST(AudioSourceTest, FinishedSourcesGiveTheirVoicesBack) {
  // More sources than OpenAL has voices, each playing once: every one is still heard.
  Rig rig(AudioDeviceKind::Loopback);
  auto clip = Tone(2 * kDt);
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 300; ++i) {
    auto* s = rig.world.CreateObject("shot")->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clip;
    s->Play();
    sources.push_back(s);
    rig.Frames(1);
    ASSERT_TRUE(rig.audio->DeviceState(*s).playing || Rms(rig.audio->device().lastMix(), 0) > 0.01) << "source " << i;
  }
}

TEST(AudioSourceTest, ASceneFileSourcePlaysTheGameClipOnAwake) {
  RegisterAudioTypes();
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("rimfire_audio_scene_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "range.json") << R"({"objects": [
      {"name": "Camera", "components": [{"type": "AudioListener"}]},
      {"name": "Turret", "transform": {"position": [3, 0, 0]},
       "components": [{"type": "AudioSource", "clip": ")" RIMFIRE_SOURCE_DIR R"(/assets/sounds/turret_shot.wav",
                       "spatialBlend": 1, "pitch": 0.5}]}]})";
  Rig rig(AudioDeviceKind::Loopback);
  SceneManager scenes(rig.world);
  ASSERT_TRUE(scenes.LoadNow(SceneManager::FileEntry((dir / "range.json").string())));
  auto* turret = rig.world.FindByName("Turret")->GetComponent<AudioSource>();
  ASSERT_TRUE(turret && turret->clip);
  EXPECT_TRUE(turret->isPlaying());
  rig.Frames(2);
  EXPECT_TRUE(rig.audio->DeviceState(*turret).playing);
  float left = Rms(rig.audio->device().lastMix(), 0), right = Rms(rig.audio->device().lastMix(), 1);
  EXPECT_GT(right, left * 2);  // heard from the right, where it stands
  // Half speed: it plays for twice the clip's length.
  int frames = int(std::ceil(turret->clip->length() * 2 / kDt));
  rig.Frames(frames - 3);
  EXPECT_TRUE(turret->isPlaying());
  rig.Frames(2);
  EXPECT_FALSE(turret->isPlaying());
  fs::remove_all(dir);
}

TEST(AudioClipTest, GameSoundsLoadAsShortMono16BitClips) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(RIMFIRE_SOURCE_DIR) / "assets/sounds";
  if (!fs::exists(dir)) GTEST_SKIP() << "no assets/sounds folder";
  int count = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".wav") continue;
    SCOPED_TRACE(e.path().string());
    std::string error;
    auto clip = AudioClip::LoadWav(e.path().string(), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_GE(clip->length(), 0.04f);
    EXPECT_LE(clip->length(), 1.6f);
    int peak = 0;
    for (int16_t v : clip->data()) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 3000) << "nearly silent";
    // A one-shot fades out; a loop's last sample runs on into its first like any other step.
    const auto& d = clip->data();
    if (e.path().stem().string().ends_with("_loop")) {
      int steepest = 0;
      for (size_t i = 1; i < d.size(); ++i) steepest = std::max(steepest, std::abs(int(d[i]) - int(d[i - 1])));
      EXPECT_LE(std::abs(int(d.back()) - int(d.front())), steepest) << "the loop clicks at its seam";
    } else {
      EXPECT_LT(std::abs(int(d.back())), 2000) << "ends with a click";
    }
    ++count;
  }
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace rf
