/*
 * Steps a world by hand and checks in which frame a suspended routine goes on, using frame numbers
 * that the routine appends to a list on its own component. A test starts a routine, advances the
 * world in frames of 0.1 s and compares the list, so results depend on the simulated time and not
 * on a real clock. The last test runs one frame as separate begin, run and end calls, which lets
 * it start a routine between the late updates and the end of the frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"

namespace rf {
namespace {

class Host : public Component {
 public:
  std::vector<uint64_t> marks;  // frame numbers at which the routine reached each step

  // The first mark is made inside StartRoutine and the second after the wait, so one mark means
  // still waiting and two mean resumed.
  Routine WaitThenMark(float seconds, bool real) {
    marks.push_back(Time().frameCount);
    if (real)
      co_await WaitRealSeconds(seconds);
    else
      co_await WaitSeconds(seconds);
    marks.push_back(Time().frameCount);
  }
  Routine EveryFrame() {
    for (;;) {
      marks.push_back(Time().frameCount);
      co_await WaitNextFrame();
    }
  }
  Routine UntilFlag(const bool* flag) {
    // The predicate reads through the pointer whenever it is called, so the flag must outlive the
    // wait.
    co_await WaitUntil([flag] { return *flag; });
    marks.push_back(Time().frameCount);
  }
  Routine AtEndOfFrame(std::vector<int>* order) {
    order->push_back(1);
    co_await WaitEndOfFrame();
    order->push_back(3);
  }
};

class Ticker : public Component {
 public:
  std::vector<int>* order = nullptr;
  void LateUpdate() override { order->push_back(2); }
};

class RoutineTest : public testing::Test {
 protected:
  World world;
  // Must stay declared after world, because members are initialised in declaration order.
  Host* host = world.CreateObject("host")->AddComponent<Host>();
};

TEST_F(RoutineTest, RunsSynchronouslyUntilTheFirstWait) {
  world.Step(0.1f);  // frame 1
  host->StartRoutine(host->WaitThenMark(0, false));
  ASSERT_EQ(host->marks.size(), 1u);
  EXPECT_EQ(host->marks[0], 1u);
  world.Step(0.1f);
  ASSERT_EQ(host->marks.size(), 2u);
  EXPECT_EQ(host->marks[1], 2u);  // a wait of 0 seconds resumes next frame
}

TEST_F(RoutineTest, SecondsResumeInTheFirstFrameThatReachesThem) {
  host->StartRoutine(host->WaitThenMark(0.25f, false));
  for (int i = 0; i < 5; ++i) world.Step(0.1f);
  ASSERT_EQ(host->marks.size(), 2u);
  EXPECT_EQ(host->marks[1], 3u);  // time 0.3 is the first frame at or past 0.25
}

TEST_F(RoutineTest, ScaledWaitStallsAtTimeScaleZeroButRealTimeDoesNot) {
  auto* other = world.CreateObject("other")->AddComponent<Host>();
  host->StartRoutine(host->WaitThenMark(0.5f, false));
  other->StartRoutine(other->WaitThenMark(0.5f, true));
  world.time().timeScale = 0;
  for (int i = 0; i < 10; ++i) world.Step(0.1f);
  EXPECT_EQ(host->marks.size(), 1u);
  EXPECT_EQ(other->marks.size(), 2u);
  world.time().timeScale = 1;
  // Gives 0.6 s of scaled time, one frame more than the 0.5 s wait needs, so rounding in the sum
  // cannot matter.
  for (int i = 0; i < 6; ++i) world.Step(0.1f);
  EXPECT_EQ(host->marks.size(), 2u);
}

TEST_F(RoutineTest, StopByHandleAndByDeactivation) {
  RoutineHandle h = host->StartRoutine(host->EveryFrame());
  world.Step(0.1f);
  world.Step(0.1f);
  // One mark from StartRoutine itself plus one from each of the two frames.
  EXPECT_EQ(host->marks.size(), 3u);
  host->StopRoutine(h);
  world.Step(0.1f);
  EXPECT_EQ(host->marks.size(), 3u);
  host->StopRoutine(h);  // stopping a stopped routine does nothing

  host->StartRoutine(host->EveryFrame());
  world.Step(0.1f);
  EXPECT_EQ(host->marks.size(), 5u);
  host->gameObject()->SetActive(false);
  world.Step(0.1f);
  host->gameObject()->SetActive(true);  // reactivation does not restart them
  world.Step(0.1f);
  EXPECT_EQ(host->marks.size(), 5u);
  EXPECT_EQ(world.routineCount(), 0u);
  // An inactive object starts no routine.
  host->gameObject()->SetActive(false);
  EXPECT_FALSE(host->StartRoutine(host->EveryFrame()));
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutines) {
  host->StartRoutine(host->EveryFrame());
  world.Destroy(host->gameObject());
  world.Step(0.1f);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, UntilAndEndOfFrame) {
  bool flag = false;
  host->StartRoutine(host->UntilFlag(&flag));
  world.Step(0.1f);
  EXPECT_TRUE(host->marks.empty());
  flag = true;
  world.Step(0.1f);
  EXPECT_EQ(host->marks.size(), 1u);

  std::vector<int> order;
  world.CreateObject("ticker")->AddComponent<Ticker>()->order = &order;
  world.BeginFrame(0.1f);
  world.RunFrame();
  host->StartRoutine(host->AtEndOfFrame(&order));
  world.EndFrame();
  // LateUpdate has already pushed 2 in RunFrame when the routine starts and pushes 1; EndFrame
  // then resumes it for 3.
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

}  // namespace
}  // namespace rf
