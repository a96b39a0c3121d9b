#include <gtest/gtest.h>

#include "engine/core/math.h"

namespace rf {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct EulerCase {
  Vec3 euler;
  Vec3 input;
  Vec3 expected;
};

TEST(Math, EulerRotationsFollowTheEngineAxes) {
  const EulerCase cases[] = {
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // pitch: forward goes down
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // yaw: forward turns right
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},    // roll: right goes up
      {{-90, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 180, 0}, {1, 0, 0}, {-1, 0, 0}},
      // z first, then x, then y: roll 90 puts right on up; pitch keeps up... then yaw turns it.
      {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    ExpectNear(math::FromEuler(c.euler) * c.input, c.expected);
  }
}

TEST(Math, EulerGettersReadEachAngleIn0To360) {
  const std::pair<Vec3, Vec3> cases[] = {
      {{-10, 0, 0}, {350, 0, 0}},   // a view 10 degrees up reads 350
      {{10, -30, 0}, {10, 330, 0}},
      {{0, 0, -45}, {0, 0, 315}},
      {{30, 200, 10}, {30, 200, 10}},
      {{0, 720, 0}, {0, 0, 0}},
  };
  for (auto& [in, out] : cases) {
    SCOPED_TRACE(testing::Message() << in.x << "," << in.y << "," << in.z);
    ExpectNear(math::ToEuler(math::FromEuler(in)), out, 1e-2f);
  }
  // Pitch is decomposed within [-90, 90]: 100 degrees down reads as 80 with yaw and roll flipped.
  Vec3 e = math::ToEuler(math::FromEuler({100, 0, 0}));
  EXPECT_NEAR(e.x, 80, 1e-2);
  ExpectNear(math::FromEuler(e) * Vec3(0, 0, 1), math::FromEuler({100, 0, 0}) * Vec3(0, 0, 1));
}

TEST(Math, LookAndFromToRotations) {
  ExpectNear(math::LookRotation({1, 0, 0}) * math::kForward, {1, 0, 0});
  ExpectNear(math::LookRotation({1, 0, 0}) * math::kUp, {0, 1, 0});
  ExpectNear(math::LookRotation({0, 1, 0}) * math::kForward, {0, 1, 0});  // straight up still works
  ExpectNear(math::ToEuler(math::LookRotation({0, 0, -1})), {0, 180, 0}, 1e-2f);
  ExpectNear(math::FromToRotation({1, 0, 0}, {0, 0, 1}) * Vec3(1, 0, 0), {0, 0, 1});
  ExpectNear(math::FromToRotation({1, 0, 0}, {-1, 0, 0}) * Vec3(1, 0, 0), {-1, 0, 0});
}

TEST(Math, AnglesInterpolationAndDamping) {
  EXPECT_NEAR(math::Angle(Vec3(1, 0, 0), Vec3(0, 0, 1)), 90, 1e-3);
  EXPECT_NEAR(math::Angle(Vec3(1, 0, 0), Vec3(-1, 0, 0)), 180, 1e-3);
  EXPECT_EQ(math::Angle(Vec3(0), Vec3(1, 0, 0)), 0);
  EXPECT_NEAR(math::Angle(math::FromEuler({0, 30, 0}), math::FromEuler({0, 100, 0})), 70, 1e-2);
  // Slerp and normalised lerp stay unit length and take the short way.
  Quat a = math::FromEuler({0, 350, 0}), b = math::FromEuler({0, 10, 0});
  ExpectNear(math::ToEuler(math::Slerp(a, b, 0.5f)), {0, 0, 0}, 1e-2f);
  EXPECT_NEAR(glm::length(math::Lerp(a, b, 0.3f)), 1, 1e-5);
  ExpectNear(math::Slerp(a, b, 2.0f) * math::kForward, b * math::kForward);  // t clamped

  EXPECT_EQ(math::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_EQ(math::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
  ExpectNear(math::MoveTowards(Vec3(0), Vec3(10, 0, 0), 4), {4, 0, 0});
  EXPECT_NEAR(math::DeltaAngle(350, 10), 20, 1e-4);
  EXPECT_EQ(math::Clamp01(-2), 0);
  EXPECT_EQ(math::Clamp01(0.25f), 0.25f);
  EXPECT_EQ(math::Clamp01(7), 1);

  float v = 0, x = 0;
  for (int i = 0; i < 200; ++i) x = math::SmoothDamp(x, 10, v, 0.3f, 0.02f);
  EXPECT_NEAR(x, 10, 1e-2);
  float v2 = 0, y = 0;
  for (int i = 0; i < 10; ++i) {
    y = math::SmoothDamp(y, 1, v2, 0.5f, 0.1f);
    EXPECT_LE(y, 1.0f);  // never overshoots
  }
}

}  // namespace
}  // namespace rf
