/*
 * Checks the tween sequences and delayed actions that a game component offers, by starting them on
 * a bare component and stepping a world in frames of 0.1 s. The tween manager has to be set up in
 * the world before sequences are started, which the fixture does for its tests and the UI test
 * does itself. Callbacks increment counters, so a test can tell a sequence that was cut off from
 * one that ran to its end, and a time scale of zero separates game time from real time.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "game/core/base.h"
#include "game/core/tween_manager.h"

namespace rimfire {
namespace {

struct Mover : Base {};

class BaseTest : public testing::Test {
 protected:
  void SetUp() override { TweenManager::Setup(world); }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.Step(dt);
  }
  rf::World world;
  // Created by a member initialiser, thus before SetUp installs the tween manager; adding the
  // component does not need it.
  Mover* mover = world.CreateObject("mover")->AddComponent<Mover>();
};

TEST_F(BaseTest, KillingByIdKillsEveryMatchAndSkipsTheirCallbacks) {
  int finished = 0;
  auto a = mover->Sequence({mover->Move({10, 0, 0}, 1), mover->OnFinish([&] { ++finished; })});
  a.SetId("crouch");
  auto b = mover->Sequence({mover->Delay(1), mover->OnFinish([&] { ++finished; })});
  b.SetId("crouch");
  auto c = mover->Sequence({mover->Delay(5)});
  c.SetId("aimS");
  Frames(2);
  EXPECT_TRUE(mover->ContainsSequence("crouch"));
  mover->KillSequence("crouch", false);
  EXPECT_FALSE(mover->ContainsSequence("crouch"));
  EXPECT_TRUE(mover->ContainsSequence("aimS"));
  mover->KillSequence("nothing", true);  // no such id: nothing
  // These 2 s are longer than both killed sequences, so a callback that had survived the kill
  // would have fired by now.
  Frames(20);
  EXPECT_EQ(finished, 0);
  // A kill without completion leaves the object where the move had taken it, between start and
  // target.
  EXPECT_GT(mover->GetPosition().x, 0);
  EXPECT_LT(mover->GetPosition().x, 10);
}

TEST_F(BaseTest, KillWithCompleteRunsTheRemainingCallbacks) {
  int finished = 0;
  mover->Sequence({mover->Move({4, 0, 0}, 2), mover->OnFinish([&] { ++finished; })}).SetId("f");
  Frames(1);
  mover->KillSequence("f", true);
  // The callback runs inside KillSequence, as no frame has passed since; the move also jumps to
  // its target.
  EXPECT_EQ(finished, 1);
  EXPECT_NEAR(mover->GetPosition().x, 4, 1e-5);
  EXPECT_FALSE(mover->IsAnySequenceRunning());
}

TEST_F(BaseTest, UiLayerSequencesRunInRealTime) {
  auto* ui = world.CreateObject("panel")->AddComponent<Mover>();
  // Set before the sequence is started, so that it is created for an object on the UI layer.
  ui->gameObject()->SetLayer(rf::layers::kUI);
  ui->Sequence({ui->MoveX(1, 0.5f)});
  mover->Sequence({mover->MoveX(1, 0.5f)});
  world.time().timeScale = 0;
  Frames(10);
  EXPECT_NEAR(ui->transform().position().x, 1, 1e-5);
  EXPECT_EQ(mover->transform().position().x, 0);
  EXPECT_TRUE(mover->IsAnySequenceRunning());
  EXPECT_FALSE(ui->IsAnySequenceRunning());  // finished sequences leave the list
}

TEST_F(BaseTest, DisablingKillsSequencesWithoutTheirFinalCallbacks) {
  int finished = 0;
  mover->Sequence({mover->Delay(0.2f), mover->OnFinish([&] { ++finished; })});
  mover->SetEnabled(false);
  EXPECT_FALSE(mover->IsAnySequenceRunning());
  mover->SetEnabled(true);
  Frames(10);
  EXPECT_EQ(finished, 0);
}

TEST_F(BaseTest, DelayedActionsInGameAndRealTime) {
  int game = 0, real = 0, paused = 0;
  world.Step(0.1f);
  mover->DelayAction(0, [&] { ++game; }, false);
  EXPECT_EQ(game, 0);  // never in the calling frame
  world.Step(0.1f);
  EXPECT_EQ(game, 1);
  world.time().timeScale = 0;
  mover->DelayAction(1, [&] { ++paused; }, false);
  mover->DelayAction(0.25f, [&] { ++real; }, true);
  Frames(20);
  EXPECT_EQ(paused, 0);  // game time stands still
  EXPECT_EQ(real, 1);
  world.time().timeScale = 1;
  // 1.1 s of game time for a delay of 1 s; the spare frame absorbs rounding.
  Frames(11);
  EXPECT_EQ(paused, 1);
  // Deactivating the object cancels a pending action silently.
  mover->DelayAction(0, [&] { ++game; }, false);
  mover->Deactivate();
  mover->Activate();
  Frames(3);
  EXPECT_EQ(game, 1);
}

TEST_F(BaseTest, CopiesDoNotShareTheOriginalsSequences) {
  mover->Sequence({mover->MoveX(5, 1)}).SetId("f");
  rf::GameObject* copy = world.Instantiate(*mover->gameObject());
  auto* twin = copy->GetComponent<Mover>();
  EXPECT_FALSE(twin->IsAnySequenceRunning());
  // If the copy had taken over the original's list of sequences, this call would kill f on mover
  // as well.
  twin->KillSequences(false);
  EXPECT_TRUE(mover->ContainsSequence("f"));
}

TEST_F(BaseTest, UiOperationsOnAPlainObjectAreUsageErrors) {
  EXPECT_THROW(mover->Fade(0, 1), std::logic_error);
  EXPECT_THROW(mover->SetColor({1, 0, 0, 1}), std::logic_error);
  // The exception comes while the tween is being built, before a sequence exists.
  EXPECT_FALSE(mover->IsAnySequenceRunning());
}

}  // namespace
}  // namespace rimfire

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace rimfire {
namespace {

TEST(BaseOnUi, PositionsAreAnchoredPositionsAndFadeReachesTheImage) {
  rf::World world;
  TweenManager::Setup(world);
  auto* o = world.CreateObject("label");
  o->SetLayer(rf::layers::kUI);
  auto* rect = o->AddComponent<rf::RectTransform>();
  auto* image = o->AddComponent<rf::Image>();
  auto* b = o->AddComponent<Mover>();
  rect->SetAnchoredPosition({30, 40});
  EXPECT_EQ(b->GetPosition(), Vec3(30, 40, 0));
  b->SetPositionX(275);
  // Setting x keeps the y of 40.
  EXPECT_EQ(rect->GetAnchoredPosition(), Vec2(275, 40));
  EXPECT_THROW(b->GetPositionZ(), std::logic_error);
  b->SetFade(0.25f);
  EXPECT_FLOAT_EQ(image->color.a, 0.25f);
  b->Sequence({b->Fade(1, 0.2f)});
  world.time().timeScale = 0;
  // 0.5 s of real time for a fade of 0.2 s. With the time scale at zero, it finishes because the
  // object is on the UI layer.
  for (int i = 0; i < 5; ++i) world.Step(0.1f);
  EXPECT_FLOAT_EQ(b->GetFade(), 1);
}

}  // namespace
}  // namespace rimfire
