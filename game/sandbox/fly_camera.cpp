/*
 * Flies a camera from mouse and keyboard, with yaw and pitch kept in fields that overwrite the
 * transform's rotation each frame before the camera moves along its new axes.
 */
#include "game/sandbox/fly_camera.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/scene/reflect.h"

namespace rimfire {

void FlyCamera::Start() {
  rf::Vec3 e = transform().eulerAngles();
  _yaw = e.y;
  // Pitch is brought into -180 to 180: 350 becomes -10, where the clamp in Update would otherwise
  // turn it into 89.
  _pitch = e.x > 180 ? e.x - 360 : e.x;
}

void FlyCamera::Update() {
  rf::InputState& in = rf::Input();
  bool looking = in.GetMouseButton(int(rf::MouseButton::Right));
  in.SetCursorLocked(looking);
  if (looking) {
    rf::Vec2 d = in.mouseDelta();
    _yaw += d.x * lookDegreesPerPixel;
    // Stopping one degree short of vertical keeps the view from tipping over.
    _pitch = std::clamp(_pitch - d.y * lookDegreesPerPixel, -89.0f, 89.0f);
  }
  transform().SetEulerAngles({_pitch, _yaw, 0});
  // Real time: the camera flies on while the game is paused.
  float dt = rf::Time().unscaledDeltaTime;
  float rise = (in.GetKey(rf::Key::E) ? 1.0f : 0.0f) - (in.GetKey(rf::Key::Q) ? 1.0f : 0.0f);
  rf::Vec3 move = transform().forward() * in.GetAxis("Vertical") + transform().right() * in.GetAxis("Horizontal") +
                  rf::math::kUp * rise;
  float fast = in.GetKey(rf::Key::LeftShift) ? 3.0f : 1.0f;
  transform().Translate(move * speed * fast * dt);
}

void RegisterFlyCamera() {
  rf::RegisterComponent<FlyCamera>()
      .Field("lookDegreesPerPixel", &FlyCamera::lookDegreesPerPixel)
      .Field("speed", &FlyCamera::speed);
}

}  // namespace rimfire
