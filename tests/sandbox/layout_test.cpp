// The HUD and the home screen at the screen shapes players use (portrait and landscape phones,
// an old 4:3 monitor, an ultra-wide one): every panel's drawn content stays on screen, texts
// stay inside their own rectangles, and panels shown together do not overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/scene_desc.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/boot.h"
#include "game/core/tween_manager.h"

namespace rimfire {
namespace {

struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  bool empty() const { return x1 < x0; }
  void Add(rf::Vec2 p) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  void Add(const Box& b) {
    if (!b.empty()) Add(rf::Vec2(b.x0, b.y0)), Add(rf::Vec2(b.x1, b.y1));
  }
  bool Overlaps(const Box& b) const { return !empty() && !b.empty() && x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
  bool Inside(const Box& b, float slack = 0.5f) const {
    return empty() || (x0 >= b.x0 - slack && y0 >= b.y0 - slack && x1 <= b.x1 + slack && y1 <= b.y1 + slack);
  }
  std::string str() const {
    return "[" + std::to_string(int(x0)) + "," + std::to_string(int(y0)) + " .. " + std::to_string(int(x1)) + "," +
           std::to_string(int(y1)) + "]";
  }
};

Box RectBox(rf::RectTransform& r) {
  Box b;
  for (rf::Vec3 c : r.GetWorldCorners()) b.Add(rf::Vec2(c));
  return b;
}

// What a text draws, on screen.
Box GlyphBox(rf::Text& t, float scale) {
  Box b;
  rf::RectTransform* r = t.GetComponent<rf::RectTransform>();
  rf::TextLayout layout = t.Layout(scale);
  const rf::Mat4& m = t.gameObject()->transform().localToWorld();
  rf::Vec2 corner = r->rect().min();
  for (auto& g : layout.glyphs)
    for (rf::Vec2 p : {g.min, g.max}) b.Add(rf::Vec2(m * rf::Vec4(corner + p, 0, 1)));
  return b;
}

// The longest notice LoadErrorNotice writes: its heading and a message cut at 120 characters.
const std::string kLongestNotice =
    "The level could not be loaded:\n/home/player/levels/my_level.json: invalid JSON: parse error at line 1, "
    "column 14: syntax error while...";

class Layout : public testing::Test {
 protected:
  struct Screen {
    int w, h;
  };
  static constexpr Screen kScreens[] = {{720, 1280}, {1280, 720}, {800, 600}, {2560, 1080}};

  void SetUp() override {
    RegisterTypes();
    TweenManager::Setup(world);
  }
  void TearDown() override { rf::Input() = rf::InputState{}; }
  void At(Screen s) {
    rf::Input().screenSize = {float(s.w), float(s.h)};
    rf::UiSystem::Of(world).Layout();
  }
  float Scale(rf::GameObject* under) {
    return under->GetComponentInParent<rf::Canvas>() ? under->GetComponentInParent<rf::Canvas>()->scaleFactor() : 1;
  }
  // Everything drawn under `o` (active images with some alpha, texts' glyphs), checking on the
  // way that each text fits its own rectangle.
  Box Content(rf::GameObject* o, float scale, std::vector<std::string>& overflows) {
    Box all;
    if (!o->activeSelf()) return all;
    if (auto* t = o->GetComponent<rf::Text>(); t && !t->text.empty()) {
      Box g = GlyphBox(*t, scale);
      // A glyph's ink may stand a hair past the pen's box (side bearings): a tenth of the size.
      if (!g.Inside(RectBox(*t->GetComponent<rf::RectTransform>()), std::max(1.5f, 0.1f * float(t->fontSize) * scale)))
        overflows.push_back(o->name + " " + g.str() + " outside " + RectBox(*t->GetComponent<rf::RectTransform>()).str());
      all.Add(g);
    }
    if (auto* i = o->GetComponent<rf::Image>(); i && i->color.a > 0) all.Add(RectBox(*i->GetComponent<rf::RectTransform>()));
    for (rf::GameObject* c : o->children()) all.Add(Content(c, scale, overflows));
    return all;
  }
  // Each named part must stay on screen and inside `frame` (when given); no two may overlap.
  void Check(const Screen& s, const std::vector<rf::GameObject*>& parts, const Box* frame = nullptr) {
    Box screen{0, 0, float(s.w), float(s.h)};
    std::vector<Box> boxes;
    for (rf::GameObject* p : parts) {
      std::vector<std::string> overflows;
      boxes.push_back(Content(p, Scale(p), overflows));
      for (auto& o : overflows) ADD_FAILURE() << "text runs out of its rectangle: " << o;
      EXPECT_TRUE(boxes.back().Inside(screen)) << p->name << " " << boxes.back().str() << " off screen";
      if (frame) {
        EXPECT_TRUE(boxes.back().Inside(*frame)) << p->name << " " << boxes.back().str() << " outside " << frame->str();
      }
    }
    for (size_t a = 0; a < parts.size(); ++a)
      for (size_t b = a + 1; b < parts.size(); ++b)
        EXPECT_FALSE(boxes[a].Overlaps(boxes[b]))
            << parts[a]->name << " " << boxes[a].str() << " overlaps " << parts[b]->name << " " << boxes[b].str();
  }

  rf::World world;
};

TEST_F(Layout, HudPanelsFitEveryScreen) {
  std::string error;
  rf::TemplateRef hud = rf::LoadTemplate("assets/templates/hud/player_canvas.json", error);
  ASSERT_TRUE(hud) << error;
  rf::LogCapture quiet;  // no player here
  rf::GameObject* canvas = hud.Instantiate(world);
  // The widest texts the panels show.
  canvas->Find("Ammo/Count")->GetComponent<rf::Text>()->SetText("240/30");
  canvas->Find("Headshot/Notice")->GetComponent<rf::Text>()->color.a = 1;
  rf::GameObject* notice = canvas->Find("Load Error");
  notice->GetComponent<rf::Text>()->SetText(kLongestNotice);
  std::vector<rf::GameObject*> play, overlays;
  for (rf::GameObject* c : canvas->children()) {
    c->SetActive(true);
    if (c->name == "Hit Markers") continue;  // transient arrows round the centre
    auto* backdrop = c->GetComponent<rf::Image>();
    (backdrop && c->GetComponent<rf::RectTransform>()->anchorMax == rf::Vec2(1) ? overlays : play).push_back(c);
  }
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    At(s);
    Check(s, play);
    // The pause, finish and loading panels cover the screen on their own: their parts apart,
    // and apart from the load notice, which may show over them.
    for (rf::GameObject* o : overlays) {
      SCOPED_TRACE(o->name);
      std::vector<rf::GameObject*> parts(o->children().begin(), o->children().end());
      parts.push_back(notice);
      Check(s, parts);
    }
  }
}

TEST_F(Layout, HomeScreenFitsEveryScreen) {
  rf::SceneDesc desc = rf::ReadSceneFile("assets/scenes/home.json");
  ASSERT_TRUE(desc.ok());
  rf::BuildScene(world, desc);
  rf::GameObject* canvas = world.FindByName("Title Canvas");
  ASSERT_NE(canvas, nullptr);
  rf::GameObject* shade = canvas->Find("Shade");
  std::vector<rf::GameObject*> parts;
  for (rf::GameObject* c : canvas->children())
    if (c != shade) parts.push_back(c);
  canvas->Find("Load Error")->GetComponent<rf::Text>()->SetText(kLongestNotice);
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    At(s);
    Box panel = RectBox(*shade->GetComponent<rf::RectTransform>());
    std::vector<rf::GameObject*> onPanel, free;
    for (rf::GameObject* p : parts) (p->name == "Load Error" ? free : onPanel).push_back(p);
    Check(s, onPanel, &panel);
    Check(s, parts);
  }
}

}  // namespace
}  // namespace rimfire
