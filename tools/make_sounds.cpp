// make_sounds: synthesises every sound clip of the game into WAV files (22050 Hz, mono, 16-bit).
//   make_sounds [folder]   (default: assets/sounds)
// Each clip is built from noise bursts, filters, envelopes and pitched sweeps; a fixed seed per
// clip makes the output identical on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 2 * std::numbers::pi;

using Buffer = std::vector<double>;

class Noise {
 public:
  explicit Noise(uint64_t seed) : _s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  /// Uniform in [-1, 1).
  double operator()() {
    _s ^= _s << 13;
    _s ^= _s >> 7;
    _s ^= _s << 17;
    return double(_s >> 11) / double(1ull << 52) - 1.0;
  }
  double Range(double lo, double hi) { return lo + (hi - lo) * ((*this)() * 0.5 + 0.5); }

 private:
  uint64_t _s;
};

// Robert Bristow-Johnson's biquads.
class Biquad {
 public:
  enum Kind { LowPass, HighPass, BandPass };
  Biquad(Kind kind, double hz, double q = 0.707) { Set(kind, hz, q); }
  void Set(Kind kind, double hz, double q) {
    hz = std::clamp(hz, 10.0, kRate * 0.45);
    double w = kTau * hz / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
    double b0, b1, b2;
    switch (kind) {
      case LowPass: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2; break;
      case HighPass: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2; break;
      default: b0 = a, b1 = 0, b2 = -a; break;
    }
    double a0 = 1 + a;
    _b0 = b0 / a0, _b1 = b1 / a0, _b2 = b2 / a0, _a1 = -2 * c / a0, _a2 = (1 - a) / a0;
  }
  double operator()(double x) {
    double y = _b0 * x + _b1 * _x1 + _b2 * _x2 - _a1 * _y1 - _a2 * _y2;
    _x2 = _x1, _x1 = x, _y2 = _y1, _y1 = y;
    return y;
  }

 private:
  double _b0 = 1, _b1 = 0, _b2 = 0, _a1 = 0, _a2 = 0;
  double _x1 = 0, _x2 = 0, _y1 = 0, _y2 = 0;
};

Buffer Silence(double seconds) { return Buffer(size_t(seconds * kRate), 0.0); }

/// Attack (linear) then exponential decay with time constant `tau` (seconds).
double Env(double t, double attack, double tau) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

/// Adds filtered noise starting at `at`, shaped by an envelope. `cutoff(t)` may sweep.
void AddNoise(Buffer& b, Noise& rng, double at, double gain, double attack, double tau, Biquad::Kind kind,
              std::function<double(double)> cutoff, double q = 0.707) {
  Biquad f(kind, cutoff(0), q);
  for (size_t i = size_t(at * kRate); i < b.size(); ++i) {
    double t = double(i) / kRate - at;
    if (i % 32 == 0) f.Set(kind, cutoff(t), q);
    b[i] += gain * Env(t, attack, tau) * f(rng());
  }
}

/// Adds a sine (or a buzzier wave with `harmonics` > 0) whose pitch glides exponentially from
/// `hz0` to `hz1` over `glide` seconds.
void AddTone(Buffer& b, double at, double gain, double attack, double tau, double hz0, double hz1, double glide,
             double harmonics = 0) {
  double phase = 0;
  for (size_t i = size_t(at * kRate); i < b.size(); ++i) {
    double t = double(i) / kRate - at;
    double k = std::min(1.0, t / glide);
    double hz = hz0 * std::pow(hz1 / hz0, k);
    phase += kTau * hz / kRate;
    double v = std::sin(phase);
    for (int h = 2; h <= 6 && harmonics > 0; ++h) v += harmonics * std::sin(phase * h) / h;
    b[i] += gain * Env(t, attack, tau) * v;
  }
}

/// A sharp mechanical click: a band of noise a few milliseconds long, plus a faint ring.
void AddClick(Buffer& b, Noise& rng, double at, double gain, double hz, double tau = 0.004) {
  AddNoise(b, rng, at, gain, 0.0005, tau, Biquad::BandPass, [hz](double) { return hz; }, 2.5);
  AddTone(b, at, gain * 0.25, 0.0005, tau * 2, hz * 1.3, hz * 1.3, 1);
}

/// Brick-wall-free loudness: soft saturation, then scale to `peak`, then a short fade-out so the
/// clip never ends on a jump.
void Finish(Buffer& b, double drive, double peak, bool loop = false) {
  for (double& v : b) v = std::tanh(v * drive);
  double m = 1e-9;
  for (double v : b) m = std::max(m, std::abs(v));
  for (double& v : b) v *= peak / m;
  if (loop) return;  // a loop's end runs on into its start
  size_t fade = std::min(b.size(), size_t(0.008 * kRate));
  for (size_t i = 0; i < fade; ++i) b[b.size() - 1 - i] *= double(i) / double(fade);
}

struct Shot {
  double length, crackTau, bodyCutoff, bodyTau, boomHz0, boomHz1, boomTau, tailTau, tailCutoff;
};

Buffer Gunshot(const Shot& s, uint64_t seed) {
  Noise rng(seed);
  Buffer b = Silence(s.length);
  AddNoise(b, rng, 0, 1.4, 0.0003, s.crackTau, Biquad::HighPass, [](double) { return 2500.0; });
  AddNoise(b, rng, 0.001, 1.2, 0.001, s.bodyTau, Biquad::LowPass,
           [&](double t) { return s.bodyCutoff * std::exp(-t * 6) + 300; });
  AddTone(b, 0.002, 1.0, 0.002, s.boomTau, s.boomHz0, s.boomHz1, s.boomTau * 2);
  // The shot echoing off the surroundings: a quieter, darker, longer tail.
  AddNoise(b, rng, 0.02, 0.25, 0.02, s.tailTau, Biquad::BandPass, [&](double) { return s.tailCutoff; }, 0.8);
  return b;
}

Buffer Footstep(const std::string& surface, int variant) {
  Noise rng(1000 + uint64_t(variant) * 17 + surface.size() * 131 + uint64_t(surface[0]));
  double j = rng.Range(0.9, 1.1);  // each variation a little different in colour and length
  if (surface == "concrete") {
    Buffer b = Silence(0.16);
    AddNoise(b, rng, 0, 0.9, 0.001, 0.012 * j, Biquad::BandPass, [j](double) { return 1900 * j; }, 1.6);
    AddNoise(b, rng, 0, 0.8, 0.002, 0.025, Biquad::LowPass, [](double) { return 350.0; });
    AddNoise(b, rng, 0.035 * j, 0.35, 0.002, 0.015, Biquad::BandPass, [j](double) { return 2600 * j; }, 1.5);
    return b;
  }
  if (surface == "grass") {
    Buffer b = Silence(0.24);
    // Crunchy: many tiny grains of bright noise under a soft swell.
    for (int g = 0; g < 26; ++g) {
      double at = rng.Range(0, 0.13) * j;
      AddNoise(b, rng, at, rng.Range(0.15, 0.45) * std::exp(-at / 0.07), 0.001, 0.006, Biquad::BandPass,
               [f = rng.Range(1500, 5000)](double) { return f; }, 1.2);
    }
    AddNoise(b, rng, 0, 0.5, 0.015, 0.045 * j, Biquad::BandPass, [j](double) { return 2400 * j; }, 0.9);
    AddNoise(b, rng, 0, 0.5, 0.005, 0.03, Biquad::LowPass, [](double) { return 250.0; });
    return b;
  }
  if (surface == "wood") {
    Buffer b = Silence(0.22);
    AddTone(b, 0, 0.8, 0.002, 0.045 * j, 190 * j, 150 * j, 0.05);
    AddNoise(b, rng, 0, 0.7, 0.001, 0.03, Biquad::BandPass, [j](double) { return 750 * j; }, 3.0);
    AddNoise(b, rng, 0.004, 0.3, 0.001, 0.01, Biquad::BandPass, [](double) { return 2200.0; }, 2.0);
    return b;
  }
  if (surface == "dirt") {
    Buffer b = Silence(0.22);
    // A dull scuff with a little grit: soil and gravel of roads and fields.
    AddNoise(b, rng, 0, 0.8, 0.004, 0.035 * j, Biquad::LowPass, [j](double) { return 520 * j; });
    for (int g = 0; g < 10; ++g) {
      double at = rng.Range(0.005, 0.07) * j;
      AddNoise(b, rng, at, rng.Range(0.1, 0.3), 0.001, 0.004, Biquad::BandPass,
               [f = rng.Range(1800, 3800)](double) { return f; }, 1.5);
    }
    AddNoise(b, rng, 0.01, 0.35, 0.01, 0.04 * j, Biquad::BandPass, [j](double) { return 1100 * j; }, 0.8);
    return b;
  }
  // metal: a hollow plate that rings on inharmonic partials
  Buffer b = Silence(0.32);
  const double partials[] = {523, 1347, 2213, 3161, 4080};
  for (size_t p = 0; p < std::size(partials); ++p)
    AddTone(b, 0, 0.35 / double(p + 1), 0.0008, 0.12 / (1 + 0.3 * double(p)), partials[p] * j, partials[p] * j, 1);
  AddClick(b, rng, 0, 0.8, 3000 * j, 0.005);
  AddNoise(b, rng, 0, 0.5, 0.002, 0.02, Biquad::LowPass, [](double) { return 400.0; });
  return b;
}

Buffer Reload() {
  Noise rng(7);
  Buffer b = Silence(1.2);
  AddClick(b, rng, 0.04, 0.8, 2400);                      // magazine catch
  AddNoise(b, rng, 0.08, 0.35, 0.03, 0.05, Biquad::BandPass, [](double t) { return 1400 - 2000 * t; }, 1.2);  // slides out
  AddNoise(b, rng, 0.50, 0.4, 0.03, 0.04, Biquad::BandPass, [](double t) { return 900 + 2500 * t; }, 1.2);   // slides in
  AddClick(b, rng, 0.60, 1.0, 1600, 0.008);               // seated
  AddNoise(b, rng, 0.60, 0.6, 0.001, 0.02, Biquad::LowPass, [](double) { return 400.0; });
  AddNoise(b, rng, 0.86, 0.45, 0.02, 0.05, Biquad::BandPass, [](double t) { return 1800 + 3000 * t; }, 1.5);  // bolt back
  AddClick(b, rng, 0.92, 0.9, 2800, 0.005);
  AddClick(b, rng, 1.04, 1.0, 2000, 0.007);               // bolt home
  AddNoise(b, rng, 1.04, 0.5, 0.001, 0.02, Biquad::LowPass, [](double) { return 500.0; });
  return b;
}

Buffer Explosion() {
  Noise rng(99);
  Buffer b = Silence(1.5);
  AddNoise(b, rng, 0, 1.6, 0.004, 0.35, Biquad::LowPass, [](double t) { return 2800 * std::exp(-t * 3) + 180; });
  AddTone(b, 0, 1.4, 0.003, 0.3, 70, 28, 0.6);
  AddNoise(b, rng, 0, 0.9, 0.0005, 0.02, Biquad::HighPass, [](double) { return 1500.0; });
  // Debris and crackle in the tail.
  for (int g = 0; g < 40; ++g) {
    double at = rng.Range(0.05, 1.1);
    AddNoise(b, rng, at, rng.Range(0.05, 0.25) * std::exp(-at * 2), 0.001, 0.008, Biquad::BandPass,
             [f = rng.Range(800, 4000)](double) { return f; }, 2.0);
  }
  return b;
}

// Loops: every part repeats a whole number of times over the clip, so its end runs seamlessly
// into its start.

/// Noise through a filter run twice round the buffer, so that it is periodic with the clip.
Buffer LoopedNoise(size_t n, Noise& rng, Biquad::Kind kind, double hz, double q = 0.707) {
  Buffer raw(n);
  for (double& v : raw) v = rng();
  Buffer out(n);
  Biquad f(kind, hz, q);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) out[i] = f(raw[i]);
  return out;
}

/// A car engine at idle: a 4-stroke burble at 36 firings a second over a 72 Hz hum; the game
/// raises its pitch with the car's speed.
Buffer EngineLoop() {
  Noise rng(21);
  const double seconds = 1.0;
  Buffer b = Silence(seconds);
  Buffer rumble = LoopedNoise(b.size(), rng, Biquad::LowPass, 500);
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double firing = 0.5 + 0.5 * std::cos(kTau * 36 * t);
    double pulse = std::pow(firing, 4);
    double hum = std::sin(kTau * 72 * t) + 0.5 * std::sin(kTau * 144 * t + 0.5) + 0.25 * std::sin(kTau * 216 * t + 1.1);
    b[i] = 0.55 * hum * (0.5 + pulse) + 0.8 * rumble[i] * pulse + 0.3 * std::sin(kTau * 36 * t);
  }
  return b;
}

/// Tyres squealing on tarmac: a wavering high whine over hiss.
Buffer SkidLoop() {
  Noise rng(22);
  Buffer b = Silence(1.0);
  Buffer hiss = LoopedNoise(b.size(), rng, Biquad::BandPass, 2600, 1.2);
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double phase = kTau * 1150 * t + 1.2 * std::sin(kTau * 3 * t);  // the pitch wavers 3 times a second
    double swell = 1 + 0.3 * std::sin(kTau * 5 * t);
    b[i] = (0.5 * std::sin(phase) + 0.25 * std::sin(2 * phase)) * swell + 0.7 * hiss[i];
  }
  return b;
}

/// A helicopter: the blades' thud 11 times a second over turbine whine and wind.
Buffer RotorLoop() {
  Noise rng(23);
  Buffer b = Silence(1.0);
  Buffer thump = LoopedNoise(b.size(), rng, Biquad::LowPass, 260);
  Buffer wind = LoopedNoise(b.size(), rng, Biquad::BandPass, 1200, 0.6);
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double blade = std::pow(0.5 + 0.5 * std::cos(kTau * 11 * t), 6);
    b[i] = 1.6 * thump[i] * blade + 0.6 * std::sin(kTau * 55 * t) * blade + 0.12 * std::sin(kTau * 2200 * t) +
           0.25 * wind[i];
  }
  return b;
}

struct Clip {
  std::string name;
  std::function<Buffer()> make;
  double drive = 1.5, peak = 0.89;
  bool loop = false;
};

std::vector<Clip> Clips() {
  std::vector<Clip> clips = {
      {"rifle_shot", [] { return Gunshot({0.5, 0.008, 2600, 0.06, 110, 45, 0.09, 0.16, 900}, 1); }, 2.5},
      {"pistol_shot", [] { return Gunshot({0.35, 0.006, 3600, 0.035, 170, 70, 0.05, 0.09, 1400}, 2); }, 2.2},
      {"marksman_shot",
       [] {
         Buffer b = Gunshot({0.95, 0.01, 1800, 0.11, 80, 32, 0.16, 0.3, 650}, 3);
         Noise rng(33);
         AddClick(b, rng, 0.62, 0.25, 2200, 0.006);  // the bolt cycling after the shot
         AddClick(b, rng, 0.74, 0.3, 1800, 0.008);
         return b;
       },
       2.8},
      {"turret_shot",
       [] {
         Noise rng(4);
         Buffer b = Silence(0.35);
         AddTone(b, 0, 0.9, 0.001, 0.04, 950, 260, 0.08, 0.8);
         AddNoise(b, rng, 0, 1.0, 0.0005, 0.03, Biquad::LowPass, [](double t) { return 4000 * std::exp(-t * 20) + 400; });
         AddTone(b, 0.002, 0.7, 0.002, 0.06, 140, 60, 0.1);
         return b;
       },
       2.0},
      {"empty_click",
       [] {
         Noise rng(5);
         Buffer b = Silence(0.09);
         AddClick(b, rng, 0.002, 1.0, 3200, 0.003);
         AddClick(b, rng, 0.018, 0.5, 2400, 0.004);
         return b;
       }},
      {"reload", Reload},
      {"weapon_change",
       [] {
         Noise rng(6);
         Buffer b = Silence(0.38);
         AddNoise(b, rng, 0, 0.6, 0.08, 0.06, Biquad::BandPass, [](double t) { return 700 + 1800 * t; }, 0.8);  // cloth
         AddClick(b, rng, 0.22, 1.0, 2100, 0.006);
         AddClick(b, rng, 0.25, 0.6, 1500, 0.008);
         return b;
       }},
      {"jump",
       [] {
         Noise rng(8);
         Buffer b = Silence(0.26);
         AddNoise(b, rng, 0, 0.9, 0.004, 0.03, Biquad::BandPass, [](double) { return 1200.0; }, 1.2);  // push-off scuff
         AddNoise(b, rng, 0.02, 0.5, 0.05, 0.06, Biquad::BandPass, [](double t) { return 500 + 2500 * t; }, 0.7);  // whoosh
         AddNoise(b, rng, 0, 0.5, 0.002, 0.025, Biquad::LowPass, [](double) { return 300.0; });
         return b;
       }},
      {"land",
       [] {
         Noise rng(9);
         Buffer b = Silence(0.32);
         AddTone(b, 0, 1.0, 0.002, 0.06, 95, 50, 0.08);
         AddNoise(b, rng, 0, 0.9, 0.002, 0.05, Biquad::LowPass, [](double) { return 650.0; });
         AddNoise(b, rng, 0.01, 0.4, 0.005, 0.06, Biquad::BandPass, [](double) { return 2500.0; }, 0.9);  // grit
         return b;
       },
       1.8},
      {"zoom_in",
       [] {
         Noise rng(10);
         Buffer b = Silence(0.26);
         AddTone(b, 0, 0.35, 0.03, 0.12, 500, 1500, 0.2);
         AddNoise(b, rng, 0, 0.3, 0.03, 0.08, Biquad::BandPass, [](double t) { return 1500 + 6000 * t; }, 2.0);
         AddClick(b, rng, 0.19, 0.7, 3500, 0.004);
         return b;
       }},
      {"zoom_out",
       [] {
         Noise rng(11);
         Buffer b = Silence(0.26);
         AddTone(b, 0, 0.35, 0.03, 0.12, 1500, 500, 0.2);
         AddNoise(b, rng, 0, 0.3, 0.03, 0.08, Biquad::BandPass, [](double t) { return 3000 - 6000 * t; }, 2.0);
         AddClick(b, rng, 0.19, 0.7, 2600, 0.004);
         return b;
       }},
      {"bullet_hit",
       [] {
         Noise rng(12);
         Buffer b = Silence(0.22);
         AddNoise(b, rng, 0, 1.3, 0.0003, 0.006, Biquad::HighPass, [](double) { return 1200.0; });
         AddNoise(b, rng, 0.002, 0.8, 0.001, 0.04, Biquad::LowPass, [](double) { return 900.0; });
         AddTone(b, 0.001, 0.3, 0.001, 0.03, 2600, 1700, 0.05);
         for (int g = 0; g < 8; ++g)  // chips and dust
           AddNoise(b, rng, rng.Range(0.02, 0.12), 0.12, 0.001, 0.006, Biquad::BandPass,
                    [f = rng.Range(1500, 5000)](double) { return f; }, 2.0);
         return b;
       },
       2.0},
      {"player_hurt",
       [] {
         Noise rng(13);
         Buffer b = Silence(0.42);
         AddTone(b, 0, 0.9, 0.002, 0.07, 130, 60, 0.1);  // the blow
         AddNoise(b, rng, 0, 0.6, 0.001, 0.03, Biquad::LowPass, [](double) { return 800.0; });
         // A short voiced "ugh": a buzzy tone through two vowel formants.
         Buffer voice = Silence(0.42);
         AddTone(voice, 0.03, 0.8, 0.03, 0.12, 150, 105, 0.3, 1.0);
         Biquad f1(Biquad::BandPass, 650, 4), f2(Biquad::BandPass, 1100, 5);
         for (size_t i = 0; i < b.size(); ++i) b[i] += 2.2 * f1(voice[i]) + 1.4 * f2(voice[i]);
         return b;
       }},
      {"explosion", Explosion, 2.2},
      {"engine_loop", EngineLoop, 1.4, 0.7, true},
      {"skid_loop", SkidLoop, 1.3, 0.6, true},
      {"rotor_loop", RotorLoop, 1.5, 0.8, true},
      {"ui_click",
       [] {
         Noise rng(14);
         Buffer b = Silence(0.06);
         AddTone(b, 0, 0.6, 0.0005, 0.008, 1900, 1700, 0.01);
         AddClick(b, rng, 0, 0.6, 4000, 0.002);
         return b;
       }},
  };
  for (const char* surface : {"concrete", "grass", "wood", "metal", "dirt"})
    for (int v = 1; v <= 3; ++v)
      clips.push_back({std::string("footstep_") + surface + "_" + std::to_string(v),
                       [s = std::string(surface), v] { return Footstep(s, v); }, 1.6, 0.7});
  return clips;
}

void Put16(std::ofstream& out, uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); }
void Put32(std::ofstream& out, uint32_t v) { Put16(out, uint16_t(v)), Put16(out, uint16_t(v >> 16)); }

bool WriteWav(const std::filesystem::path& path, const Buffer& b) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  uint32_t bytes = uint32_t(b.size() * 2);
  out.write("RIFF", 4);
  Put32(out, 36 + bytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kRate);
  Put32(out, kRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, bytes);
  for (double v : b) Put16(out, uint16_t(int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767))));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = argc > 1 ? argv[1] : "assets/sounds";
  std::filesystem::create_directories(dir);
  int written = 0;
  for (auto& clip : Clips()) {
    Buffer b = clip.make();
    Finish(b, clip.drive, clip.peak, clip.loop);
    auto path = dir / (clip.name + ".wav");
    if (!WriteWav(path, b)) {
      std::fprintf(stderr, "make_sounds: cannot write %s\n", path.string().c_str());
      return 1;
    }
    std::printf("%-24s %.2f s\n", clip.name.c_str(), double(b.size()) / kRate);
    ++written;
  }
  std::printf("%d clips in %s\n", written, dir.string().c_str());
  return 0;
}
