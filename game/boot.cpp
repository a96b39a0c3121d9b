#include "game/boot.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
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

bool BuildStartScene(rf::App& app) {
  rf::World& w = app.world();
  auto* cube = w.CreateObject("Cube");
  cube->AddComponent<Spinner>();
  return true;
}
}  // namespace

void Boot(rf::App& app) {
  StartServices(app);
  app.startScene = BuildStartScene;
}

int CheckScenes(const rf::AppOptions&) {
  std::printf("scenes checked: 0, errors: 0\n");
  return 0;
}

}  // namespace rimfire
