/*
 * Draws ranged numbers from a seeded engine; an empty range returns `min` without a draw, leaving
 * the sequence where it was.
 */
#include "engine/core/random.h"

namespace rf {

float Random::Range(float min, float max) {
  if (max <= min) return min;
  return std::uniform_real_distribution<float>(min, max)(_engine);
}

int Random::Range(int min, int max) {
  if (max <= min + 1) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(_engine);
}

Random& Rng() {
  static Random rng(1);
  return rng;
}

}  // namespace rf
