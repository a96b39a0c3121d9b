// A headless frame of the sandbox level (the player standing at the start, the HUD up, the
// turret range idle): the game, physics, navigation and animation without rendering, timed
// frame by frame after the level has settled, with the heap allocations each frame makes.
// Steady-state frames should make none.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/common/alloc_count.h"
#include "engine/app/app.h"
#include "game/boot.h"

namespace {

// The same level (with its parked cars and helicopter) under the engine as it was before casts
// skipped what they start in ahead of Bullet's narrow phase, rays and falls onto boxes were met
// in closed form and frames stopped allocating: measured by this benchmark on 2026-12-24 (Debian
// 12, one core). Measure again when the level's content changes.
constexpr double kTodayFrameMs = 0.0758;
constexpr double kTodayAllocsPerFrame = 35.7;

constexpr int kWarmUp = 240;    // the level loads, the player lands, the HUD settles
constexpr int kMeasured = 2000;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_SandboxFrame(benchmark::State& state) {
  std::filesystem::current_path(RIMFIRE_SOURCE_DIR);
  auto prefs = std::filesystem::temp_directory_path() / ("rimfire_bench_" + std::to_string(::getpid()));
  rf::AppOptions o;
  o.headless = true;
  o.scene = "sandbox";
  o.dt = 1.0f / 60;
  o.frames = kWarmUp + kMeasured;
  o.prefs = prefs.string();
  std::vector<double> ms;
  std::vector<uint64_t> allocs;
  for (auto _ : state) {
    ms.clear();
    allocs.clear();
    rf::App app(o);
    rimfire::Boot(app);
    auto last = std::chrono::steady_clock::now();
    uint64_t lastAllocs = rf::bench::Allocations();
    app.frameBoundary.push_back([&](rf::App& a) {
      auto now = std::chrono::steady_clock::now();
      uint64_t count = rf::bench::Allocations();
      if (a.frame() > kWarmUp) {
        ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        allocs.push_back(count - lastAllocs);
      }
      // Taken after the bookkeeping above, which allocates as its vectors grow.
      last = std::chrono::steady_clock::now();
      lastAllocs = rf::bench::Allocations();
    });
    ms.reserve(kMeasured);
    allocs.reserve(kMeasured);
    if (app.Run() != 0 || ms.size() < kMeasured / 2) {
      state.SkipWithError("the sandbox did not run headless");
      break;
    }
    state.SetIterationTime(Median(ms) / 1000);
  }
  std::filesystem::remove_all(prefs);
  if (ms.empty()) return;
  uint64_t total = 0, worst = 0;
  size_t allocating = 0;
  for (uint64_t a : allocs) {
    total += a;
    worst = std::max(worst, a);
    allocating += a > 0;
  }
  const double median = Median(ms);
  state.counters["frame_us"] = median * 1000;
  state.counters["allocs_per_frame"] = double(total) / double(allocs.size());
  state.counters["allocs_max"] = double(worst);
  state.counters["frames_allocating"] = double(allocating);
  if (kTodayFrameMs > 0) {
    state.counters["today_us"] = kTodayFrameMs * 1000;
    state.counters["vs_today"] = median / kTodayFrameMs;
    state.counters["today_allocs_per_frame"] = kTodayAllocsPerFrame;
  }
}
BENCHMARK(BM_SandboxFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
