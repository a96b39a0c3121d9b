// The sandbox as a player first sees it, drawn by Mesa's software rasteriser with one thread on
// one core (llvmpipe, LP_NUM_THREADS=0) at 1280 x 720: the whole frame (game, render, swap) and
// each render pass's share, beside the figures this machine kind gave before the sky was baked
// into a cube map and shadows had a quality setting.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/app/app.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/boot.h"

namespace {

// Measured with this benchmark on 2026-12-24 (Debian 12, Mesa 22 llvmpipe, one core, three
// runs) before the sky was baked: the clouds' noise for every sky pixel and the 2048-texel soft
// shadow map, the look the High level keeps. Frame median in ms, and the sky's and the shadow
// pass's shares of the frame.
constexpr double kTodayFrameMs = 38.4;
constexpr double kTodayCpuMs = 38.4;
constexpr double kTodaySkyShare = 0.34;
constexpr double kTodayShadowShare = 0.105;

constexpr int kWarmUp = 60;    // scene load, first uploads, the sky's bake, the player settling
constexpr int kMeasured = 120;  // frames timed whole, then as many again timed pass by pass
constexpr int kSkyPairs = 150;  // then pairs of frames with and without the sky

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of this thread, where the software rasteriser does all its work: other
// programs on a busy machine do not move it.
double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void PinToOneCore() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpu = sched_getcpu();
  CPU_SET(cpu < 0 ? 0 : cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void BM_SandboxFrameSoftware(benchmark::State& state) {
  // The driver reads these when the first GL context is made, which is inside the run below.
  setenv("LP_NUM_THREADS", "0", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  PinToOneCore();
  std::filesystem::current_path(RIMFIRE_SOURCE_DIR);
  auto prefs = std::filesystem::temp_directory_path() / ("rimfire_bench_" + std::to_string(::getpid()));

  rf::AppOptions o;
  o.offscreen = true;
  o.scene = "sandbox";
  o.dt = 1.0f / 60;
  o.frames = kWarmUp + 2 * kMeasured + kSkyPairs * 2;
  o.prefs = prefs.string();
  o.width = 1280;
  o.height = 720;

  const auto quality = rf::ShadowQuality(state.range(0));
  state.SetLabel(std::string("shadows ") + rf::ShadowQualityName(quality));
  std::vector<double> frameMs, cpuMs, timedFrameMs, skyCostMs, pairMs;
  rf::PassTimes passes;
  for (auto _ : state) {
    rf::App app(o);
    rimfire::Boot(app);
    double last = 0, lastCpu = 0, withSky = 0;
    app.frameBoundary.push_back([&](rf::App& a) {
      // Frames follow each other as fast as they go.
      a.world().time().targetFrameRate = 0;
      rf::Renderer* r = rf::Renderer::Current();
      // A software rasteriser may hold a frame's pixels back until something waits for them;
      // a display would, so the frame ends when they are drawn.
      if (r) r->Finish();
      double now = Now(), cpu = ThreadCpu();
      long f = a.frame();
      if (f > kWarmUp && f <= kWarmUp + kMeasured) {
        frameMs.push_back((now - last) * 1000);
        cpuMs.push_back((cpu - lastCpu) * 1000);
      }
      // Last, frames in pairs, the first of each with the sky and the second without: what the
      // sky adds to a whole frame, side by side with a frame a moment later (a busy machine
      // moves both alike), and without the pass timing's waits between passes.
      const long pairFrame = f - (kWarmUp + 2 * kMeasured);
      if (pairFrame > 0) {
        const double ms = (cpu - lastCpu) * 1000;
        if (pairFrame % 2 == 1) {
          withSky = ms;
        } else {
          skyCostMs.push_back(withSky - ms);
          pairMs.push_back(withSky);
        }
      }
      if (pairFrame >= 0)
        if (rf::Camera* cam = rf::Camera::Main(a.world()))
          cam->clearFlags = pairFrame % 2 == 0 ? rf::CameraClear::Sky : rf::CameraClear::SolidColor;
      if (f > kWarmUp + kMeasured && f <= kWarmUp + 2 * kMeasured && r) {
        timedFrameMs.push_back((cpu - lastCpu) * 1000);
        const rf::PassTimes& p = r->stats().ms;
        passes.shadow += p.shadow, passes.opaque += p.opaque, passes.sky += p.sky;
        passes.transparent += p.transparent, passes.overlays += p.overlays;
      }
      if (r) {
        r->SetShadowQuality(quality);
        r->SetPassTiming(f >= kWarmUp + kMeasured && f < kWarmUp + 2 * kMeasured, /*threadCpuTime=*/true);
      }
      last = now;
      lastCpu = cpu;
    });
    if (app.Run() != 0 || frameMs.size() < kMeasured || timedFrameMs.empty()) {
      state.SkipWithError("the sandbox did not run offscreen");
      break;
    }
    state.SetIterationTime(Percentile(frameMs, 0.5) / 1000);
  }
  std::filesystem::remove_all(prefs);
  if (frameMs.empty() || timedFrameMs.empty()) return;
  double median = Percentile(frameMs, 0.5);
  double timedTotal = 0;
  for (double t : timedFrameMs) timedTotal += t;
  auto share = [&](double ms) { return ms / timedTotal; };
  double cpuMedian = Percentile(cpuMs, 0.5);
  state.counters["frame_ms"] = median;
  state.counters["p95_ms"] = Percentile(frameMs, 0.95);
  state.counters["cpu_ms"] = cpuMedian;
  state.counters["sky_pass_share"] = share(passes.sky);
  // The sky's cost in whole frames, from the pairs: the median difference over the median frame.
  const double frameWithSky = Percentile(pairMs, 0.5);
  state.counters["sky_share"] = frameWithSky > 0 ? std::max(0.0, Percentile(skyCostMs, 0.5)) / frameWithSky : 0;
  state.counters["shadow_share"] = share(passes.shadow);
  state.counters["opaque_share"] = share(passes.opaque);
  state.counters["ui_share"] = share(passes.overlays);
  state.counters["today_frame_ms"] = kTodayFrameMs;
  state.counters["today_cpu_ms"] = kTodayCpuMs;
  state.counters["today_sky_share"] = kTodaySkyShare;
  state.counters["today_shadow_share"] = kTodayShadowShare;
  state.counters["vs_today"] = kTodayCpuMs > 0 ? cpuMedian / kTodayCpuMs : 0;
}
// The desktop default first (today's figures were taken with its look), then the cheaper levels.
BENCHMARK(BM_SandboxFrameSoftware)
    ->Arg(int(rf::ShadowQuality::High))
    ->Arg(int(rf::ShadowQuality::Medium))
    ->Arg(int(rf::ShadowQuality::Low))
    ->Arg(int(rf::ShadowQuality::Off))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace
