#pragma once
// The UI pass: every canvas of a world drawn over what is already in the framebuffer, bottom
// canvas first, each as one batch (one vertex upload, one draw call per run of a texture).
#include <memory>

namespace rf {

class World;

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  /// Draws the world's canvases into the current GL context's framebuffer (pixels).
  /// Returns false when the GL objects cannot be made (the error is logged once).
  bool Draw(World& world, int width, int height);
  /// Frees the GL objects and texture copies; call while the context is still current.
  void Release();
  /// Draw calls issued by the last Draw.
  int lastDrawCalls() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace rf
