// Frame cost of the renderer on the software GL: 2,000 lit, shadow-casting cubes at 1280 x 720.
#include <benchmark/benchmark.h>

#include "engine/app/window.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/sky.h"

namespace {

void BM_Render2000Cubes(benchmark::State& state) {
  rf::Window window;
  std::string error;
  if (!window.Open("bench", 1280, 720, true, false, error)) {
    state.SkipWithError(("no GL: " + error).c_str());
    return;
  }
  // With vsync on, a frame could wait for the display and the time would show its refresh rate.
  window.SetVsync(false);
  rf::World world;
  auto* cam = world.CreateObject("camera");
  cam->transform().SetPosition({0, 30, -55});
  cam->transform().LookAt({0, 0, 0});
  cam->AddComponent<rf::Camera>();
  auto* sun = world.CreateObject("sun");
  sun->transform().SetEulerAngles({50, -30, 0});
  sun->AddComponent<rf::Light>();
  world.CreateObject("sky")->AddComponent<rf::Sky>();
  rf::CreatePrimitive(world, rf::PrimitiveType::Plane, "ground", {0.5f, 0.55f, 0.4f, 1})
      ->transform()
      .SetLocalScale({10, 1, 10});
  for (int i = 0; i < 2000; ++i) {
    auto* o = rf::CreatePrimitive(world, rf::PrimitiveType::Cube, "cube",
                                  {float(i % 7) / 7, float(i % 5) / 5, float(i % 3) / 3, 1});
    // Two layers of 50 by 20: cube 1049 has column 49, row 0 and layer 1, so it sits at (24, 2,
    // -10).
    o->transform().SetPosition({float(i % 50) - 25, 0.5f + float(i / 1000) * 1.5f, float(i / 50 % 20) - 10});
  }
  rf::Renderer renderer;
  for (auto _ : state) {
    renderer.Render(world, 1280, 720);
    // GL may return before the pixels are drawn; waiting here charges each frame's drawing to its
    // own iteration.
    renderer.Finish();
  }
  // Read after the loop, so these describe the last frame, not a sum.
  state.counters["draw_calls"] = renderer.stats().drawCalls;
  state.counters["triangles"] = double(renderer.stats().triangles);
  // GL objects have to be freed while the window's context still exists.
  renderer.Release();
}
// Software frames are slow, so at least two seconds are run to average over more of them.
BENCHMARK(BM_Render2000Cubes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
