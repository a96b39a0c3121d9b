/*
 * Fills a world with hand-placed primitives, a sun, an environment object and a camera in one
 * pass, keeping no pointer once it returns. Objects are created first, then placed, then given
 * components. Two components private to this code supply the motion: one turns input into the
 * camera's pose each frame, the other turns a cube at a steady rate. The camera runs on unscaled
 * time and the cube on scaled time.
 */
#include "game/test_scene.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sky.h"

namespace rimfire {
namespace {

// Hold the right mouse button to look around; WASD (or the arrows) to fly, Q and E down and
// up, Shift to go faster.
class FlyCamera : public rf::Component {
 public:
  static constexpr const char* kTypeName = "FlyCamera";
  float lookDegreesPerPixel = 0.15f;
  float speed = 6;  // metres per second

  void Start() override {
    rf::Vec3 e = transform().eulerAngles();
    _yaw = e.y;
    // Euler angles may come back as 0 to 360, so an upward or downward tilt of -10 can read as
    // 350. Folding it to -10 keeps the first look inside the clamp in Update, which would
    // otherwise snap 350 to 89.
    _pitch = e.x > 180 ? e.x - 360 : e.x;
  }

  void Update() override {
    rf::InputState& in = rf::Input();
    bool looking = in.GetMouseButton(int(rf::MouseButton::Right));
    // Set every frame from the button state, so releasing the button also frees the cursor.
    in.SetCursorLocked(looking);
    if (looking) {
      rf::Vec2 d = in.mouseDelta();
      _yaw += d.x * lookDegreesPerPixel;
      // At 0.15 degrees per pixel a 100 pixel drag turns the view 15 degrees. Stopping at 89 keeps
      // the view from reaching straight up or down and tipping over.
      _pitch = std::clamp(_pitch - d.y * lookDegreesPerPixel, -89.0f, 89.0f);
    }
    // Written from the stored angles even when not looking, so a rotation set elsewhere after
    // Start is overwritten, and roll stays 0.
    transform().SetEulerAngles({_pitch, _yaw, 0});
    // Unscaled time lets the camera fly while game time is slowed or stopped.
    float dt = rf::Time().unscaledDeltaTime;
    float rise = (in.GetKey(rf::Key::E) ? 1.0f : 0.0f) - (in.GetKey(rf::Key::Q) ? 1.0f : 0.0f);
    // The two axes follow the view, while E and Q follow world up, so flying forward with the view
    // tilted changes height too.
    rf::Vec3 move = transform().forward() * in.GetAxis("Vertical") + transform().right() * in.GetAxis("Horizontal") +
                    rf::math::kUp * rise;
    float fast = in.GetKey(rf::Key::LeftShift) ? 3.0f : 1.0f;
    transform().Translate(move * speed * fast * dt);
  }

 private:
  float _yaw = 0, _pitch = 0;
};

class Spinner : public rf::Component {
 public:
  static constexpr const char* kTypeName = "Spinner";
  float degreesPerSecond = 30;
  // Scaled by frame time, so the rate doesn't depend on the frame rate: 30 degrees per second is a
  // full turn in 12 seconds.
  void Update() override { transform().Rotate({0, degreesPerSecond * rf::Time().deltaTime, 0}); }
};

}  // namespace

void BuildTestScene(rf::World& w) {
  using rf::Color;
  using rf::PrimitiveType;
  using rf::Vec3;

  auto* sun = w.CreateObject("Sun");
  sun->transform().SetEulerAngles({42, -125, 0});
  sun->AddComponent<rf::Light>();
  auto* env = w.CreateObject("Environment");
  auto* settings = env->AddComponent<rf::RenderSettings>();
  settings->fog = true;
  settings->fogStart = 60;
  settings->fogEnd = 220;
  env->AddComponent<rf::Sky>();

  auto* ground = rf::CreatePrimitive(w, PrimitiveType::Plane, "Ground", {0.46f, 0.52f, 0.38f, 1});
  ground->transform().SetLocalScale({40, 1, 40});

  struct Block {
    Vec3 position, scale;
    Color color;
  };
  // Each y is half the block's height (4 high sits at 2, 0.5 high at 0.25), which rests a centred
  // unit cube on the ground at y = 0. Keep the two in step when changing a size.
  const Block blocks[] = {
      {{0, 0.5f, 4}, {1, 1, 1}, {0.85f, 0.2f, 0.18f, 1}},
      {{-3, 1, 7}, {2, 2, 2}, {0.25f, 0.45f, 0.85f, 1}},
      {{3.5f, 0.75f, 8}, {1.5f, 1.5f, 3}, {0.9f, 0.75f, 0.2f, 1}},
      {{-7, 2, 14}, {3, 4, 3}, {0.6f, 0.6f, 0.62f, 1}},
      {{6, 0.25f, 3}, {4, 0.5f, 0.5f}, {0.5f, 0.32f, 0.2f, 1}},
  };
  int i = 0;
  for (const Block& b : blocks) {
    auto* o = rf::CreatePrimitive(w, PrimitiveType::Cube, "Block " + std::to_string(++i), b.color);
    o->transform().SetPosition(b.position);
    o->transform().SetLocalScale(b.scale);
  }
  auto* spinner = rf::CreatePrimitive(w, PrimitiveType::Cube, "Spinner", {0.3f, 0.75f, 0.4f, 1});
  spinner->transform().SetPosition({1.8f, 1.6f, 5.5f});
  spinner->transform().SetEulerAngles({20, 30, 10});
  spinner->AddComponent<Spinner>();
  auto* ball = rf::CreatePrimitive(w, PrimitiveType::Sphere, "Ball", {0.92f, 0.92f, 0.95f, 1});
  ball->transform().SetPosition({-0.8f, 1.2f, 2.5f});
  ball->transform().SetLocalScale(Vec3(1.4f));
  auto* pillar = rf::CreatePrimitive(w, PrimitiveType::Cylinder, "Pillar", {0.7f, 0.5f, 0.8f, 1});
  pillar->transform().SetPosition({5, 1, 11});
  auto* capsule = rf::CreatePrimitive(w, PrimitiveType::Capsule, "Capsule", {0.95f, 0.55f, 0.3f, 1});
  capsule->transform().SetPosition({-4.5f, 1, 3});
  auto* cone = rf::CreatePrimitive(w, PrimitiveType::Cone, "Cone", {0.2f, 0.7f, 0.75f, 1});
  cone->transform().SetPosition({2.5f, 0.5f, 1.5f});

  auto* cam = w.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().SetPosition({0, 2.2f, -4});
  // Set before FlyCamera is added, so its Start picks up pitch 12 and yaw 0 instead of resetting
  // the view.
  cam->transform().SetEulerAngles({12, 0, 0});
  cam->AddComponent<rf::Camera>();
  cam->AddComponent<FlyCamera>();
}

}  // namespace rimfire
