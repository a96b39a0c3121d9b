// The sample canvas drawn with real GL on SDL's offscreen driver, saved as a PNG and checked
// pixel by pixel where its elements must be.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/window.h"
#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_sample.h"
#include "engine/ui/selectable.h"

namespace rf::test {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(Vec2 p) {
  uint8_t px[4] = {};
  glReadBuffer(GL_BACK);
  glReadPixels(int(p.x), int(p.y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return {px[0], px[1], px[2]};
}

Vec2 Lerp(Component* c, Vec2 f) {
  auto k = c->GetComponent<RectTransform>()->GetWorldCorners();
  return glm::mix(Vec2(k[0]), Vec2(k[2]), f);
}

void ExpectNear(Rgb got, Rgb want, const char* what, int tol = 12) {
  EXPECT_NEAR(got.r, want.r, tol) << what;
  EXPECT_NEAR(got.g, want.g, tol) << what;
  EXPECT_NEAR(got.b, want.b, tol) << what;
}

Rgb Over(Color c, Rgb under) {
  return {int(std::lround(c.r * c.a * 255 + under.r * (1 - c.a))), int(std::lround(c.g * c.a * 255 + under.g * (1 - c.a))),
          int(std::lround(c.b * c.a * 255 + under.b * (1 - c.a)))};
}

TEST(UiRender, SampleCanvasDrawsEveryElement) {
  const int w = 1280, h = 720;
  Window window;
  std::string error;
  if (!window.Open("ui test", w, h, true, false, error)) GTEST_SKIP() << "no GL here: " << error;
  Input() = InputState{};
  Input().screenSize = {float(window.width()), float(window.height())};
  World world;
  UiSample s = BuildUiSample(world);
  s.toggle->SetIsOn(true);
  world.Step(1 / 60.0f);

  UiRenderer renderer;
  glViewport(0, 0, window.width(), window.height());
  const Rgb sky{115, 158, 217};
  glClearColor(sky.r / 255.0f, sky.g / 255.0f, sky.b / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ASSERT_TRUE(renderer.Draw(world, window.width(), window.height()));
  glFinish();
  std::string png = (std::filesystem::temp_directory_path() / "rimfire_ui_sample.png").string();
  EXPECT_TRUE(window.Screenshot(png));
  std::printf("UI sample drawn to %s\n", png.c_str());

  Image* panel = world.FindByName("Panel")->GetComponent<Image>();
  Rgb panelRgb = Over(panel->color, sky);
  ExpectNear(PixelAt({20, 20}), sky, "sky outside the panel");
  ExpectNear(PixelAt(Lerp(panel, {0.02f, 0.5f})), panelRgb, "panel");
  ExpectNear(PixelAt(Lerp(s.image, {0.5f, 0.5f})), Over(s.image->color, panelRgb), "emblem centre");
  ExpectNear(PixelAt(Lerp(s.image, {0.03f, 0.03f})), panelRgb, "emblem corner (outside the disc)");
  // The health bar is filled to 65%.
  ExpectNear(PixelAt(Lerp(s.bar, {0.3f, 0.5f})), Over(s.bar->color, panelRgb), "filled health");
  ExpectNear(PixelAt(Lerp(s.bar, {0.9f, 0.5f})), {64, 20, 20}, "empty health");
  // The cooldown disc is swept clockwise from the top for 70%: the top-left part is still open.
  ExpectNear(PixelAt(Lerp(s.radial, {0.7f, 0.7f})), Over(s.radial->color, panelRgb), "swept cooldown");
  ExpectNear(PixelAt(Lerp(s.radial, {0.35f, 0.8f})), panelRgb, "open cooldown");
  // The button's face, away from its label.
  ExpectNear(PixelAt(Lerp(s.button, {0.05f, 0.5f})), Over(s.button->targetGraphic->color, panelRgb), "button");
  // The toggle shows its check mark.
  Image* check = static_cast<Image*>(s.toggle->graphic.Get());
  ExpectNear(PixelAt(Lerp(check, {0.5f, 0.5f})), Over(check->color, panelRgb), "check mark");
  // The title's letters are drawn: some pixels of its box are near white.
  auto k = s.title->GetComponent<RectTransform>()->GetWorldCorners();
  int lit = 0;
  std::vector<uint8_t> px(size_t(k[2].x - k[0].x) * size_t(k[2].y - k[0].y) * 4);
  glReadPixels(int(k[0].x), int(k[0].y), int(k[2].x - k[0].x), int(k[2].y - k[0].y), GL_RGBA, GL_UNSIGNED_BYTE,
               px.data());
  for (size_t i = 0; i < px.size(); i += 4) lit += px[i] > 220 && px[i + 1] > 220 && px[i + 2] > 220;
  EXPECT_GT(lit, 500);
  EXPECT_LT(lit, int(px.size() / 4 / 2));
  // One batch per canvas: one draw call per run of a texture.
  EXPECT_GE(renderer.lastDrawCalls(), 2);
  EXPECT_LE(renderer.lastDrawCalls(), 20);
  renderer.Release();
  Input() = InputState{};
}

}  // namespace
}  // namespace rf::test
