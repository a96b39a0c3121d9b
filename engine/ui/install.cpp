#include <epoxy/gl.h>

#include <memory>

#include "engine/app/app.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"

namespace rf {

void InstallUi(App& app) {
  RegisterUiTypes();
  UiSystem::Of(app.world());
  if (app.headless()) return;
  auto ui = std::make_shared<UiRenderer>();
  if (Renderer* renderer = Renderer::Current()) {
    // The UI is the last overlay: over the world and over every other overlay.
    renderer->AddOverlay([ui](World& world, int width, int height) { ui->Draw(world, width, height); }, 1000);
  } else {
    // No renderer: clear to the sky colour, then draw the UI.
    auto previous = app.render;
    app.render = [previous, ui](World& world, int width, int height) {
      if (previous) {
        previous(world, width, height);
      } else {
        glViewport(0, 0, width, height);
        glClearColor(0.45f, 0.62f, 0.85f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      }
      ui->Draw(world, width, height);
    };
  }
  app.shutdown.push_back([ui] { ui->Release(); });
}

}  // namespace rf
