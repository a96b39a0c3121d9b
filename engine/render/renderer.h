#pragma once
// The forward renderer: every active camera of a world in depth order, each with a shadow map
// of the sun, the opaque pass (instanced), decals, the sky, then transparent things back to
// front; overlays (the UI) draw last. GL objects are made on the first Render (main thread)
// and freed by Release; a renderer that never renders touches no GL.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/shadow_quality.h"

namespace rf {

class World;

/// Milliseconds of one frame's passes, summed over cameras (measured only with pass timing on).
struct PassTimes {
  double shadow = 0;       // shadow maps
  double opaque = 0;       // opaque meshes and decals
  double sky = 0;
  double transparent = 0;  // transparent meshes, particles and lines
  double overlays = 0;     // the UI
  double total() const { return shadow + opaque + sky + transparent + overlays; }
};

/// What the last Render cost.
struct RenderStats {
  int drawCalls = 0;        // every draw of the frame, shadow passes and sky included
  int shadowDrawCalls = 0;  // of which in shadow maps
  int shadowCasters = 0;    // mesh instances drawn into shadow maps
  long triangles = 0;       // drawn, shadow passes included
  int instances = 0;        // mesh instances drawn in camera passes
  int cameras = 0;          // cameras drawn
  int skyBakes = 0;         // 1 when the sky's cube map was drawn again (its look changed)
  PassTimes ms;             // zero unless pass timing is on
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
  /// Caps the sun's shadows (map size, filtering) from the next frame on; starts at
  /// DefaultShadowQuality(). Nothing is saved: the game keeps the player's choice.
  void SetShadowQuality(ShadowQuality quality);
  ShadowQuality shadowQuality() const;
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
  /// Waits for the GPU after every pass and records each pass's milliseconds in stats().ms
  /// (benchmarks; the waits themselves slow the frame a little). `threadCpuTime` counts the
  /// calling thread's processor time instead of the clock's: with a software rasteriser on one
  /// thread that is each pass's whole work, unmoved by other programs on a busy machine.
  void SetPassTiming(bool on, bool threadCpuTime = false);
  /// Frees every GL object while the context is still current. Render makes them again.
  void Release();

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace rf
