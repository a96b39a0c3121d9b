// The tween service at the capacity the game configures: 500 tweens in 100 sequences.
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/tween/tween_system.h"

namespace {

using namespace rf;

// 100 endless yoyo sequences of five tweens each (floats, vectors and rotations), one 60 Hz
// frame per iteration.
void BM_Update500TweensIn100Sequences(benchmark::State& state) {
  TweenSystem tweens;
  tweens.SetCapacity(500, 100);
  std::vector<float> floats(300);
  std::vector<Vec3> vectors(100);
  std::vector<Quat> rotations(100, math::kIdentity);
  for (int s = 0; s < 100; ++s) {
    TweenSequence seq = tweens.CreateSequence();
    for (int k = 0; k < 3; ++k) {
      float& f = floats[size_t(s * 3 + k)];
      seq.Append(Tween::To([&f] { return f; }, [&f](float v) { f = v; }, 1.0f, 0.3f)
                     .SetEase(Ease::InOutSine));
    }
    Vec3& v = vectors[size_t(s)];
    Quat& q = rotations[size_t(s)];
    seq.Join(Tween::To([&v] { return v; }, [&v](Vec3 x) { v = x; }, Vec3{1, 2, 3}, 0.5f));
    seq.Join(Tween::To([&q] { return q; }, [&q](Quat x) { q = x; },
                       math::AngleAxis(90, math::kUp), 0.5f)
                 .SetEase(Ease::OutBack));
    seq.AppendCallback([] {}).SetLoops(-1, LoopType::Yoyo);
  }
  for (auto _ : state) {
    tweens.Update(1 / 60.0f, 1 / 60.0f);
    benchmark::DoNotOptimize(floats.data());
  }
}
BENCHMARK(BM_Update500TweensIn100Sequences);

// What the game does on every shot, crouch and button press: kill a short sequence and start
// another (100 of them per iteration).
void BM_Restart100ShortSequences(benchmark::State& state) {
  TweenSystem tweens;
  tweens.SetCapacity(500, 100);
  std::vector<float> values(100);
  for (auto _ : state) {
    tweens.KillAll();
    for (float& f : values)
      tweens.Play(Tween::To([&f] { return f; }, [&f](float v) { f = v; }, 1.0f, 0.3f))
          .SetId("crouch");
    tweens.Update(1 / 60.0f, 1 / 60.0f);
  }
}
BENCHMARK(BM_Restart100ShortSequences);

}  // namespace
