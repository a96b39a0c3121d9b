// Footsteps of the shipped characters: the surface under the feet (the four kinds of the
// sandbox and town, the painted layers of a terrain) picks the clip, two steps are never
// closer than 0.15 s, and a character standing still makes no step at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/nav/nav_system.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/terrain/terrain.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/player/footstep_sounds.h"
#include "tests/player/player_scene.h"

namespace rimfire::test {
namespace {

using rf::Vec3;

class Footsteps : public testing::Test {
 protected:
  void SetUp() override {
    PrepareShippedWorld(world);
    rf::layers::SetName(11, "Enemy");
    std::string error;
    playerTemplate = rf::LoadTemplate("assets/templates/player.json", error);
    ASSERT_TRUE(playerTemplate) << error;
  }
  void TearDown() override { world.Clear(); }

  /// A square slab `side` metres across whose top is 5 cm above the ground, drawn with
  /// `material` on its "Mesh" child.
  void Slab(Vec3 centre, const std::string& material, float side = 4) {
    rf::GameObject* o = world.CreateObject("Slab");
    o->transform().SetPosition({centre.x, -0.075f, centre.z});
    o->AddComponent<rf::BoxCollider>()->size = {side, 0.25f, side};
    if (material.empty()) return;
    rf::GameObject* mesh = world.CreateObject("Mesh", o);
    mesh->transform().SetLocalScale({side, 0.25f, side});
    auto* r = mesh->AddComponent<rf::MeshRenderer>();
    r->SetMesh(rf::Primitive(rf::PrimitiveType::Cube));
    std::string error;
    r->material = rf::Assets::Load<rf::Material>("assets/materials/" + material + ".json", error);
    ASSERT_TRUE(r->material) << error;
  }
  /// An 8 x 8 m flat terrain 5 cm up, cornered at `corner`, painted by a 2 x 2 splat map: grass
  /// in the near-left cell, 60 % dirt and 40 % grass near-right, rock far-left, nothing far-right.
  void PaintedTerrain(Vec3 corner) {
    rf::GameObject* o = world.CreateObject("Terrain");
    o->transform().SetPosition({corner.x, 0.05f, corner.z});
    auto* shape = o->AddComponent<rf::TerrainCollider>();
    shape->SetHeights(2, 2, {0, 0, 0, 0});
    shape->size = {8, 0, 8};
    auto* t = o->AddComponent<rf::Terrain>();
    auto splat = std::make_shared<rf::Texture>(2, 2);
    splat->SetPixel(0, 0, {1, 0, 0, 0});
    splat->SetPixel(1, 0, {0.4f, 0.6f, 0, 0});
    splat->SetPixel(0, 1, {0, 0, 1, 0});
    splat->SetPixel(1, 1, {0, 0, 0, 0});
    t->splatMap.Set("", splat);
    for (const char* layer : {"grass", "dirt", "rock", "field"}) {
      std::string error;
      t->layers.push_back(
          {layer, rf::Assets::Load<rf::Texture>(std::string("assets/textures/terrain/") + layer + ".png", error)});
    }
    t->Rebuild();
  }
  FootstepSounds* Walker(Vec3 at) {
    rf::GameObject* o = playerTemplate.Instantiate(world, at, rf::math::kIdentity);
    return o ? o->GetComponent<FootstepSounds>() : nullptr;
  }
  /// The clip the feet started since the last call ("" when none), taking it off the source.
  static std::string TakeStep(FootstepSounds* f) {
    rf::AudioSource* s = f->audioSource.Get();
    std::string path = s->clip ? s->clip.path() : "";
    s->clip = {};
    return path;
  }
  void Seconds(float s) {
    for (int i = 0; i < int(s / kDt + 0.5f); ++i) world.Step(kDt);
  }

  rf::World world;
  rf::TemplateRef playerTemplate;
};

TEST_F(Footsteps, TheClipFollowsTheSurfaceAndTheTerrainLayerUnderTheFeet) {
  Slab({-20, 0, 0}, "concrete");
  Slab({-14, 0, 0}, "wood");
  Slab({-8, 0, 0}, "metal");
  Slab({-2, 0, 0}, "ground");
  Slab({4, 0, 0}, "");         // a collider nobody drew
  Slab({10, 0, 0}, "rubber");  // drawn without a texture
  PaintedTerrain({14, 0, -4});
  FootstepSounds* feet = Walker({-20, 0.05f, 0});
  ASSERT_TRUE(feet && feet->audioSource.Get());
  Seconds(0.2f);
  struct Case {
    Vec3 at;
    const char* clip;  // the clip's surface, or "" for silence
  } cases[] = {
      {{-20, 0.05f, 0}, "concrete"}, {{-14, 0.05f, 0}, "wood"}, {{-8, 0.05f, 0}, "metal"},  {{-2, 0.05f, 0}, "grass"},
      {{4, 0.05f, 0}, ""},           {{10, 0.05f, 0}, ""},      {{16, 0.05f, -2}, "grass"}, {{20, 0.05f, -2}, "dirt"},
      {{16, 0.05f, 2}, "concrete"},  {{20, 0.05f, 2}, "grass"},  // an unpainted cell is layer 0
      {{30, 0.05f, 30}, ""},  // the ground is 0.05 m lower than the ray starts... and undrawn
      {{-20, 0.5f, 0}, ""},   // 0.45 m above a surface: out of the ray's reach
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
    feet->transform().SetPosition(c.at);
    TakeStep(feet);
    feet->PlayFootstepSound();
    std::string clip = TakeStep(feet);
    if (*c.clip)
      EXPECT_NE(clip.find(std::string("footstep_") + c.clip + "_"), std::string::npos) << clip;
    else
      EXPECT_EQ(clip, "");
    EXPECT_FALSE(feet->canPlaySound) << "every step closes the lock, sounded or not";
    Seconds(0.2f);
    float pitch = feet->audioSource.Get()->pitch();
    EXPECT_GE(pitch, 0.9f);
    EXPECT_LE(pitch, c.at.x > 13 ? 1.1f : 1.0f);
  }
}

TEST_F(Footsteps, TwoStepsAreNeverCloserThanTheLock) {
  Slab({0, 0, 0}, "concrete");
  FootstepSounds* feet = Walker({0, 0.05f, 0});
  Seconds(0.2f);
  TakeStep(feet);
  struct Step {
    float after;  // seconds after the previous call
    bool sounds;
  } steps[] = {{0, true}, {0.1f, false}, {0.1f, true}, {0.05f, false}, {0.2f, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.after);
    Seconds(s.after);
    feet->PlayFootstepSound();
    EXPECT_EQ(!TakeStep(feet).empty(), s.sounds);
  }
}

TEST_F(Footsteps, WalkingCharactersStepAndStandingOnesDoNot) {
  Slab({0, 0, 0}, "wood");
  Slab({0, 0, 4}, "wood");
  Slab({0, 0, 8}, "wood");
  FootstepSounds* feet = Walker({0, 0.05f, -1});
  Seconds(0.5f);
  TakeStep(feet);
  auto count = [&](float seconds, std::vector<float>* times) {
    int n = 0;
    for (int i = 0; i < int(seconds / kDt); ++i) {
      world.Step(kDt);
      if (!TakeStep(feet).empty()) {
        ++n;
        if (times) times->push_back(float(rf::Time().time));
      }
    }
    return n;
  };
  EXPECT_EQ(count(2, nullptr), 0) << "standing still";
  InputController::VerticalMovement = 1;
  std::vector<float> times;
  int walking = count(2, &times);
  InputController::VerticalMovement = 0;
  EXPECT_GE(walking, 3);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], FootstepSounds::StepLockSeconds - 1e-4f);
  count(0.6f, nullptr);  // slowing to a stop
  EXPECT_EQ(count(1.5f, nullptr), 0) << "standing again";
}

TEST_F(Footsteps, AZombieWalkingItsRouteStepsAndAnIdleOneDoesNot) {
  Slab({0, 0, 0}, "ground", 40);
  ASSERT_TRUE(rf::NavSystem::Of(world).Bake());
  std::string error;
  rf::TemplateRef zombieTemplate = rf::LoadTemplate("assets/templates/zombie.json", error);
  ASSERT_TRUE(zombieTemplate) << error;
  rf::GameObject* a = world.CreateObject("A");
  a->transform().SetPosition({-10, 0, -10});
  rf::GameObject* b = world.CreateObject("B");
  b->transform().SetPosition({-10, 0, 10});
  Walker({0, 0.05f, -19});  // the player, quiet, behind them both
  auto* walker =
      zombieTemplate.Instantiate(world, {-10, 0.05f, -12}, rf::math::kIdentity)->GetComponent<ZombieBehaviour>();
  walker->waypoints = {{rf::Handle<rf::GameObject>(b), 0}, {rf::Handle<rf::GameObject>(a), 0}};
  auto* idler =
      zombieTemplate.Instantiate(world, {10, 0.05f, -12}, rf::math::kIdentity)->GetComponent<ZombieBehaviour>();
  FootstepSounds* walking = walker->GetComponent<FootstepSounds>();
  FootstepSounds* standing = idler->GetComponent<FootstepSounds>();
  ASSERT_TRUE(walking && standing);
  int walked = 0, stood = 0;
  for (int i = 0; i < int(3 / kDt); ++i) {
    world.Step(kDt);
    std::string w = TakeStep(walking), s = TakeStep(standing);
    if (!w.empty()) {
      ++walked;
      EXPECT_NE(w.find("footstep_grass_"), std::string::npos) << w;
    }
    stood += !s.empty();
  }
  EXPECT_EQ(walker->CurrentStateName(), std::string("Patrol"));
  EXPECT_GE(walked, 4);
  EXPECT_EQ(stood, 0);
  EXPECT_NEAR(walking->audioSource.Get()->spatialBlend, 1, 1e-6f) << "heard from where the steps fall";
}

}  // namespace
}  // namespace rimfire::test
