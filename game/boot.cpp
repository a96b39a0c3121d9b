#include "game/boot.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/install.h"
#include "game/test_scene.h"

namespace rimfire {
namespace {
bool BuildStartScene(rf::App& app) {
  BuildTestScene(app.world());
  return true;
}
}  // namespace

void Boot(rf::App& app) {
  if (!app.headless()) rf::InstallRenderer(app);
  app.startScene = BuildStartScene;
}

int CheckScenes(const rf::AppOptions&) {
  std::printf("scenes checked: 0, errors: 0\n");
  return 0;
}

}  // namespace rimfire
