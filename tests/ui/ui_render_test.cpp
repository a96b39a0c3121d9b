// The sample canvas drawn with real GL on SDL's offscreen driver, on a desktop GL 3.3 context
// and on a GLES 3.0 one (phones), saved as a PNG and checked pixel by pixel where its elements
// must be.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>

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

// An offscreen window with a desktop core or a GLES context.
struct GlContext {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  int width = 0, height = 0;

  bool Open(bool es, int w, int h, std::string& error) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("ui test", 0, 0, w, h, SDL_WINDOW_OPENGL);
    if (window) context = SDL_GL_CreateContext(window);
    if (!context) {
      error = SDL_GetError();
      return false;
    }
    SDL_GL_GetDrawableSize(window, &width, &height);
    return true;
  }
  ~GlContext() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool SavePng(const std::string& path) const {
    std::vector<uint8_t> px(size_t(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(path.c_str(), width, height, 4, px.data(), width * 4) != 0;
  }
};

Rgb PixelAt(Vec2 p) {
  uint8_t px[4] = {};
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

class UiRender : public ::testing::TestWithParam<bool> {};

TEST_P(UiRender, SampleCanvasDrawsEveryElement) {
  const bool es = GetParam();
  GlContext gl;
  std::string error;
  if (!gl.Open(es, 1280, 720, error)) GTEST_SKIP() << "no " << (es ? "GLES 3.0" : "GL 3.3") << " here: " << error;
  EXPECT_EQ(epoxy_is_desktop_gl(), !es);
  Input() = InputState{};
  Input().screenSize = {float(gl.width), float(gl.height)};
  World world;
  UiSample s = BuildUiSample(world);
  s.toggle->SetIsOn(true);
  world.Step(1 / 60.0f);

  UiRenderer renderer;
  // Freed while the context lives, also when a check below stops the test early.
  struct ReleaseAtEnd {
    UiRenderer& r;
    ~ReleaseAtEnd() { r.Release(); }
  } releaseAtEnd{renderer};
  glViewport(0, 0, gl.width, gl.height);
  const Rgb sky{115, 158, 217};
  glClearColor(sky.r / 255.0f, sky.g / 255.0f, sky.b / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ASSERT_TRUE(renderer.Draw(world, gl.width, gl.height));
  glFinish();
  std::string png =
      (std::filesystem::temp_directory_path() / (es ? "rimfire_ui_sample_gles.png" : "rimfire_ui_sample.png")).string();
  EXPECT_TRUE(gl.SavePng(png));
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
  Input() = InputState{};
}

INSTANTIATE_TEST_SUITE_P(Contexts, UiRender, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Gles3" : "Desktop"; });

}  // namespace
}  // namespace rf::test
