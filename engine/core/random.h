#pragma once
// The one seeded generator behind all game randomness (`--seed N`); tests fix the seed.
#include <cstdint>
#include <random>

namespace rf {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : _engine(seed) {}
  void Seed(uint64_t seed) { _engine.seed(seed); }
  /// Uniform in [min, max].
  float Range(float min, float max);
  /// Uniform integer in [min, max) (min when the range is empty).
  int Range(int min, int max);
  /// Uniform in [0, 1].
  float Value() { return Range(0.0f, 1.0f); }
  std::mt19937_64& Engine() { return _engine; }

 private:
  std::mt19937_64 _engine;
};

/// The game's generator.
Random& Rng();

}  // namespace rf
