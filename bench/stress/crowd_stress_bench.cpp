// The crowd stress workload (game/sandbox/crowd_stress.h) headless: N agents with capsule movers,
// sight rays and hearing, 60 warm-up frames and 600 timed ones at 60 Hz (one physics step a
// frame), each frame timed whole (the agent loop, the physics step and, for soldiers, the
// navigation and animation passes). The peer engine's figures for the same workload on one core
// of this machine kind stand beside ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "bench/common/alloc_count.h"
#include "engine/anim/animation_types.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/sandbox/crowd_stress.h"

namespace {

using rimfire::CrowdStress;
using rimfire::StressVariant;

constexpr int kWarmUp = 60;
constexpr int kMeasured = 600;
constexpr int kRuns = 5;  // runs of each figure (see below)

/// The peer engine (Godot 3.2.3 with Bullet), ms per frame, median of 3 runs on one core.
double PeerMs(StressVariant v, int n) {
  if (v == StressVariant::Soldier) return 0;
  const bool full = v == StressVariant::Full;
  switch (n) {
    case 50: return full ? 0.68 : 0.41;
    case 200: return full ? 3.18 : 1.81;
    case 400: return full ? 7.42 : 4.00;
  }
  return 0;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t rank = size_t(std::ceil(p * double(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

/// One run of the workload in a fresh world: each measured frame's time, and what the run saw.
struct Run {
  std::vector<double> frames;
  CrowdStress::Counters counters;
  int fallen = 0;
  uint64_t allocations = 0;
  bool built = false;
};

Run RunOnce(StressVariant variant, int n) {
  const float dt = 1.0f / 60;
  Run r;
  rf::World world;
  rf::Physics::Install(world);
  auto* crowd = world.CreateObject("Crowd")->AddComponent<CrowdStress>();
  crowd->agents = n;
  crowd->variant = variant;
  crowd->warmUpSteps = kWarmUp;
  for (int i = 0; i < kWarmUp; ++i) world.Step(dt);
  if (crowd->agentCount() != n) return r;
  r.built = true;
  r.frames.reserve(kMeasured);
  const uint64_t before = rf::bench::Allocations();
  for (int i = 0; i < kMeasured; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    world.Step(dt);
    r.frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  r.allocations = rf::bench::Allocations() - before;
  r.counters = crowd->counters();
  r.fallen = crowd->Fallen();
  return r;
}

/// Runs of one crowd, gathered. The world is seeded and steps at a fixed rate, so frame k does
/// the same work in every run: the figure is the median over the frames of each frame's least
/// disturbed time (a busy machine only ever adds time). Beside it, as the peer was measured, the
/// median frame of the least disturbed run.
struct Figure {
  std::vector<double> least;
  double runMedian = 0;
  Run first;
  uint64_t allocations = 0;
  void Add(Run r) {
    const double median = Percentile(r.frames, 0.5);
    if (least.empty()) {
      least = r.frames;
      runMedian = median;
      allocations = r.allocations;
      first = std::move(r);
      return;
    }
    for (size_t i = 0; i < least.size(); ++i) least[i] = std::min(least[i], r.frames[i]);
    runMedian = std::min(runMedian, median);
    allocations = std::max(allocations, r.allocations);
  }
  double ms() const { return Percentile(least, 0.5); }
};

void BM_CrowdStress(benchmark::State& state, StressVariant variant) {
  std::filesystem::current_path(RIMFIRE_SOURCE_DIR);
  rf::RegisterAnimationTypes();
  const int n = int(state.range(0));
  Figure figure;
  for (auto _ : state) {
    figure = Figure{};
    for (int run = 0; run < kRuns; ++run) {
      Run r = RunOnce(variant, n);
      if (!r.built) {
        state.SkipWithError("the stress world did not build");
        return;
      }
      figure.Add(std::move(r));
    }
    state.SetIterationTime(figure.ms() / 1000);
  }
  const double peer = PeerMs(variant, n);
  const CrowdStress::Counters& counters = figure.first.counters;
  state.counters["median_ms"] = figure.ms();
  state.counters["run_median_ms"] = figure.runMedian;
  state.counters["p95_ms"] = Percentile(figure.least, 0.95);
  state.counters["sees"] = double(counters.sees);
  state.counters["hears"] = double(counters.hears);
  state.counters["wp_switches"] = double(counters.wpSwitches);
  state.counters["fallen"] = figure.first.fallen;
  state.counters["allocs_per_frame"] = double(figure.allocations) / kMeasured;
  if (peer > 0) {
    state.counters["peer_ms"] = peer;
    state.counters["vs_peer"] = figure.runMedian / peer;
  }
}

/// The 400/200 growth with both crowds run in turn, 200 then 400, so that the two figures it
/// compares share the machine's moods (figures taken minutes apart on a shared machine can
/// differ by a third). The time is the 400-agent figure; `growth` the ratio.
void BM_CrowdGrowth(benchmark::State& state, StressVariant variant) {
  std::filesystem::current_path(RIMFIRE_SOURCE_DIR);
  rf::RegisterAnimationTypes();
  Figure small, large;
  for (auto _ : state) {
    small = Figure{};
    large = Figure{};
    for (int run = 0; run < kRuns; ++run) {
      Run a = RunOnce(variant, 200);
      Run b = RunOnce(variant, 400);
      if (!a.built || !b.built) {
        state.SkipWithError("the stress world did not build");
        return;
      }
      small.Add(std::move(a));
      large.Add(std::move(b));
    }
    state.SetIterationTime(large.ms() / 1000);
  }
  state.counters["ms_200"] = small.ms();
  state.counters["ms_400"] = large.ms();
  state.counters["growth"] = large.ms() / small.ms();
  state.counters["run_median_ms_200"] = small.runMedian;
  state.counters["run_median_ms_400"] = large.runMedian;
  state.counters["run_median_growth"] = large.runMedian / small.runMedian;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(50)->Arg(200)->Arg(400)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_CrowdStress, full, StressVariant::Full)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CrowdStress, move, StressVariant::Move)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CrowdStress, soldier, StressVariant::Soldier)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CrowdGrowth, full, StressVariant::Full)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CrowdGrowth, move, StressVariant::Move)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
