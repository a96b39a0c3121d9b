// The UI's per-frame CPU work on a HUD-sized canvas: 160 images and 40 texts in panels, two
// fingers down (a stick being dragged and a button held).
#include <benchmark/benchmark.h>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"

namespace {

using namespace rf;

void BuildHud(World& world) {
  GameObject* canvas = ui::CreateCanvas(world, "Hud");
  for (int p = 0; p < 8; ++p) {
    Image* panel = ui::CreateImage(canvas, "Panel", {.position = {-800.0f + p * 220, 0}, .size = {200, 900}},
                                   {0.1f, 0.1f, 0.1f, 0.5f});
    for (int i = 0; i < 19; ++i) {
      Image* img = ui::CreateImage(panel->gameObject(), "Icon", {.position = {0, -420.0f + i * 45}, .size = {180, 40}},
                                   {1, 1, 1, 1}, i % 2 ? "builtin:circle" : "");
      if (i % 4 == 0) {
        img->type = ImageType::Filled;
        img->fillMethod = FillMethod::Radial360;
        img->fillAmount = 0.6f;
      }
      if (i % 4 == 1)
        ui::CreateText(img->gameObject(), "Count", {.anchorMin = Vec2(0), .anchorMax = Vec2(1), .size = Vec2(0)},
                       "90/12", 28);
    }
  }
}

// Layout and pointer events for a frame.
void BM_HudLayoutAndPointers(benchmark::State& state) {
  Input() = InputState{};
  Input().screenSize = {1920, 1080};
  World world;
  BuildHud(world);
  Input().OnTouch(0, {300, 500}, TouchPhase::Began);
  Input().OnTouch(1, {1500, 300}, TouchPhase::Began);
  world.Step(1 / 60.0f);
  float x = 0;
  for (auto _ : state) {
    Input().BeginFrame();
    x = x > 100 ? 0 : x + 3;
    Input().OnTouch(0, {300 + x, 500}, TouchPhase::Moved);
    UiSystem::Of(world).AfterPhysics();
  }
  Input() = InputState{};
}
BENCHMARK(BM_HudLayoutAndPointers);

// The triangles of every graphic, as the UI pass builds them each frame (before upload).
void BM_HudMeshes(benchmark::State& state) {
  Input() = InputState{};
  Input().screenSize = {1920, 1080};
  World world;
  BuildHud(world);
  world.Step(1 / 60.0f);
  UiMesh mesh;
  for (auto _ : state) {
    size_t vertices = 0;
    for (Canvas* c : UiSystem::Of(world).SortedCanvases())
      for (Graphic* g : UiSystem::GraphicsOf(*c)) {
        mesh.Clear();
        g->BuildMesh(mesh);
        vertices += mesh.vertices.size();
      }
    benchmark::DoNotOptimize(vertices);
  }
}
BENCHMARK(BM_HudMeshes);

}  // namespace
