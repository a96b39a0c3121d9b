#include <epoxy/gl.h>

#include <memory>

#include "engine/app/app.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"

namespace rf {

void InstallUi(App& app) {
  RegisterUiTypes();
  UiSystem::Of(app.world());
  if (app.headless()) return;
  auto renderer = std::make_shared<UiRenderer>();
  // Draw over whatever the renderer drew; with no renderer yet, clear to the sky colour first.
  auto previous = app.render;
  app.render = [previous, renderer](World& world, int width, int height) {
    if (previous) {
      previous(world, width, height);
    } else {
      glViewport(0, 0, width, height);
      glClearColor(0.45f, 0.62f, 0.85f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    renderer->Draw(world, width, height);
  };
  app.shutdown.push_back([renderer] { renderer->Release(); });
}

}  // namespace rf
