/*
 * Fires bullets and an enemy gun in a live world stepped by hand, then checks what is left behind:
 * decals, pushed bodies, expired bullets and the number of shots. The suite writes its object
 * templates to a temporary folder once. Before each test they are loaded into a decal table, and
 * the Fire helper hands that table to every bullet it makes. Decals are looked for as children of
 * the object that was hit, so finding one also proves where it was attached.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/asset_ref.h"
#include "game/boot.h"
#include "game/core/tween_manager.h"
#include "game/enemies/soldiers/enemy_weapon.h"
#include "game/projectiles/bullet.h"

namespace rimfire {
namespace {
namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60;

class BulletTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterTypes();
    // The process id keeps test processes running at the same time out of each other's folder,
    // which TearDownTestSuite deletes whole.
    dir = fs::temp_directory_path() / ("rimfire_bullets_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Each temporary stream closes at the end of its statement, so the file is complete before
    // LoadTemplate reads it.
    std::ofstream(dir / "mark.json") << R"({"name": "Mark"})";
    std::ofstream(dir / "puff.json")
        << R"({"name": "Puff", "components": [{"type": "ParticleSystem", "duration": 2}]})";
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }

  void SetUp() override {
    TweenManager::Setup(world);
    rf::Physics::Install(world);
    std::string err;
    rf::TemplateRef mark = rf::LoadTemplate((dir / "mark.json").string(), err);
    rf::TemplateRef puff = rf::LoadTemplate((dir / "puff.json").string(), err);
    ASSERT_TRUE(mark && puff) << err;
    auto table = std::make_shared<BulletDecals>();
    table->destroyTime = 7.5f;
    // The entries overlap on purpose: a material containing "ConcreteWet" gets both mark and puff,
    // plain "Concrete" only the mark.
    table->decalProperties = {{"concrete", "Concrete", {mark}}, {"wet concrete", "ConcreteWet", {puff}}};
    decals = rf::AssetRef<BulletDecals>("decals.json", table);
  }

  // The box is centred on the given point and 0.5 m thick: a wall at z = 1 spans 0.75 to 1.25.
  rf::GameObject* Wall(const std::string& material, rf::Vec3 at) {
    auto* w = world.CreateObject("Wall");
    w->transform().SetPosition(at);
    auto* box = w->AddComponent<rf::BoxCollider>();
    box->size = {4, 4, 0.5f};
    box->material.name = material;
    return w;
  }

  // Fills in the fields before FinishConstruction, so the bullet goes live with its speed, layers
  // and decals set. Unrotated, it flies along +z, 100 / 60 = 1.67 m a frame. A test that checks
  // for the bullet after stepping must hold it in a Handle, as the raw pointer dangles once the
  // bullet is gone.
  template <class B>
  B* Fire(rf::Vec3 from, rf::LayerMask layers, float lifeTime = 2) {
    auto* o = world.CreateObjectUnderConstruction("Bullet");
    o->transform().SetPosition(from);
    auto* b = o->AddComponent<B>();
    b->speed = 100;
    b->lifeTime = lifeTime;
    b->hitLayers = layers;
    b->decals = decals;
    world.FinishConstruction(o);
    return b;
  }

  size_t Count(const std::string& name) const {
    size_t n = 0;
    for (auto* r : world.roots()) n += r->Find(name) != nullptr;
    return n;
  }

  static inline fs::path dir;
  rf::World world;
  rf::AssetRef<BulletDecals> decals;
};

TEST_F(BulletTest, FirstSegmentHitLeavesTheDecalsOfEveryMatchingEntry) {
  rf::GameObject* wall = Wall("ConcreteWet (Instance)", {0, 0, 1});
  rf::Handle<PlayerBullet> bullet(Fire<PlayerBullet>({0, 0, 0}, rf::layers::kAll));
  world.Step(kDt);
  EXPECT_FALSE(bullet);  // hit in its first frame and gone at the end of it
  // "Concrete" is part of "ConcreteWet": both entries apply, each decal on the wall.
  ASSERT_NE(wall->Find("Mark"), nullptr);
  ASSERT_NE(wall->Find("Puff"), nullptr);
  rf::Vec3 up = wall->Find("Mark")->transform().up();
  EXPECT_NEAR(up.z, -1, 1e-4);  // decals face back along the surface normal
  // The puff goes with its particle effect (2 s), the plain mark after the table's 7.5 s.
  for (int i = 0; i < 150; ++i) world.Step(kDt);
  // 150 steps are 2.5 s, past the puff's 2 s but well short of 7.5 s.
  EXPECT_EQ(wall->Find("Puff"), nullptr);
  EXPECT_NE(wall->Find("Mark"), nullptr);
  // Another 5.5 s makes 8 s in all, just past the mark's time.
  for (int i = 0; i < 330; ++i) world.Step(kDt);
  EXPECT_EQ(wall->Find("Mark"), nullptr);
}

// Matching runs one way: the entry's text must be within the material's name, and "Concrete" does
// not contain "ConcreteWet".
TEST_F(BulletTest, OnlyTheMatchingSurfaceGetsDecals) {
  rf::GameObject* wall = Wall("Concrete", {0, 0, 1});
  Fire<PlayerBullet>({0, 0, 0}, rf::layers::kAll);
  world.Step(kDt);
  EXPECT_NE(wall->Find("Mark"), nullptr);
  EXPECT_EQ(wall->Find("Puff"), nullptr);
}

TEST_F(BulletTest, WithoutHitLayersABulletFliesUntilItsLifetime) {
  Wall("Concrete", {0, 0, 1});
  rf::Handle<PlayerBullet> bullet(Fire<PlayerBullet>({0, 0, 0}, 0, 0.5f));
  world.Step(kDt);
  ASSERT_TRUE(bullet);
  EXPECT_NEAR(bullet->transform().position().z, 100 * kDt, 1e-3);  // straight through the wall
  // With the step above this makes 29 frames, 0.483 s of the 0.5 s lifetime. The two steps that
  // follow reach 0.517 s, leaving a frame of slack for rounding.
  for (int i = 0; i < 28; ++i) world.Step(kDt);
  EXPECT_TRUE(bullet);
  world.Step(kDt);
  world.Step(kDt);
  EXPECT_FALSE(bullet);
}

TEST_F(BulletTest, PlayerBulletPushesTheBodyItHitsAndDecalsRideAlong) {
  auto* crate = world.CreateObject("Crate");
  crate->transform().SetPosition({0, 0, 3});
  crate->AddComponent<rf::BoxCollider>()->material.name = "Concrete";
  auto* body = crate->AddComponent<rf::Rigidbody>();
  // Nothing supports the crate, so gravity would pull it out of the line of fire.
  body->useGravity = false;
  world.Step(0.02f);  // the crate is in the physics world before the shot
  Fire<PlayerBullet>({0, 0, 0}, rf::layers::kAll);
  for (int i = 0; i < 5; ++i) world.Step(kDt);  // hits on the second frame, pushed on the next step
  EXPECT_GT(body->velocity().z, 1.0f);
  rf::GameObject* mark = crate->Find("Mark");
  ASSERT_NE(mark, nullptr);
  // The offset is in world axes, so it stays constant only if the crate does not turn; the shot is
  // aimed through its centre.
  rf::Vec3 offset = mark->transform().position() - crate->transform().position();
  for (int i = 0; i < 30; ++i) world.Step(kDt);
  // Shows that the crate really moved; otherwise an unchanged offset would prove nothing.
  EXPECT_GT(crate->transform().position().z, 3.05f);
  rf::Vec3 after = mark->transform().position() - crate->transform().position();
  EXPECT_NEAR(rf::math::Length(after - offset), 0, 1e-3);
}

TEST_F(BulletTest, EnemyWeaponFiresOncePerCoolDown) {
  std::ofstream(dir / "enemy_bullet.json")
      << R"({"name": "EnemyShot", "components": [{"type": "EnemyBullet", "lifeTime": 1, "damage": 10}]})";
  std::string err;
  auto* gun = world.CreateObject("Gun")->AddComponent<EnemyWeapon>();
  gun->BulletTemplate = rf::LoadTemplate((dir / "enemy_bullet.json").string(), err);
  ASSERT_TRUE(gun->BulletTemplate) << err;
  auto* muzzle = world.CreateObject("Muzzle", gun->gameObject());
  // The muzzle is at the height of the target point, so the expected direction is exactly +x.
  muzzle->transform().SetLocalPosition({0, 1, 0});
  gun->BulletPosition = muzzle;
  world.Step(kDt);
  EXPECT_TRUE(gun->Fire({10, 1, 0}));
  EXPECT_FALSE(gun->Fire({10, 1, 0}));  // the second call in a frame does nothing
  rf::GameObject* shot = world.FindByName("EnemyShot");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->GetComponent<EnemyBullet>()->MasterOfBullet.Get(), gun->gameObject());
  EXPECT_NEAR(shot->transform().forward().x, 1, 1e-4);  // starts toward the point it was given
  // Counts the shot already fired. The 0.14 s interval is 8.4 frames; if each shot waits for the
  // ninth, 59 frames add six, seven in all, and the bounds allow one either way.
  int shots = 1;
  for (int i = 0; i < 59; ++i) {
    world.Step(kDt);
    shots += gun->Fire({10, 1, 0});
  }
  EXPECT_LE(shots, 8);  // at most about seven a second at 0.14 s
  EXPECT_GE(shots, 6);
}

TEST_F(BulletTest, EnemyWeaponCoolDownSurvivesDeactivation) {
  std::ofstream(dir / "enemy_bullet.json") << R"({"name": "EnemyShot", "components": [{"type": "EnemyBullet"}]})";
  std::string err;
  auto* gun = world.CreateObject("Gun")->AddComponent<EnemyWeapon>();
  gun->BulletTemplate = rf::LoadTemplate((dir / "enemy_bullet.json").string(), err);
  ASSERT_TRUE(gun->BulletTemplate) << err;
  world.Step(kDt);
  ASSERT_TRUE(gun->Fire({10, 0, 0}));
  gun->gameObject()->SetActive(false);  // the soldier is switched off while the gun cools down
  for (int i = 0; i < 30; ++i) world.Step(kDt);
  // The gun was off for 0.5 s, longer than its cool-down. No step follows before the checks, so it
  // must be ready at the moment it is switched on again.
  gun->gameObject()->SetActive(true);
  EXPECT_TRUE(gun->CanShoot);
  EXPECT_TRUE(gun->Fire({10, 0, 0}));
  EXPECT_FALSE(gun->CanShoot);
}

}  // namespace
}  // namespace rimfire
