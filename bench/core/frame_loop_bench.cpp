// Frame-loop overhead: 10,000 objects, each with one trivial per-frame component.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"

namespace {
class Trivial : public rf::Component {
 public:
  int ticks = 0;
  void Update() override { ++ticks; }
};

void BM_FrameLoop10000Components(benchmark::State& state) {
  rf::World world;
  const int n = 10000;
  for (int i = 0; i < n; ++i) world.CreateObject("o")->AddComponent<Trivial>();
  // One step before timing keeps first-step work on the new components out of the figures.
  world.Step(1.0f / 60);
  for (auto _ : state) world.Step(1.0f / 60);
  // An inverted rate is time over updates: 100 steps in 10 ms make 1,000,000 updates, so 10 ns
  // each.
  state.counters["ns_per_component"] =
      benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop10000Components)->Unit(benchmark::kMicrosecond);
}  // namespace
