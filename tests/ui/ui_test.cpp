// Layout and geometry of the UI: canvas scaling, rectangles, screen-to-local conversion,
// filled images, text layout and the hit-testing order.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/layers.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/scene/reflect.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_types.h"
#include "tests/ui/ui_fixture.h"

namespace rf::test {
namespace {

// Slack for values reached by a few float operations. Checks that go through screen pixels, meshes
// or glyphs pass their own, mostly looser, tolerance.
constexpr float kTol = 1e-3f;

// Compares each axis on its own, so the tolerance is per component and not a distance. The checks
// are non-fatal, so a table loop carries on after a bad row, and the label tells which row it was.
void ExpectVec(Vec2 actual, Vec2 expected, float tol, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
}

using UiLayout = UiFixture;

// The scale is the width ratio and the height ratio blended by match as powers. For 2400 x 1080
// the ratios are 2400 / 1920 = 1.25 and 1080 / 1080 = 1: match 0 gives 1.25, match 1 gives 1, and
// 0.5 gives their geometric mean, sqrt(1.25), not the average 1.125. The canvas size is the screen
// divided by that scale, so 1080 / 1.25 = 864.
TEST_F(UiLayout, CanvasScalesFromTheReferenceResolution) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
    Vec2 canvasSize;
  };
  const Case cases[] = {
      {{1280, 720}, 0, 2 / 3.0f, {1920, 1080}},
      {{1280, 720}, 1, 2 / 3.0f, {1920, 1080}},
      {{2400, 1080}, 0, 1.25f, {1920, 864}},
      {{2400, 1080}, 1, 1.0f, {2400, 1080}},
      {{2400, 1080}, 0.5f, std::sqrt(1.25f), Vec2(2400, 1080) / std::sqrt(1.25f)},
  };
  for (const Case& c : cases) {
    std::string what = std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y)) + " match " +
                       std::to_string(c.match);
    SetScreen(c.screen.x, c.screen.y);
    GameObject* canvas = ui::CreateCanvas(world, "Canvas", 0, c.match);
    Canvas* cv = canvas->GetComponent<Canvas>();
    // A 200 x 100 button pinned 20 units in from the top-right corner, and a panel stretched
    // over the whole canvas with a 20-unit margin.
    GameObject* button = ui::CreateRect(canvas, "Button", {.anchorMin = Vec2(1), .anchorMax = Vec2(1),
                                                           .pivot = Vec2(1), .position = {-20, -20},
                                                           .size = {200, 100}});
    // With anchors spread over the parent, size is added to the anchored span instead of being the
    // size itself, so -40 on each axis leaves 20 units free on every side.
    GameObject* panel = ui::CreateRect(canvas, "Panel", {.anchorMin = Vec2(0), .anchorMax = Vec2(1),
                                                         .size = {-40, -40}});
    world.Step(1 / 60.0f);

    EXPECT_NEAR(cv->scaleFactor(), c.scale, kTol) << what;
    ExpectVec(cv->size(), c.canvasSize, 0.05f, what);
    float s = c.scale;
    // Corners come in screen pixels, with index 0 at the bottom left and 2 at the top right, so
    // every layout distance below is multiplied by the scale.
    auto b = button->GetComponent<RectTransform>()->GetWorldCorners();
    // 220 and 120 are the button's size plus its 20-unit inset. At 1280 x 720 that is 146.7 by 80
    // pixels, which puts the corner at about (1133.3, 640).
    ExpectVec(Vec2(b[0]), c.screen - Vec2(220, 120) * s, 0.05f, what + " button bottom-left");
    ExpectVec(Vec2(b[2]), c.screen - Vec2(20, 20) * s, 0.05f, what + " button top-right");
    auto p = panel->GetComponent<RectTransform>()->GetWorldCorners();
    ExpectVec(Vec2(p[0]), Vec2(20 * s), 0.05f, what + " panel bottom-left");
    ExpectVec(Vec2(p[2]), c.screen - Vec2(20 * s), 0.05f, what + " panel top-right");
    EXPECT_EQ(canvas->layer(), layers::kUI);
    EXPECT_EQ(button->layer(), layers::kUI);
    // The world is shared by all rows, so each one removes its canvas before the next is built.
    // The object pointers above must not be used after this.
    world.Clear();
  }
}

TEST_F(UiLayout, ScreenPointsConvertIntoRectangleLocalSpace) {
  struct Case {
    const char* name;
    Vec2 screen;
    RectSpec layout;
    float rotationZ;
    float scale;
    Vec2 point;
    // Every row holds a value, which is why the loop dereferences it unchecked. The case with no
    // result is tested after the table.
    std::optional<Vec2> local;
  };
  const float s = 2 / 3.0f;  // 1280 x 720 against 1920 x 1080
  // Local points are measured from the pivot in unscaled, unturned units. In the top-right row the
  // pivot is 20 units in from the corner and the point is 120 left and 20 down, which leaves
  // (-100, 0). In the turned row the point is 100 pixels right of the pivot, where local down now
  // points, so (0, -100). In the doubled row the offset (100, 50) halves to (50, 25). In the
  // stretched row the pivot starts at a quarter of 1920 x 1080, (480, 270), plus 10.
  const Case cases[] = {
      {"centred", {1920, 1080}, {}, 0, 1, {960, 540}, Vec2(0)},
      {"bottom-left anchor and pivot", {1920, 1080},
       {.anchorMin = Vec2(0), .anchorMax = Vec2(0), .pivot = Vec2(0), .position = {100, 50}, .size = {200, 100}}, 0,
       1, {150, 75}, Vec2(50, 25)},
      {"top-right anchor on a smaller screen", {1280, 720},
       {.anchorMin = Vec2(1), .anchorMax = Vec2(1), .pivot = Vec2(1), .position = {-20, -20}, .size = {200, 100}}, 0,
       1, Vec2(1280, 720) - Vec2(120, 20) * s, Vec2(-100, 0)},
      {"pivot at the bottom centre", {1920, 1080},
       {.anchorMin = {0.5f, 0}, .anchorMax = {0.5f, 0}, .pivot = {0.5f, 0}, .position = {0, 30}, .size = {300, 300}},
       0, 1, {960 + 40, 30 + 60}, Vec2(40, 60)},
      {"turned a quarter anticlockwise", {1920, 1080}, {}, 90, 1, {1060, 540}, Vec2(0, -100)},
      {"scaled twice", {1920, 1080}, {}, 0, 2, {1060, 590}, Vec2(50, 25)},
      {"stretched anchors with an offset", {1280, 720},
       {.anchorMin = {0.25f, 0.25f}, .anchorMax = {0.75f, 0.75f}, .pivot = Vec2(0), .position = {10, 0},
        .size = Vec2(0)},
       0, 1, Vec2(480 + 10, 270) * s, Vec2(0)},
  };
  for (const Case& c : cases) {
    SetScreen(c.screen.x, c.screen.y);
    GameObject* canvas = ui::CreateCanvas(world, "Canvas", 0, 0);
    GameObject* o = ui::CreateRect(canvas, "Rect", c.layout);
    // Rotation and scale act about the pivot, so they leave its screen position alone and change
    // only how an offset from it is read.
    o->transform().SetLocalEulerAngles({0, 0, c.rotationZ});
    o->transform().SetLocalScale(Vec3(c.scale, c.scale, 1));
    auto local = o->GetComponent<RectTransform>()->ScreenPointToLocalPoint(c.point);
    // This has to be fatal, because the next check dereferences the optional.
    ASSERT_TRUE(local.has_value()) << c.name;
    ExpectVec(*local, *c.local, 0.01f, c.name);
    world.Clear();
  }
  // Seen edge-on (turned a quarter about the vertical axis) no point maps onto the rectangle.
  GameObject* canvas = ui::CreateCanvas(world, "Canvas");
  GameObject* o = ui::CreateRect(canvas, "Edge-on", {});
  // Turned this way the rectangle's plane runs along the viewing direction, so a line through a
  // screen point is parallel to it and has no single crossing. The conversion must report that
  // with an empty result rather than a huge or undefined point.
  o->transform().SetLocalEulerAngles({0, 90, 0});
  EXPECT_FALSE(o->GetComponent<RectTransform>()->ScreenPointToLocalPoint({960, 540}).has_value());
}

TEST_F(UiLayout, AnchoredPositionAndDirectTransformMovesStayInStep) {
  GameObject* canvas = ui::CreateCanvas(world, "Canvas");
  GameObject* o = ui::CreateRect(canvas, "Marker", {.anchorMin = Vec2(0), .anchorMax = Vec2(0), .size = {40, 40}});
  auto* rt = o->GetComponent<RectTransform>();
  rt->SetAnchoredPosition({300, 200});
  // The canvas root's pivot is its centre: a bottom-left anchor sits at (-960, -540) locally.
  ExpectVec(Vec2(o->transform().localPosition()), {300 - 960, 200 - 540}, kTol, "local from anchored");
  // Radar markers write local positions; the anchored position follows.
  o->transform().SetLocalPosition({-900, -500, 7});
  // The inverse of the sum above: -900 + 960 = 60 and -500 + 540 = 40.
  ExpectVec(rt->GetAnchoredPosition(), {60, 40}, kTol, "anchored from local");
  // The anchored position covers x and y only, so a depth written straight to the transform has to
  // survive.
  EXPECT_FLOAT_EQ(o->transform().localPosition().z, 7);
  // A new screen size keeps the anchored position and moves the object with its anchor.
  SetScreen(1280, 720);
  world.Step(1 / 60.0f);
  ExpectVec(rt->GetAnchoredPosition(), {60, 40}, kTol, "anchored after resize");
  auto corners = rt->GetWorldCorners();
  // The new screen has the same shape, so the canvas is still 1920 x 1080 units at scale 2/3. The
  // 40-unit marker is centred on (60, 40), so its lower corner is at (40, 20) units, about (26.7,
  // 13.3) pixels.
  ExpectVec(Vec2(corners[0]), Vec2(40, 20) * (2 / 3.0f), 0.01f, "screen corner after resize");
}

TEST_F(UiLayout, FilledImagesCoverTheirFillAmount) {
  struct Case {
    const char* name;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    // A negative value skips the area check.
    float areaFraction;
    Vec2 boxMin, boxMax;  // bounding box of the drawn part, in a 200 x 100 rect centred on its pivot
  };
  // Radial angles are measured as if the rectangle were a square and then stretched with it. A 36
  // degree edge therefore meets the top at tan(36) of the half width, 100 * 0.727 = 72.7, and not
  // at 36.3 as a true angle over the half height of 50 would give.
  const float t36 = 100 * std::tan(glm::radians(36.0f));
  // A linear fill takes its share of one side: 0.3 from the top is 30 of 100 units, so y runs from
  // 20 to 50. A radial eighth ends exactly on a corner, a triangle of 100 * 50 / 2 = 2500, which
  // is an eighth of 20000. A tenth sweeps a tenth of the angle but covers only about 9% of the
  // area, hence its -1.
  const Case cases[] = {
      {"horizontal from the left", FillMethod::Horizontal, fill_origin::kLeft, true, 0.25f, 0.25f, {-100, -50}, {-50, 50}},
      {"horizontal from the right", FillMethod::Horizontal, fill_origin::kRight, true, 0.25f, 0.25f, {50, -50}, {100, 50}},
      {"vertical from the bottom", FillMethod::Vertical, fill_origin::kBottom, true, 0.5f, 0.5f, {-100, -50}, {100, 0}},
      {"vertical from the top", FillMethod::Vertical, fill_origin::kTop, true, 0.3f, 0.3f, {-100, 20}, {100, 50}},
      {"radial quarter clockwise from the top", FillMethod::Radial360, fill_origin::kRadialTop, true, 0.25f, 0.25f,
       {0, 0}, {100, 50}},
      {"radial quarter anticlockwise from the top", FillMethod::Radial360, fill_origin::kRadialTop, false, 0.25f,
       0.25f, {-100, 0}, {0, 50}},
      {"radial half clockwise from the bottom", FillMethod::Radial360, fill_origin::kRadialBottom, true, 0.5f, 0.5f,
       {-100, -50}, {0, 50}},
      {"radial eighth clockwise from the right", FillMethod::Radial360, fill_origin::kRadialRight, true, 0.125f,
       0.125f, {0, -50}, {100, 0}},
      {"radial three quarters from the left", FillMethod::Radial360, fill_origin::kRadialLeft, true, 0.75f, 0.75f,
       {-100, -50}, {100, 50}},
      {"radial tenth clockwise from the top", FillMethod::Radial360, fill_origin::kRadialTop, true, 0.1f, -1,
       {0, 0}, {t36, 50}},
      {"full", FillMethod::Radial360, fill_origin::kRadialTop, true, 1, 1, {-100, -50}, {100, 50}},
      {"empty", FillMethod::Horizontal, fill_origin::kLeft, true, 0, 0, {0, 0}, {0, 0}},
  };
  GameObject* canvas = ui::CreateCanvas(world, "Canvas");
  Image* img = ui::CreateImage(canvas, "Bar", {.size = {200, 100}});
  img->type = ImageType::Filled;
  for (const Case& c : cases) {
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->fillAmount = c.amount;
    UiMesh mesh;
    img->BuildMesh(mesh);
    if (c.areaFraction >= 0) {
      EXPECT_NEAR(mesh.Area() / (200 * 100), c.areaFraction, 1e-4f) << c.name;
    }
    // An empty fill has no box to measure, so the row ends here; the bounds below would keep their
    // starting values of plus and minus 1e9.
    if (c.amount == 0) {
      EXPECT_TRUE(mesh.indices.empty()) << c.name;
      continue;
    }
    Vec2 lo(1e9f), hi(-1e9f);
    for (auto& v : mesh.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      // Texture coordinates follow the position across the whole rectangle.
      ExpectVec(v.uv, (v.position + Vec2(100, 50)) / Vec2(200, 100), 1e-4f, std::string(c.name) + " uv");
    }
    ExpectVec(lo, c.boxMin, 0.01f, std::string(c.name) + " min");
    ExpectVec(hi, c.boxMax, 0.01f, std::string(c.name) + " max");
  }
  // A sprite region maps the fill into that part of its texture.
  ui::RegisterTexture("test:strip", 4, 4, std::vector<uint8_t>(64, 255));
  // The region starts at pixel 2 and is 2 wide in a 4-pixel texture, so u spans 0.5 to 1. Half a
  // fill from the left stops halfway through that span, at 0.75, and not at half of the whole
  // texture.
  img->sprite = {"test:strip", {2, 0, 2, 4}};
  img->fillMethod = FillMethod::Horizontal;
  img->fillOrigin = fill_origin::kLeft;
  img->fillAmount = 0.5f;
  UiMesh mesh;
  img->BuildMesh(mesh);
  float uMin = 1, uMax = 0;
  for (auto& v : mesh.vertices) {
    uMin = std::min(uMin, v.uv.x);
    uMax = std::max(uMax, v.uv.x);
  }
  EXPECT_FLOAT_EQ(uMin, 0.5f);
  EXPECT_FLOAT_EQ(uMax, 0.75f);
  EXPECT_EQ(mesh.texture, ui::GetTexture("test:strip"));
}

TEST_F(UiLayout, SlicedImagesKeepTheirCornersAndAspectIsKeptWhenAsked) {
  GameObject* canvas = ui::CreateCanvas(world, "Canvas");
  Image* img = ui::CreateImage(canvas, "Panel", {.size = {200, 100}}, {1, 1, 1, 1}, "builtin:rounded");
  img->type = ImageType::Sliced;
  img->sprite.border = Vec4(16);
  struct Case {
    Vec2 size;
    size_t quads;
    Vec2 cornerMax;  // top-right of the bottom-left corner piece
  };
  // The first corner piece ends 16 units in from (-100, -50), at (-84, -34). In the 20 x 20 row
  // two borders of 16 need 32 units, so each shrinks to 10; the edges and the centre vanish, and
  // the four corners meet at the pivot.
  const Case cases[] = {
      {{200, 100}, 9, {-84, -34}},
      {{20, 20}, 4, {0, 0}},  // borders wider than the rectangle shrink to fit
  };
  for (const Case& c : cases) {
    img->rectTransform()->sizeDelta = c.size;
    UiMesh mesh;
    img->BuildMesh(mesh);
    // Quads share no vertices, so each one adds four.
    EXPECT_EQ(mesh.vertices.size(), c.quads * 4);
    EXPECT_NEAR(mesh.Area(), c.size.x * c.size.y, 0.01f);
    // The corner piece shows the sprite's corner, 16 of its 64 pixels.
    ExpectVec(mesh.vertices[2].position, c.cornerMax, 1e-3f, "corner");
    // Vertex 2 is the top-right of the first quad, so this relies on the bottom-left piece being
    // written first. The texture part stays 16 / 64 = 0.25 even where the border was shrunk on
    // screen.
    ExpectVec(mesh.vertices[2].uv, Vec2(0.25f), 1e-4f, "corner uv");
  }
  // An icon half as wide as tall keeps its shape in a wide rectangle.
  ui::RegisterTexture("test:tall", 2, 4, std::vector<uint8_t>(32, 255));
  img->type = ImageType::Simple;
  img->sprite = {"test:tall"};
  img->preserveAspect = true;
  img->rectTransform()->sizeDelta = {200, 100};
  UiMesh mesh;
  img->BuildMesh(mesh);
  // The height is the limit: 100 units tall at a 2:4 shape gives a width of 50, centred in the
  // 200-unit rectangle.
  ExpectVec(mesh.vertices[0].position, {-25, -50}, 1e-3f, "aspect min");
  ExpectVec(mesh.vertices[2].position, {25, 50}, 1e-3f, "aspect max");
}

TEST_F(UiLayout, TextWrapsAndAligns) {
  Font* font = Font::Get("");
  ASSERT_NE(font, nullptr);
  FontAtlas& atlas = font->Atlas(32);
  EXPECT_GT(atlas.ascent, 20);
  // Descent is measured from the baseline and lies below it, so a line's height is ascent minus
  // descent.
  EXPECT_LT(atlas.descent, 0);
  struct Case {
    TextAnchor alignment;
    bool wrap;
    size_t lines;
    float expectLeft, expectRight;  // -1: not checked
  };
  const Vec2 area(300, 200);
  const std::string text = "Reload the rifle before the next wave";
  const Case cases[] = {
      {TextAnchor::UpperLeft, true, 3, 0, -1},
      {TextAnchor::UpperRight, true, 3, -1, 300},
      {TextAnchor::MiddleLeft, false, 1, 0, -1},
  };
  for (const Case& c : cases) {
    TextLayout l = LayoutText(atlas, text, {area, c.alignment, c.wrap, 1});
    EXPECT_EQ(l.lines.size(), c.lines) << int(c.alignment);
    float lo = 1e9f, hi = -1e9f, bottom = 1e9f, top = -1e9f;
    // Glyph boxes have their origin at the area's bottom left with y upwards, so text at the top
    // is near 200 and right-aligned text ends near 300.
    for (auto& g : l.glyphs) {
      lo = std::min(lo, g.min.x);
      hi = std::max(hi, g.max.x);
      bottom = std::min(bottom, g.min.y);
      top = std::max(top, g.max.y);
    }
    if (c.wrap) {
      EXPECT_LE(l.width, area.x) << int(c.alignment);
    } else {
      // Without wrapping the line may run past the area; it is neither cut nor shrunk.
      EXPECT_GT(l.width, area.x);
    }
    if (c.expectLeft >= 0) {
      // A few units of slack, since a letter's ink need not begin exactly where its advance does.
      // The vertical checks allow more because ink seldom fills the full line height.
      EXPECT_NEAR(lo, c.expectLeft, 3);
    }
    if (c.expectRight >= 0) {
      EXPECT_NEAR(hi, c.expectRight, 3);
    }
    if (c.alignment == TextAnchor::UpperLeft) {
      EXPECT_NEAR(top, area.y, 8);
    }
    if (c.alignment == TextAnchor::MiddleLeft) {
      EXPECT_NEAR((top + bottom) * 0.5f, area.y * 0.5f, 8);
    }
  }
  // Explicit line breaks, and characters outside ASCII, lay out.
  TextLayout l = LayoutText(atlas, "Score\n90/12 • 50%", {area, TextAnchor::UpperLeft, true, 1});
  // Both parts are short, so the second line comes from the line break alone. The break belongs to
  // neither line, and the multi-byte bullet comes back whole.
  EXPECT_EQ(l.lines.size(), 2u);
  EXPECT_EQ(l.lines[1], "90/12 • 50%");
}

TEST_F(UiLayout, BestFitShrinksTextIntoItsBox) {
  GameObject* canvas = ui::CreateCanvas(world, "Canvas");
  Text* t = ui::CreateText(canvas, "Label", {.size = {200, 50}}, "A long notice that cannot fit", 60);
  t->bestFit = true;
  t->minSize = 8;
  t->maxSize = 60;
  // Best fit looks for a whole-number size between minSize and maxSize, so the result must be
  // below the 60 that overflows but never under the floor of 8.
  int size = t->EffectiveSize(1);
  EXPECT_LT(size, 60);
  EXPECT_GE(size, 8);
  TextLayout l = t->Layout(1);
  EXPECT_LE(l.height, 50.5f);
  // A short word is limited by the height alone: the largest size whose line fits 50 units.
  t->text = "OK";
  int shortSize = t->EffectiveSize(1);
  FontAtlas& unit = Font::Get("")->Atlas(100);
  // Line height per unit of font size, taken from a large atlas so that rounding in its metrics
  // matters little.
  float perSize = (unit.ascent - unit.descent) / 100;
  EXPECT_LE(shortSize * perSize, 50.5f);
  // One size larger must no longer fit, which shows that the search did not stop early. If a line
  // were 1.25 times its size, 40 would fill the 50 units and 41 would need 51.25. Half a unit of
  // slack on both checks absorbs rounding.
  EXPECT_GT((shortSize + 1) * perSize, 49.5f);
}

TEST_F(UiLayout, RaycastsFindTopMostTargetsFirst) {
  // Canvas "Over" is made first but sorts above canvas "Main".
  GameObject* over = ui::CreateCanvas(world, "Over", 1);
  ui::CreateImage(over, "Corner", {.anchorMin = Vec2(0), .anchorMax = Vec2(0), .pivot = Vec2(0), .size = {400, 400}});
  GameObject* main = ui::CreateCanvas(world, "Main", 0);
  Image* back = ui::CreateImage(main, "Back", {.anchorMin = Vec2(0), .anchorMax = Vec2(1), .size = Vec2(0)});
  ui::CreateImage(back->gameObject(), "Child", {.size = {600, 600}});
  ui::CreateImage(main, "Front", {.position = {200, 0}, .size = {600, 200}});
  Image* glass = ui::CreateImage(main, "Glass", {.size = {1920, 1080}});
  glass->raycastTarget = false;  // drawn on top, lets pointers through
  Image* off = ui::CreateImage(main, "Off", {.size = {1920, 1080}});
  // This image and the disabled one below are made last and cover the whole canvas, so if either
  // still took pointers it would head every list on this canvas.
  off->gameObject()->SetActive(false);
  Image* disabled = ui::CreateImage(main, "Disabled", {.size = {1920, 1080}});
  disabled->SetEnabled(false);
  Image* invisible = ui::CreateImage(main, "Invisible", {.position = {-700, 400}, .size = {100, 100}}, {1, 1, 1, 0});
  (void)invisible;
  world.Step(1 / 60.0f);

  struct Case {
    Vec2 point;
    std::vector<std::string> order;
  };
  // Front covers x 860 to 1460 and y 440 to 640, and Child covers 660 to 1260 by 240 to 840. The
  // first point is inside both and the second only inside Child. Corner reaches 400 pixels from
  // the origin, and Invisible is centred on (960 - 700, 540 + 400) = (260, 940).
  const Case cases[] = {
      {{960, 540}, {"Front", "Child", "Back"}},   // later sibling over the earlier one's child
      {{700, 540}, {"Child", "Back"}},
      {{100, 100}, {"Corner", "Back"}},           // the higher canvas first
      {{1800, 100}, {"Back"}},
      {{260, 940}, {"Invisible", "Back"}},        // alpha 0 still takes pointers
  };
  EventSystem& events = UiSystem::Of(world).events();
  auto canvases = UiSystem::Of(world).SortedCanvases();
  for (const Case& c : cases) {
    std::vector<std::string> names;
    // The result lists everything under the point, topmost first, so comparing whole lists also
    // catches extra hits further down.
    for (auto& h : events.RaycastAll(canvases, c.point)) names.push_back(h.object->name);
    EXPECT_EQ(names, c.order) << c.point.x << "," << c.point.y;
  }
}

}  // namespace
}  // namespace rf::test

namespace rf::test {
namespace {

TEST_F(UiLayout, UiComponentsTakeTheirFieldsFromSceneJson) {
  RegisterUiTypes();
  GameObject* canvas = ui::CreateCanvas(world, "Canvas");
  Image* img = ui::CreateImage(canvas, "Bar", {});
  std::vector<std::string> errors;
  ASSERT_TRUE(EditFields(*img, nlohmann::json::parse(R"({"color": [1, 0, 0, 0.5], "imageType": "Filled",
      "fillMethod": "Radial360", "fillAmount": 1.7, "sprite": {"texture": "builtin:circle", "region": [0, 0, 64, 64]}})"),
                         &errors))
      << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(img->color, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(img->type, ImageType::Filled);
  EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(img->fillAmount, 1);  // clamped by validation
  EXPECT_EQ(img->sprite.region, Vec4(0, 0, 64, 64));

  Slider* s = ui::CreateSlider(canvas, "Volume", {}, 0, 1, 0);
  // The slider was made with a range of 0 to 1, and the range and value change in one edit. The
  // value must be limited by the new maximum, so 99.6 ends at 30 and not at 1.
  ASSERT_TRUE(EditFields(*s, nlohmann::json::parse(R"({"minValue": 5, "maxValue": 30, "value": 99.6,
      "wholeNumbers": true, "onValueChanged": {"calls": [{"component": "Settings", "method": "OnTouchpadSensitivityChanged"}]}})")));
  EXPECT_FLOAT_EQ(s->GetValue(), 30);
  ASSERT_EQ(s->onValueChanged.calls.size(), 1u);
  EXPECT_EQ(s->onValueChanged.calls[0].method, "OnTouchpadSensitivityChanged");
  // The JSON gives no argument, so the call falls back to passing on the slider's value.
  EXPECT_EQ(s->onValueChanged.calls[0].argument, UiArgument::Value);

  RectTransform* rt = img->rectTransform();
  ASSERT_TRUE(EditFields(*rt, nlohmann::json::parse(R"({"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
      "sizeDelta": [300, 40], "anchoredPosition": [20, -20]})")));
  // Anchors, pivot and size change in the same edit, yet the anchored position must read back as
  // given and not be shifted by them.
  EXPECT_EQ(rt->GetAnchoredPosition(), Vec2(20, -20));
  EXPECT_EQ(WriteFields(*rt)["sizeDelta"], nlohmann::json::parse("[300.0, 40.0]"));
  // A bad value names the field and changes nothing.
  EXPECT_FALSE(EditFields(*img, nlohmann::json::parse(R"({"imageType": "Tiled", "fillAmount": 0.2})"), &errors));
  // The 1 is left from the clamped edit above. A 0.2 here would mean that the valid field was
  // applied although its neighbour was refused.
  EXPECT_FLOAT_EQ(img->fillAmount, 1);
  EXPECT_FALSE(errors.empty());
}

}  // namespace
}  // namespace rf::test
