// The shipped rig and player backed against a wall, drawn on real GL (SDL's offscreen driver,
// Mesa's software rasteriser): the picture never shows the inside of the character or a screen
// filled by its back.
#include <gtest/gtest.h>

#include "engine/app/window.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/scene/asset_ref.h"
#include "game/camera/tps_camera.h"
#include "tests/player/player_scene.h"

namespace rimfire {
namespace {
constexpr int kW = 320, kH = 180;

rf::GameObject* Block(rf::World& world, const char* name, rf::Vec3 at, rf::Vec3 size, rf::Color colour) {
  auto* o = world.CreateObject(name);
  o->transform().SetPosition(at);
  o->AddComponent<rf::BoxCollider>()->size = size;
  auto* mesh = world.CreateObject("Mesh", o);
  mesh->transform().SetLocalScale(size);
  auto* r = mesh->AddComponent<rf::MeshRenderer>();
  r->SetMesh(rf::Primitive(rf::PrimitiveType::Cube));
  r->color = colour;
  return o;
}

TEST(CameraAtAWall, BackedIntoAWallTheViewShowsTheLevelNotTheBody) {
  rf::Window window;
  std::string error;
  if (!window.Open("camera wall test", kW, kH, /*offscreen=*/true, false, error)) GTEST_SKIP() << "no GL: " << error;
  rf::Renderer renderer;
  struct Case {
    const char* name;
    float hideDistance;
    bool bodyInView;  // the centre of the picture is the player's back
  };
  // The second row switches the hiding off: the same scene then shows the back filling the view.
  for (Case c : {Case{"as shipped", 0.75f, false}, Case{"hiding off", 0, true}}) {
    SCOPED_TRACE(c.name);
    rf::World world;
    test::PrepareShippedWorld(world);
    world.CreateObject("Sun")->AddComponent<rf::Light>()->transform().SetEulerAngles({50, -30, 0});
    // Backed against a wall 0.5 m behind, facing a red wall 6 m ahead.
    Block(world, "Wall Behind", {0, 1.5f, -0.8f}, {8, 3, 0.4f}, {0.6f, 0.6f, 0.6f, 1});
    Block(world, "Red Wall Ahead", {0, 2.5f, 6}, {12, 5, 0.4f}, {0.9f, 0.05f, 0.05f, 1});
    std::string loadError;
    rf::TemplateRef rigTemplate = rf::LoadTemplate("assets/templates/camera_rig.json", loadError);
    rf::TemplateRef playerTemplate = rf::LoadTemplate("assets/templates/player.json", loadError);
    ASSERT_TRUE(rigTemplate && playerTemplate) << loadError;
    auto* rig = rigTemplate.Instantiate(world)->GetComponent<TPSCamera>();
    rf::GameObject* body = playerTemplate.Instantiate(world);
    rig->target = body;
    rig->playerCameraSettings.hideCharacterDistance = c.hideDistance;
    for (int i = 0; i < 60; ++i) world.Step(test::kDt);
    EXPECT_EQ(rig->IsCharacterHidden(), !c.bodyInView);
    renderer.Render(world, kW, kH);
    // The middle third of the picture: the red wall when the body is out of the way.
    int red = 0, samples = 0;
    for (int y = kH / 3; y < 2 * kH / 3; y += 6)
      for (int x = kW / 3; x < 2 * kW / 3; x += 6) {
        auto px = renderer.ReadPixels(x, y, 1, 1);
        red += px[0] > 150 && px[1] < 80 && px[2] < 80;
        ++samples;
      }
    if (c.bodyInView) {
      EXPECT_LT(red, samples / 2);
    } else {
      EXPECT_EQ(red, samples);
    }
  }
  renderer.Release();
}

}  // namespace
}  // namespace rimfire
