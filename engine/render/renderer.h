#pragma once
// The forward renderer: every active camera of a world in depth order, each with a shadow map
// of the sun, the opaque pass (instanced), decals, the sky, then transparent things back to
// front; overlays (the UI) draw last. GL objects are made on the first Render (main thread)
// and freed by Release; a renderer that never renders touches no GL.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rf {

class World;

/// What the last Render cost.
struct RenderStats {
  int drawCalls = 0;        // every draw of the frame, shadow passes and sky included
  int shadowDrawCalls = 0;  // of which in shadow maps
  long triangles = 0;       // drawn, shadow passes included
  int instances = 0;        // mesh instances drawn in camera passes
  int cameras = 0;          // cameras drawn
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// The renderer the app draws with (null headless).
  static Renderer* Current();

  /// Draws `world` into the current GL context's default framebuffer of `width` x `height`
  /// pixels (also the screen size cameras see), then runs the overlays.
  void Render(World& world, int width, int height);
  const RenderStats& stats() const;
  /// False once GL was found unusable (too old, shaders refused); Render then only clears.
  bool ok() const;

  /// Draws after the 3D pass, in order (lower first). GL state at the call: the full-window
  /// viewport, framebuffer 0, depth test, culling and scissor off, alpha blending on. Returns
  /// an id for RemoveOverlay.
  using Overlay = std::function<void(World& world, int width, int height)>;
  int AddOverlay(Overlay draw, int order = 0);
  void RemoveOverlay(int id);

  /// The framebuffer's pixels (RGBA, 8 bits each, bottom row first).
  std::vector<uint8_t> ReadPixels(int x, int y, int width, int height) const;
  /// Waits for the GPU to finish the frame (benchmarks).
  void Finish() const;
  /// Frees every GL object while the context is still current. Render makes them again.
  void Release();

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace rf
