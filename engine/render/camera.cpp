/*
 * Chooses which cameras draw and in what order, and converts points between world space, a
 * camera's viewport and screen pixels. The pixel rectangle is the base: it gives the aspect ratio
 * and the mapping from pixels to the 0..1 viewport. The picking methods work from the field of
 * view and the transform directly instead of inverting the projection matrix. A camera is
 * considered only between OnEnable and OnDisable, which add it to and remove it from the world's
 * registry.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/render/render_registry.h"

namespace rf {

Camera* Camera::Main(World& world) {
  Camera* best = nullptr;
  for (Camera* c : RenderRegistry::Of(world).cameras) {
    if (!c->isActiveAndEnabled()) continue;
    bool tagged = c->gameObject()->CompareTag("MainCamera");
    bool bestTagged = best && best->gameObject()->CompareTag("MainCamera");
    // The tag outranks depth: a tagged camera at depth 0 beats an untagged one at depth 10.
    // Between equals only a strictly greater depth replaces the choice, so the earlier one in the
    // registry wins a tie.
    if (!best || (tagged && !bestTagged) || (tagged == bestTagged && c->depth > best->depth)) best = c;
  }
  return best;
}

Camera* Camera::main() { return World::HasCurrent() ? Main(World::Current()) : nullptr; }

std::vector<Camera*> Camera::AllInOrder(World& world) {
  std::vector<Camera*> out;
  for (Camera* c : RenderRegistry::Of(world).cameras)
    if (c->isActiveAndEnabled()) out.push_back(c);
  // The sort must be stable, or cameras of equal depth could swap their drawing order.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

Vec2 Camera::ScreenSize() {
  Vec2 s = Input().screenSize;
  return {std::max(1.0f, s.x), std::max(1.0f, s.y)};
}

Vec4 Camera::pixelRect() const {
  Vec2 s = ScreenSize();
  float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  // The edges are clamped, not the width, so a rectangle hanging off the screen is cut: x -0.25
  // with width 0.5 spans 0 to 0.25, which is 200 pixels of 800. The one-pixel minimum below keeps
  // later divisions finite.
  float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
  return {x0 * s.x, y0 * s.y, std::max(1.0f, (x1 - x0) * s.x), std::max(1.0f, (y1 - y0) * s.y)};
}

float Camera::aspect() const {
  Vec4 r = pixelRect();
  return r.z / r.w;
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  // Scale is left out, so a scaled parent cannot stretch the view.
  Mat4 world = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(world);
}

Mat4 Camera::projectionMatrix() const {
  float fov = glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f));
  float n = std::max(1e-4f, nearClipPlane);
  float f = std::max(n * 1.001f, farClipPlane);
  // Left-handed: view space looks along +Z.
  return glm::perspectiveLH_NO(fov, aspect(), n, f);
}

Ray Camera::ViewportPointToRay(Vec2 v) const {
  float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
  // With z at 1, multiplying by a distance gives the point at that depth. At 90 degrees and aspect
  // 2, viewport (1, 0.5) gives (2, 0, 1).
  Vec3 dirView((v.x * 2 - 1) * tanHalf * aspect(), (v.y * 2 - 1) * tanHalf, 1);
  const Transform& t = transform();
  Quat rot = t.rotation();
  Vec3 origin = t.position() + rot * (dirView * nearClipPlane);
  return {origin, math::Normalize(rot * dirView)};
}

Ray Camera::ScreenPointToRay(Vec2 pixel) const {
  Vec4 r = pixelRect();
  return ViewportPointToRay({(pixel.x - r.x) / r.z, (pixel.y - r.y) / r.w});
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  Vec3 v = Vec3(viewMatrix() * Vec4(world, 1));
  float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
  // Points behind the camera project mirrored, as the perspective divide gives.
  float z = std::abs(v.z) < 1e-6f ? 1e-6f : v.z;
  float nx = v.x / (z * tanHalf * aspect()), ny = v.y / (z * tanHalf);
  // The true depth is returned, not the one adjusted for the division, so its sign still tells
  // front from back.
  return {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec3 v = WorldToViewportPoint(world);
  Vec4 r = pixelRect();
  return {r.x + v.x * r.z, r.y + v.y * r.w, v.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  Vec4 r = pixelRect();
  Vec2 v{(screen.x - r.x) / r.z, (screen.y - r.y) / r.w};
  float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
  Vec3 dirView((v.x * 2 - 1) * tanHalf * aspect(), (v.y * 2 - 1) * tanHalf, 1);
  // Here z is depth along the view axis, not length along the ray, which makes this the inverse of
  // WorldToScreenPoint.
  return transform().position() + transform().rotation() * (dirView * screen.z);
}

void Camera::OnEnable() { RenderRegistry::Add(RenderRegistry::Of(world()).cameras, this); }
void Camera::OnDisable() { RenderRegistry::Remove(RenderRegistry::Of(world()).cameras, this); }

}  // namespace rf
