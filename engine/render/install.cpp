#include "engine/render/install.h"

#include <memory>

#include "engine/app/app.h"
#include "engine/render/renderer.h"

namespace rf {

Renderer& InstallRenderer(App& app) {
  auto renderer = std::make_shared<Renderer>();
  app.render = [renderer](World& world, int width, int height) { renderer->Render(world, width, height); };
  app.shutdown.push_back([renderer, &app] {
    renderer->Release();
    // The hook holds the last reference once the app drops its render function.
    app.render = nullptr;
  });
  return *renderer;
}

}  // namespace rf
