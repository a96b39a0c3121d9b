#include "game/boot.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui_sample.h"
#include "engine/ui/ui_system.h"

namespace rimfire {
namespace {
// Until the scene files arrive, the first scene is a small room built in code.
class Spinner : public rf::Component {
 public:
  static constexpr const char* kTypeName = "Spinner";
  float degreesPerSecond = 45;
  void Update() override { transform().Rotate({0, degreesPerSecond * rf::Time().deltaTime, 0}); }
};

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
  app.startScene = BuildStartScene;
  rf::InstallUi(app);
}

int CheckScenes(const rf::AppOptions&) {
  std::printf("scenes checked: 0, errors: 0\n");
  return 0;
}

}  // namespace rimfire
