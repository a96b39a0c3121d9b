// A walking humanoid drawn on real GL (SDL's offscreen driver, Mesa's software rasteriser): its
// shapes show where the animation has put the bones, in the variant's colours.
#include <gtest/gtest.h>

#include "engine/anim/animation_system.h"
#include "engine/anim/animation_types.h"
#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/app/window.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"

namespace {
namespace hum = rf::humanoid;
constexpr int kW = 240, kH = 240;

TEST(HumanoidOnGl, ShapesFollowTheWalkInTheirColours) {
  rf::Window window;
  std::string error;
  if (!window.Open("humanoid test", kW, kH, /*offscreen=*/true, false, error)) GTEST_SKIP() << "no GL: " << error;
  rf::Renderer renderer;
  {
    rf::World world;
    rf::RegisterAnimationTypes();
    auto* cam = world.CreateObject("camera");
    cam->transform().SetPosition({3.2f, 1.0f, 0});
    cam->transform().LookAt({0, 1.0f, 0});
    auto* camera = cam->AddComponent<rf::Camera>();
    camera->clearFlags = rf::CameraClear::SolidColor;
    camera->backgroundColor = {0, 0, 0, 1};
    world.CreateObject("sun")->AddComponent<rf::Light>()->transform().SetEulerAngles({30, -90, 0});

    // One primary colour per kind of part, so each probe tells which part it hit.
    hum::Desc desc = hum::Desc::Player();
    desc.look.top = {0.1f, 0.15f, 0.9f, 1};
    desc.look.bottom = {0.85f, 0.1f, 0.1f, 1};
    desc.look.skin = {0.1f, 0.8f, 0.15f, 1};
    auto body = hum::Create(world, desc, "Soldier");
    auto* a = body.root->AddComponent<rf::Animator>();
    std::string loadError;
    a->SetController(rf::AnimatorController::Load("assets/animation/player.controller.json", loadError));
    ASSERT_TRUE(a->controller) << loadError;
    a->SetFloat("Forward", 1);
    a->SetInteger("WeaponMode", -1);
    for (int i = 0; i < 40; ++i) world.Step(1.0f / 60);  // mid-stride
    renderer.Render(world, kW, kH);

    auto colourAt = [&](rf::Vec3 p) {
      rf::Vec3 s = camera->WorldToScreenPoint(p);
      auto px = renderer.ReadPixels(int(s.x), int(s.y), 1, 1);
      return rf::Color{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
    };
    // The middle of a limb's shape is halfway between its joint and the next one.
    auto mid = [&](int bone, int next) {
      return (body.bones[size_t(bone)]->transform().position() + body.bones[size_t(next)]->transform().position()) * 0.5f;
    };
    struct Probe {
      const char* what;
      rf::Vec3 at;
      rf::Color colour;
    };
    const rf::Vec3 chest = body.bones[hum::Chest]->transform().TransformPoint({0, 0.1f, 0});
    const Probe probes[] = {
        {"chest", chest, desc.look.top},
        {"left shin", mid(hum::LeftShin, hum::LeftFoot), desc.look.bottom},
        {"right thigh", mid(hum::RightThigh, hum::RightShin), desc.look.bottom},
        {"head", body.bones[hum::Head]->transform().TransformPoint({0, 0.1f, 0}), desc.look.skin},
    };
    for (const Probe& p : probes) {
      rf::Color c = colourAt(p.at);
      SCOPED_TRACE(p.what);
      EXPECT_GT(c.r + c.g + c.b, 0.05f) << "something is drawn there";
      auto dominant = [](rf::Color k) { return k.r > k.g && k.r > k.b ? 0 : k.g > k.b ? 1 : 2; };
      EXPECT_EQ(dominant(c), dominant(p.colour)) << c.r << " " << c.g << " " << c.b;
    }
    // The feet are apart mid-stride, with the background between them.
    rf::Vec3 between = (body.bones[hum::LeftFoot]->transform().position() + body.bones[hum::RightFoot]->transform().position()) * 0.5f;
    EXPECT_GT(std::abs(body.bones[hum::LeftFoot]->transform().position().z - body.bones[hum::RightFoot]->transform().position().z), 0.3f);
    rf::Color gap = colourAt(between + rf::Vec3(0, 0.03f, 0));
    EXPECT_LT(gap.r + gap.g + gap.b, 0.05f);
  }
  renderer.Release();
}

}  // namespace
