#pragma once
// A view into the world. Cameras draw in the order of `depth` (higher on top); the main camera
// is the active one tagged "MainCamera" (else the one with the highest depth). The picking
// maths needs no GL: pixels have their origin at the bottom left of the screen, as the mouse.
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/ray.h"

namespace rf {

class World;

enum class CameraClear {
  Sky,         // colour and depth cleared, the sky drawn behind everything
  SolidColor,  // colour (backgroundColor) and depth cleared
  DepthOnly,   // drawn over the cameras before it
  Nothing,
};

/// A rectangle in normalised screen units (0..1, origin bottom left).
struct ViewRect {
  float x = 0, y = 0, width = 1, height = 1;
};

class Camera : public Component {
 public:
  static constexpr const char* kTypeName = "Camera";

  float fieldOfView = 60;  // vertical, degrees (1..179)
  float nearClipPlane = 0.3f;  // metres
  float farClipPlane = 1000;  // metres
  float depth = 0;  // draw order: higher draws later
  CameraClear clearFlags = CameraClear::Sky;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  ViewRect rect;
  LayerMask cullingMask = layers::kAll;

  /// The main camera of `world` (null when no camera is active).
  static Camera* Main(World& world);
  /// The main camera of the current world.
  static Camera* main();
  /// Active cameras of `world` in draw order (ascending depth, then enabling order).
  static std::vector<Camera*> AllInOrder(World& world);
  /// The size in pixels of the screen cameras draw to (the window; headless, the set size).
  static Vec2 ScreenSize();

  /// Pixel rectangle on the screen: x, y, width, height.
  Vec4 pixelRect() const;
  /// Width over height of the pixel rectangle.
  float aspect() const;
  /// World to view space (view space: X right, Y up, Z forward).
  Mat4 viewMatrix() const;
  /// View to clip space (GL's -1..1 depth).
  Mat4 projectionMatrix() const;
  Mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

  /// A ray from the near plane through the screen pixel `pixel`.
  Ray ScreenPointToRay(Vec2 pixel) const;
  /// The same through a viewport point (0..1 across this camera's rectangle).
  Ray ViewportPointToRay(Vec2 viewport) const;
  /// Screen pixel (x, y) of a world point, with z its distance in metres in front of the
  /// camera (negative behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  /// Viewport point (0..1 across this camera's rectangle) with z as above.
  Vec3 WorldToViewportPoint(Vec3 world) const;
  /// The world point at screen pixel (x, y) and z metres in front of the camera.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace rf
