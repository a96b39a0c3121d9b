// The helicopter flying its route by tweens, headless at 1/60 s.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/core/events.h"
#include "game/core/tween_manager.h"
#include "game/vehicles/helicopter.h"
#include "tests/player/player_scene.h"

namespace rimfire::test {
namespace {
using rf::Vec3;

class HelicopterTest : public testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      RegisterTypes();
      return true;
    }();
    (void)registered;
    TweenManager::Setup(world);
  }
  void TearDown() override { world.Clear(); }

  /// A helicopter with a rotor and a looping engine over the given checkpoints.
  Helicopter* Build(const std::vector<std::pair<Vec3, float>>& route) {
    rf::GameObject* root = world.CreateObjectUnderConstruction("Helicopter");
    root->transform().SetPosition({100, 50, 100});
    rotor = world.CreateObjectUnderConstruction("Rotor", root);
    sound = root->AddComponent<rf::AudioSource>();
    sound->loop = true;
    sound->clip = PlayerSceneTest::Clip("rotor_loop");
    auto* h = root->AddComponent<Helicopter>();
    h->rotor = rotor;
    h->motorSound = sound;
    for (auto [at, seconds] : route) {
      rf::GameObject* p = world.CreateObject("Point");
      p->transform().SetPosition(at);
      h->points.push_back({p, seconds});
    }
    world.FinishConstruction(root);
    return h;
  }
  void Seconds(float s) {
    for (int i = 0; i < int(s / kDt + 0.5f); ++i) world.Step(kDt);
  }
  Vec3 Position(Helicopter* h) const { return h->transform().position(); }

  rf::World world;
  rf::GameObject* rotor = nullptr;
  rf::AudioSource* sound = nullptr;
};

TEST_F(HelicopterTest, FliesEachLegInItsTimeTurnsTowardTheNextPointAndGoesRoundForEver) {
  const Vec3 a{0, 30, 0}, b{40, 30, 0}, c{40, 30, 40};
  Helicopter* h = Build({{a, 4}, {b, 6}, {c, 5}});
  // Starts on the first point facing the second.
  EXPECT_LT(rf::math::Length(Position(h) - a), 1e-3f);
  EXPECT_NEAR(h->transform().eulerAngles().y, 90, 0.1f);
  struct Mark {
    float at;  // seconds since start
    Vec3 where;
    float yaw;
  };
  // A checkpoint's time is that of the leg ending there. Fly 6 s to the second, turn 2 s,
  // 5 s to the third, turn, 4 s back to the first, turn: round again after 21 s.
  const Mark marks[] = {{3.0f, (a + b) * 0.5f, 90}, {6.05f, b, 90},   {8.05f, b, 0},   {13.05f, c, 0},
                        {15.05f, c, 225},           {19.05f, a, 225}, {21.05f, a, 90}, {27.05f, b, 90}};
  float now = 0;
  for (const Mark& m : marks) {
    Seconds(m.at - now);
    now = m.at;
    SCOPED_TRACE(m.at);
    EXPECT_LT(rf::math::Length(Position(h) - m.where), 0.1f);
    EXPECT_NEAR(rf::math::DeltaAngle(h->transform().eulerAngles().y, m.yaw), 0, 1);
  }
  EXPECT_EQ(h->nextPointIndex, 5);  // the first target, then one more for each checkpoint reached
}

TEST_F(HelicopterTest, PauseStopsTheEngineSoundAndFreezesTheFlightUntilResumed) {
  Helicopter* h = Build({{{0, 30, 0}, 3}, {{30, 30, 0}, 3}});
  sound->Play();
  Seconds(1);
  world.time().timeScale = 0;
  Events::GamePaused.Call();
  EXPECT_FALSE(sound->isPlaying());
  Vec3 frozen = Position(h);
  rf::Quat rotorAt = rotor->transform().rotation();
  Seconds(2);
  EXPECT_LT(rf::math::Length(Position(h) - frozen), 1e-5f);
  EXPECT_LT(rf::math::Angle(rotor->transform().rotation(), rotorAt), 1e-3f);
  world.time().timeScale = 1;
  Events::GameResumed.Call();
  EXPECT_TRUE(sound->isPlaying());
  Seconds(2.05f);
  EXPECT_LT(rf::math::Length(Position(h) - Vec3(30, 30, 0)), 0.05f);
}

TEST_F(HelicopterTest, TheRotorSpinsAtItsSpeedAndAOnePointRouteIsReportedAndNeverFlies) {
  rf::LogCapture log;
  Helicopter* h = Build({{{0, 30, 0}, 3}});
  EXPECT_EQ(log.Messages(rf::LogLevel::Error),
            std::vector<std::string>{"Helicopter: points count must be more than 1."});
  Vec3 placed = Position(h);
  Vec3 blade = rotor->transform().forward();
  world.Step(kDt);
  // 440 degrees a second: about 7.3 degrees a frame at 60 frames a second.
  EXPECT_NEAR(rf::math::Angle(blade, rotor->transform().forward()), 440 * kDt, 0.05f);
  Seconds(3);
  EXPECT_LT(rf::math::Length(Position(h) - placed), 1e-5f);
  EXPECT_EQ(log.Messages(rf::LogLevel::Error).size(), 1u);
}

}  // namespace
}  // namespace rimfire::test
