#include "game/boot.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_sample.h"
#include "engine/ui/ui_system.h"
#include "game/core/base.h"
#include "game/core/startup.h"

namespace rimfire {
namespace {
// Until the scene files arrive, the first scene is a small room built in code.
class Spinner : public rf::Component {
 public:
  static constexpr const char* kTypeName = "Spinner";
  float degreesPerSecond = 45;
  void Update() override { transform().Rotate({0, degreesPerSecond * rf::Time().deltaTime, 0}); }
};

// Base reaches UI rectangles (anchored positions) and image or text colours through these.
void InstallBaseUiAccess() {
  BaseUiAccess& a = BaseUiAccess::Get();
  a.getAnchored = [](const rf::GameObject& o) -> std::optional<Vec2> {
    if (auto* r = o.GetComponent<rf::RectTransform>()) return r->GetAnchoredPosition();
    return std::nullopt;
  };
  a.setAnchored = [](rf::GameObject& o, Vec2 p) {
    if (auto* r = o.GetComponent<rf::RectTransform>()) r->SetAnchoredPosition(p);
  };
  auto graphic = [](const rf::GameObject& o) -> rf::Graphic* {
    if (auto* i = o.GetComponent<rf::Image>()) return i;
    return o.GetComponent<rf::Text>();
  };
  a.getColor = [graphic](const rf::GameObject& o) -> std::optional<Color> {
    if (rf::Graphic* g = graphic(o)) return g->color;
    return std::nullopt;
  };
  a.setColor = [graphic](rf::GameObject& o, Color c) {
    if (rf::Graphic* g = graphic(o)) g->color = c;
  };
}

bool BuildStartScene(rf::App& app) {
  rf::World& w = app.world();
  // The UI sample: one of every UI element, clickable with the mouse or, with --touch, as a
  // touch screen.
  if (app.options().scene == "ui_sample") {
    rf::BuildUiSample(w);
    return true;
  }
  auto* cube = w.CreateObject("Cube");
  cube->AddComponent<Spinner>();
  return true;
}
}  // namespace

void Boot(rf::App& app) {
  StartServices(app);
  app.startScene = BuildStartScene;
  rf::InstallUi(app);
  InstallBaseUiAccess();
}

int CheckScenes(const rf::AppOptions&) {
  std::printf("scenes checked: 0, errors: 0\n");
  return 0;
}

}  // namespace rimfire
