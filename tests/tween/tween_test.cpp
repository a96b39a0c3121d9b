// Tweens and sequences, driven by a real world's frame (or the service directly where a frame
// longer than the world's catch-up limit is needed).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween_system.h"

namespace rf {
namespace {

// Tweens are played on local variables, time is advanced in fixed steps, and the values, callback
// log and handle states are compared with what the timeline predicts. Most tests go through the
// fixture: To binds a variable to a tween, the service plays it, Frames steps the world, and Note
// records callbacks in a shared log whose order is then checked. Values part way along a curve are
// compared within this tolerance, while end values are mostly compared exactly, because a finished
// tween must land on its target.
constexpr float kTol = 1e-4f;

// ---------------------------------------------------------------- curves

TEST(Ease, CurvesHitKnownValues) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // The expected numbers come from the closed forms. InOutQuad is 2t^2 in its first half, so 0.25
  // gives 0.125, and 1 - 2(1-t)^2 in its second, so 0.75 gives 0.875. InExpo is 2^(10(t-1)), which
  // is 2^-5 = 0.03125 at the middle.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
      {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.25f, (1 - std::sqrt(0.5f)) / 2},
      {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InOutCubic, 0.5f, 0.5f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuint, 0.5f, 1 - 0.03125f},
      {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
      // Back out: 1 + 2.70158 (t-1)^3 + 1.70158 (t-1)^2, about 9 percent past the end at 0.5.
      {Ease::OutBack, 0.5f, 1 - 2.70158f / 8 + 1.70158f / 4},
      {Ease::InBack, 0.5f, 2.70158f / 8 - 1.70158f / 4},
      {Ease::OutBounce, 0.5f, 0.765625f},
      // Outside [0, 1] the progress is clamped.
      {Ease::OutBack, -1.0f, 0.0f},
      {Ease::InQuad, 2.0f, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, kTol) << EaseName(c.ease) << " at " << c.t;
}

TEST(Ease, EveryCurveRunsFromZeroToOneAndOutMirrorsIn) {
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease e = Ease(i);
    EXPECT_EQ(Evaluate(e, 0), 0) << EaseName(e);
    EXPECT_EQ(Evaluate(e, 1), 1) << EaseName(e);
    EXPECT_EQ(EaseFromName(EaseName(e)), e);
  }
  // Families are laid out In, Out, InOut after Linear: Out(t) = 1 - In(1 - t), and InOut is
  // point-symmetric about its middle.
  for (int in = int(Ease::InSine); in < kEaseCount; in += 3) {
    // Relies on the enum order: a curve added outside a complete In, Out, InOut triple would shift
    // every later family and pair the wrong curves here.
    const Ease inE = Ease(in), outE = Ease(in + 1), inOutE = Ease(in + 2);
    for (float t : {0.1f, 0.3f, 0.5f, 0.8f}) {
      EXPECT_NEAR(Evaluate(outE, t), 1 - Evaluate(inE, 1 - t), kTol) << EaseName(outE) << t;
      EXPECT_NEAR(Evaluate(inOutE, t), 1 - Evaluate(inOutE, 1 - t), kTol) << EaseName(inOutE) << t;
    }
  }
  // An unknown name must give an empty result and not fall back to some curve.
  EXPECT_FALSE(EaseFromName("Wobbly"));
}

// ---------------------------------------------------------------- fixture

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() { TweenSystem::Install(world).SetCapacity(500, 100); }

  // Frames of exactly representable length, so sums of frames land on the expected times.
  void Frames(int n, float dt = 0.125f) {
    for (int i = 0; i < n; ++i) world.Step(dt);
  }

  // Both lambdas hold a reference to the caller's variable, so it must outlive every frame that
  // still updates the tween.
  template <class T>
  Tween To(T& value, T end, float seconds) {
    return Tween::To(std::function<T()>([&value] { return value; }),
                     std::function<void(T)>([&value](T v) { value = v; }), end, seconds);
  }
  std::function<void()> Note(std::string label) {
    return [this, label] { log.push_back(label); };
  }

  // Tests play through the service reference below and then step this world, so the two must
  // belong together for anything to move.
  World world;
  TweenSystem& tweens = Tweens();
  std::vector<std::string> log;
};

TEST_F(TweenTest, ValueTweensOfEachTypeFollowTheirCurve) {
  float f = 0;
  Vec3 v{0, 0, 0};
  Color c{0, 0, 0, 1};
  float scale = 0;
  Quat q = math::AngleAxis(170, math::kUp);
  tweens.Play(To(f, 10.0f, 1).SetEase(Ease::InQuad));
  tweens.Play(To(v, Vec3{2, 4, -8}, 1).SetEase(Ease::OutCubic));
  tweens.Play(To(c, Color{1, 0.5f, 0, 0}, 1));
  tweens.Play(To(scale, 1.0f, 1).SetEase(Ease::OutBack));
  // 170 to -170 degrees about Y: the short way crosses 180, not 0.
  tweens.Play(To(q, math::AngleAxis(-170, math::kUp), 1).SetEase(Ease::InOutSine));

  // Four frames of 0.125 s are half of each one-second tween. InQuad gives 0.25 of 10, OutCubic
  // gives 0.875 of each component, and the plain colour tween is linear, so green is half of 0.5.
  Frames(4);  // half way
  EXPECT_NEAR(f, 2.5f, kTol);
  EXPECT_NEAR(v.x, 2 * 0.875f, kTol);
  EXPECT_NEAR(v.z, -8 * 0.875f, kTol);
  EXPECT_NEAR(c.g, 0.25f, kTol);
  EXPECT_NEAR(c.a, 0.5f, kTol);
  EXPECT_GT(scale, 1.05f);  // the pop-in overshoots before settling
  // Half of the 20 degree short way from 170 lands on 180; the long way round would be at 0 here.
  EXPECT_NEAR(math::Angle(q, math::AngleAxis(180, math::kUp)), 0, 0.05f);

  Frames(4);
  EXPECT_EQ(f, 10.0f);
  EXPECT_EQ(v, (Vec3{2, 4, -8}));
  EXPECT_EQ(c, (Color{1, 0.5f, 0, 0}));
  EXPECT_EQ(scale, 1.0f);
  EXPECT_NEAR(math::Angle(q, math::AngleAxis(-170, math::kUp)), 0, 0.05f);
  // Finished sequences leave the service without being killed by hand.
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, StepsPlayInTimelineOrderWithJoinsAndInserts) {
  float x = 0, y = 0;
  auto note = [&](const char* label) {
    return [&, label] { log.push_back(std::string(label) + " x=" + std::to_string(x) +
                                      " y=" + std::to_string(y)); };
  };
  TweenSequence s = tweens.CreateSequence();
  // Join starts with the latest appended step, not at the end of the timeline. The joined tween
  // outlasts the interval, 1 against 0.75, and so moves the point where the next Append goes.
  // InsertCallback places its step at an absolute time and leaves that end alone.
  s.Append(To(x, 1.0f, 0.5f))            // 0 .. 0.5
      .AppendCallback(note("a"))         // 0.5
      .AppendInterval(0.25f)             // 0.5 .. 0.75
      .Join(To(y, 2.0f, 0.5f))           // alongside the interval: 0.5 .. 1
      .AppendCallback(note("b"))         // 1
      .InsertCallback(0.25f, note("c"))  // 0.25
      .OnComplete(Note("complete"))
      .OnKill(Note("kill"));
  EXPECT_EQ(s.Duration(), 1.0f);

  Frames(6);
  EXPECT_NEAR(y, 1.0f, kTol);
  // The logged values show that tweens are brought up to a callback's own time before it runs: "c"
  // sees x half way, and "a" sees it exactly finished.
  EXPECT_EQ(log, (std::vector<std::string>{"c x=0.500000 y=0.000000", "a x=1.000000 y=0.000000"}));
  Frames(1);
  EXPECT_TRUE(s.IsActive());
  Frames(1);
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(log, (std::vector<std::string>{"c x=0.500000 y=0.000000", "a x=1.000000 y=0.000000",
                                           "b x=1.000000 y=2.000000", "complete", "kill"}));

  // A sequence takes no steps once it has started moving.
  LogCapture capture;
  // Play wraps a single tween in a sequence of its own, so the handle offers Append, but after one
  // frame the call is refused with one logged error and the duration stays as it was.
  TweenSequence late = tweens.Play(To(x, 5.0f, 1));
  Frames(1);
  late.Append(To(y, 5.0f, 1));
  EXPECT_EQ(late.Duration(), 1.0f);
  EXPECT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
}

TEST_F(TweenTest, KillWithOrWithoutCompleting) {
  // Both cases share the fixture's log and world, which is why the log is cleared at the start of
  // each pass.
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete" : "no complete");
    log.clear();
    float x = 0;
    TweenSequence s = tweens.CreateSequence();
    s.Append(To(x, 1.0f, 1))
        .AppendCallback(Note("middle"))
        .Append(To(x, 3.0f, 1))
        .AppendCallback(Note("end"))
        .OnComplete(Note("complete"))
        .OnKill(Note("kill"));
    Frames(4);
    ASSERT_NEAR(x, 0.5f, kTol);
    s.Kill(complete);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(s.IsPlaying());
    // Completing runs the remaining steps in timeline order, callbacks included, and then reports
    // completion before the kill. A plain kill leaves x where it was and reports only the kill.
    if (complete) {
      EXPECT_EQ(x, 3.0f);
      EXPECT_EQ(log, (std::vector<std::string>{"middle", "end", "complete", "kill"}));
    } else {
      EXPECT_NEAR(x, 0.5f, kTol);
      EXPECT_EQ(log, (std::vector<std::string>{"kill"}));
    }
    const float held = x;
    // These 2.5 s exceed the sequence's full 2 s, so a sequence that had survived the kill would
    // have moved x.
    Frames(20);
    EXPECT_EQ(x, held);
    s.Kill(true);  // a dead handle does nothing
    EXPECT_EQ(log.size(), complete ? 4u : 1u);
  }
}

TEST_F(TweenTest, KillByIdAndRestartFromTheValueReached) {
  // The crouch pattern: each new request kills the running tween without completing it and
  // starts another from wherever the value is, so it never jumps.
  float height = 0;
  TweenSequence first = tweens.Play(To(height, -1.0f, 1)).SetId("crouch");
  TweenSequence second = tweens.Play(To(height, -1.0f, 2)).SetId("crouch");
  TweenSequence other = tweens.Play(Tween::Interval(5)).SetId("fireSh");
  Frames(4);
  const float reached = height;
  EXPECT_EQ(tweens.Kill("crouch"), 2);
  EXPECT_FALSE(first.IsActive());
  EXPECT_FALSE(second.IsActive());
  EXPECT_FALSE(tweens.IsAnyActive("crouch"));
  EXPECT_TRUE(other.IsActive());
  EXPECT_EQ(other.Id(), "fireSh");
  EXPECT_EQ(first.Id(), "");
  // Gives the empty-id kill below a sequence without an id that it could wrongly match.
  tweens.Play(Tween::Interval(5));
  EXPECT_EQ(tweens.Kill(""), 0);  // no id is not an id

  tweens.Play(To(height, 0.0f, 1)).SetId("crouch");
  // Playing a tween does not touch the value; the first change comes with the next frame, an
  // eighth of the way to 0.
  EXPECT_EQ(height, reached);
  Frames(1);
  EXPECT_NEAR(height, reached * 0.875f, kTol);
  // The three are the "fireSh" interval, the interval without an id and the new crouch tween,
  // which completing puts at its end value.
  EXPECT_EQ(tweens.KillAll(true), 3);
  EXPECT_EQ(height, 0.0f);
}

TEST_F(TweenTest, RealTimeSequenceKeepsPlayingAtTimeScaleZero) {
  float game = 0, panel = 0;
  TweenSequence gameSeq = tweens.Play(To(game, 1.0f, 1));
  TweenSequence panelSeq = tweens.Play(To(panel, 1.0f, 1)).SetUpdate(UpdateMode::Unscaled);
  world.time().timeScale = 0;
  Frames(2);
  EXPECT_EQ(game, 0.0f);
  EXPECT_NEAR(panel, 0.25f, kTol);

  // The application going to the background pauses everything; coming back plays it again.
  tweens.PauseAll();
  // Pausing twice and resuming once shows that pauses do not nest.
  tweens.PauseAll();
  EXPECT_FALSE(panelSeq.IsPlaying());
  EXPECT_TRUE(panelSeq.IsActive());
  Frames(2);
  EXPECT_NEAR(panel, 0.25f, kTol);
  tweens.PlayAll();
  Frames(2);
  EXPECT_NEAR(panel, 0.5f, kTol);

  panelSeq.Pause();
  world.time().timeScale = 0.5f;
  Frames(2);
  // Two frames at half speed add 0.125 s, the first time the scaled sequence has advanced at all.
  EXPECT_NEAR(game, 0.125f, kTol);
  EXPECT_NEAR(panel, 0.5f, kTol);
  panelSeq.Play();
  Frames(2);
  EXPECT_NEAR(panel, 0.75f, kTol);
  EXPECT_TRUE(gameSeq.IsPlaying());
}

TEST_F(TweenTest, LoopsRestartYoyoAndForever) {
  struct Case {
    LoopType type;
    int loops;
    std::vector<float> xAfterEachFrame;  // frames of 0.25 s over a 0.5 s tween to 1
    int callbacks;                       // at the tween's end, passed forwards
  };
  // A frame that lands on the end of a pass shows that pass's end value, so Restart reads 1 there
  // and not 0. Yoyo runs every second pass backwards and skips the callback then: the endless case
  // covers 1.75 s and passes it forwards at 0.5 and 1.5 s.
  const Case cases[] = {
      {LoopType::Restart, 3, {0.5f, 1, 0.5f, 1, 0.5f, 1, 1}, 3},
      {LoopType::Yoyo, 2, {0.5f, 1, 0.5f, 0, 0}, 1},
      {LoopType::Yoyo, -1, {0.5f, 1, 0.5f, 0, 0.5f, 1, 0.5f}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loops);
    float x = 0;
    int passes = 0;
    TweenSequence s = tweens.CreateSequence();
    s.Append(To(x, 1.0f, 0.5f)).AppendCallback([&] { ++passes; }).SetLoops(c.loops, c.type);
    for (float expected : c.xAfterEachFrame) {
      Frames(1, 0.25f);
      EXPECT_NEAR(x, expected, kTol);
    }
    EXPECT_EQ(passes, c.callbacks);
    EXPECT_EQ(s.IsActive(), c.loops < 0);
    s.Kill();
  }
}

TEST_F(TweenTest, EndlessLoopCallsItsFirstStepEveryPassEvenInLongFrames) {
  // The strafing soldier: reverse direction at once, then every 0.8 s, for ever.
  TweenSystem service;
  int reversals = 0;
  TweenSequence s = service.CreateSequence();
  s.AppendCallback([&] { ++reversals; }).AppendInterval(0.8f).SetLoops(-1);
  // A callback at time zero is due on the first update, even one of zero length.
  service.Update(0, 0);
  EXPECT_EQ(reversals, 1);
  service.Update(0.75f, 0.75f);
  EXPECT_EQ(reversals, 1);
  service.Update(0.0625f, 0.0625f);
  EXPECT_EQ(reversals, 2);
  service.Update(4.0f, 4.0f);  // 0.8125 + 4 = 4.8125 s: passes begin at 1.6, 2.4, 3.2, 4.0, 4.8
  // Two earlier calls plus the five passes begun within this one update. The sixth pass ended at
  // 4.8 s, hence six completed loops.
  EXPECT_EQ(reversals, 7);
  EXPECT_EQ(s.CompletedLoops(), 6);

  // Completing an endless sequence ends its current pass.
  int ends = 0;
  TweenSequence t = service.CreateSequence();
  t.AppendInterval(1).AppendCallback([&] { ++ends; }).SetLoops(-1);
  service.Update(1.5f, 1.5f);
  EXPECT_EQ(ends, 1);
  // The update left this sequence half way through its second pass, so completing runs that pass's
  // callback once more and stops, although there is no last loop to reach.
  t.Kill(true);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(service.ActiveCount(), 1);
}

TEST_F(TweenTest, CallbacksMayKillOrStartSequencesMidUpdate) {
  float x = 0;
  // Declared before any callback is built, because the lambdas capture these handles by reference
  // and they are assigned later.
  TweenSequence self, victim, started;
  self = tweens.CreateSequence();
  victim = tweens.CreateSequence();
  self.AppendCallback([&] {
        log.push_back("self");
        victim.Kill();
        started = tweens.CreateSequence();
        started.AppendCallback(Note("started")).OnKill(Note("started killed"));
      })
      .AppendCallback([&] { self.Kill(); })
      .AppendCallback(Note("after self kill"))
      .Append(To(x, 1.0f, 1))
      .OnKill(Note("self killed"));
  victim.AppendCallback(Note("victim")).OnKill(Note("victim killed"));

  Frames(1);
  // The victim's callback was due in this same frame but is dropped by the kill. The sequence
  // created during the update does not run until a later frame, and the steps after the self kill
  // never run.
  EXPECT_EQ(log, (std::vector<std::string>{"self", "victim killed", "self killed"}));
  EXPECT_FALSE(self.IsActive());
  EXPECT_FALSE(victim.IsActive());
  EXPECT_TRUE(started.IsActive());
  EXPECT_NE(started, self);
  Frames(3);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"self", "victim killed", "self killed", "started",
                                           "started killed"}));

  // Completing itself from inside a callback runs each later step once, in order.
  log.clear();
  TweenSequence done = tweens.CreateSequence();
  done.AppendCallback(Note("1"))
      .AppendCallback([&] { done.Kill(true); })
      .AppendCallback(Note("3"))
      .Append(To(x, 2.0f, 1))
      .AppendCallback(Note("4"))
      .OnComplete(Note("complete"));
  Frames(1);
  // The outer pass over the steps must not carry on after the nested completion, or "3" and "4"
  // would appear twice.
  EXPECT_EQ(log, (std::vector<std::string>{"1", "3", "4", "complete"}));
  EXPECT_EQ(x, 2.0f);
}

TEST_F(TweenTest, ASequenceThatStartsTheNextLegFromItsLastStepFliesForever) {
  // The helicopter: fly a leg, turn, and start the next leg from the leg's last callback.
  float distance = 0;
  int legs = 0;
  // A named std::function lets the lambda start itself again. It is captured by reference, so it
  // must stay alive while a leg is still playing.
  std::function<void()> leg = [&] {
    ++legs;
    tweens.CreateSequence()
        .Append(To(distance, distance + 10.0f, 1).SetEase(Ease::InOutQuad))
        .AppendInterval(0.5f)
        .AppendCallback([&] { leg(); });
  };
  leg();
  Frames(12 * 3);  // three legs of 1.5 s
  // The third leg's last callback falls exactly on 4.5 s and starts a fourth, which has not moved
  // yet, so distance is still 30.
  EXPECT_EQ(legs, 4);
  EXPECT_EQ(distance, 30.0f);
  // Finished legs are released, so an endless chain holds just one sequence at a time.
  EXPECT_EQ(tweens.ActiveCount(), 1);
}

}  // namespace
}  // namespace rf
