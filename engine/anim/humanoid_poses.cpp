// The humanoid's procedural poses. Angles are Euler degrees per bone relative to the rest
// pose: about X a positive angle swings a hanging limb backward and leans the torso forward,
// so a leg steps forward with a negative thigh angle and a knee bends with a positive shin
// angle; about Z a positive angle lifts a hanging arm toward +X (out for the right arm).
// Timing and events live in the clip files; these only shape the body over a cycle.
#include <algorithm>
#include <cmath>

#include "engine/anim/humanoid.h"
#include "engine/anim/pose.h"

namespace rf::humanoid {
namespace {
constexpr float kTau = 6.2831853f;

void Set(Pose& p, int bone, float x, float y = 0, float z = 0) { p[bone].rotation = math::FromEuler({x, y, z}); }
// Points an arm: the upper arm along `upper` and the forearm along `fore`, both directions in
// the chest's space (the arm hangs along -Y at rest).
void PointArm(Pose& p, int upperBone, Vec3 upper, Vec3 fore) {
  const Vec3 down(0, -1, 0);
  const Quat q1 = math::FromToRotation(down, math::Normalize(upper));
  p[upperBone].rotation = q1;
  p[upperBone + 1].rotation = math::FromToRotation(down, glm::inverse(q1) * math::Normalize(fore));
}
// Points an arm so that its wrist reaches `target` from the shoulder at `shoulder` (both in the
// chest's space), the elbow bending toward `pole`, and turns the hand to point along `hand`; a
// target out of reach straightens the arm. Lengths are the player's (upper arm 0.30 m, forearm
// 0.28 m).
void ReachArm(Pose& p, int upperBone, Vec3 shoulder, Vec3 target, Vec3 pole, Vec3 hand) {
  constexpr float a = 0.3016f, b = 0.2784f;
  Vec3 d = target - shoulder;
  const float len = std::clamp(math::Length(d), std::abs(a - b) + 1e-3f, a + b - 1e-3f);
  d = math::Normalize(d);
  Vec3 side = pole - d * glm::dot(pole, d);
  side = math::Length(side) > 1e-4f ? math::Normalize(side) : Vec3(0, -1, 0);
  const float cosA = std::clamp((a * a + len * len - b * b) / (2 * a * len), -1.0f, 1.0f);
  const Vec3 elbow = shoulder + (d * cosA + side * std::sqrt(1 - cosA * cosA)) * a;
  PointArm(p, upperBone, elbow - shoulder, shoulder + d * len - elbow);
  const Quat arm = p[upperBone].rotation * p[upperBone + 1].rotation;
  p[upperBone + 2].rotation = math::FromToRotation(Vec3(0, -1, 0), glm::inverse(arm) * math::Normalize(hand));
}
void Offset(Pose& p, int bone, Vec3 o) { p[bone].offset = o; }
float Smooth(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
float Bell(float a, float b, float x) { return std::sin(std::clamp((x - a) / (b - a), 0.0f, 1.0f) * 3.14159265f); }

struct Gait {
  float thigh, knee, kneeBase, arm, forearm, lean, bob, drop, twist;
};

// A walking cycle; the left heel strikes at 0.25 and the right at 0.75.
void Cycle(float p, Pose& out, const Gait& g) {
  const float l = kTau * p, r = l + 3.14159265f;
  Set(out, LeftThigh, -g.thigh * std::sin(l));
  Set(out, RightThigh, -g.thigh * std::sin(r));
  Set(out, LeftShin, g.kneeBase + g.knee * std::max(0.0f, std::cos(l)));
  Set(out, RightShin, g.kneeBase + g.knee * std::max(0.0f, std::cos(r)));
  Set(out, LeftFoot, 0.3f * g.thigh * std::sin(l) - 0.3f * g.kneeBase);
  Set(out, RightFoot, 0.3f * g.thigh * std::sin(r) - 0.3f * g.kneeBase);
  Set(out, LeftUpperArm, g.arm * std::sin(l), 0, -6);
  Set(out, RightUpperArm, g.arm * std::sin(r), 0, 6);
  Set(out, LeftForearm, -g.forearm);
  Set(out, RightForearm, -g.forearm);
  Set(out, Hips, 0, g.twist * std::sin(l));
  Set(out, Spine, g.lean * 0.5f, -g.twist * std::sin(l));
  Set(out, Chest, g.lean * 0.5f, -g.twist * 0.5f * std::sin(l));
  Offset(out, Hips, {0, -g.drop + g.bob * std::cos(2 * l), 0});
}

void Idle(float p, Pose& out) {
  const float b = std::sin(kTau * p);
  Set(out, Chest, 1.5f * b);
  Set(out, Head, -1.0f * b);
  Set(out, LeftUpperArm, 2, 0, -6 - 1.5f * b);
  Set(out, RightUpperArm, 2, 0, 6 + 1.5f * b);
  Set(out, LeftForearm, -12);
  Set(out, RightForearm, -12);
  Set(out, LeftThigh, -3, -6);
  Set(out, RightThigh, 2, 8);
  Set(out, LeftShin, 6);
  Set(out, RightShin, 3);
  Offset(out, Hips, {0, -0.01f + 0.004f * b, 0});
}

void Walk(float p, Pose& out) { Cycle(p, out, {26, 35, 6, 18, 15, 3, 0.018f, 0.02f, 5}); }
void WalkBack(float p, Pose& out) { Cycle(1 - p, out, {20, 30, 8, 12, 15, 0, 0.015f, 0.02f, 4}); }
void Run(float p, Pose& out) { Cycle(p, out, {42, 75, 15, 38, 85, 12, 0.035f, 0.05f, 8}); }

void Strafe(float p, Pose& out, float side) {
  const float l = kTau * p;
  const float s = std::sin(l), c = std::cos(l);
  // Legs open and close sideways; the leading leg lifts a little.
  Set(out, LeftThigh, -8 * std::max(0.0f, c), 0, side * (-10 - 10 * s));
  Set(out, RightThigh, -8 * std::max(0.0f, -c), 0, side * (-10 + 10 * s));
  Set(out, LeftShin, 8 + 22 * std::max(0.0f, c));
  Set(out, RightShin, 8 + 22 * std::max(0.0f, -c));
  Set(out, LeftFoot, -4, 0, side * (10 + 10 * s));
  Set(out, RightFoot, -4, 0, side * (10 - 10 * s));
  Set(out, LeftUpperArm, 5, 0, -8 - 4 * s);
  Set(out, RightUpperArm, 5, 0, 8 - 4 * s);
  Set(out, LeftForearm, -15);
  Set(out, RightForearm, -15);
  Set(out, Spine, 3, 0, side * 3);
  Offset(out, Hips, {side * 0.03f * s, -0.03f + 0.012f * std::cos(2 * l), 0});
}
void StrafeLeft(float p, Pose& out) { Strafe(p, out, -1); }
void StrafeRight(float p, Pose& out) { Strafe(p, out, 1); }

void CrouchIdle(float p, Pose& out) {
  const float b = std::sin(kTau * p);
  Set(out, LeftThigh, -75, -8);
  Set(out, RightThigh, -60, 8);
  Set(out, LeftShin, 115);
  Set(out, RightShin, 105);
  Set(out, LeftFoot, -40);
  Set(out, RightFoot, -45);
  Set(out, Spine, 18 + b);
  Set(out, Chest, 10);
  Set(out, Head, -20);
  Set(out, LeftUpperArm, -25, 0, -8);
  Set(out, RightUpperArm, -25, 0, 8);
  Set(out, LeftForearm, -40);
  Set(out, RightForearm, -40);
  Offset(out, Hips, {0, -0.42f, -0.05f});
}

void CrouchWalk(float p, Pose& out) {
  const float l = kTau * p, r = l + 3.14159265f;
  CrouchIdle(0, out);
  Set(out, LeftThigh, -68 - 18 * std::sin(l));
  Set(out, RightThigh, -68 - 18 * std::sin(r));
  Set(out, LeftShin, 110 + 15 * std::max(0.0f, std::cos(l)));
  Set(out, RightShin, 110 + 15 * std::max(0.0f, std::cos(r)));
  Offset(out, Hips, {0, -0.42f + 0.015f * std::cos(2 * l), -0.05f});
}

void Jump(float p, Pose& out) {
  // Spring, tuck in the air, reach for the ground.
  const float tuck = Bell(0.1f, 0.9f, p);
  Set(out, LeftThigh, -25 - 30 * tuck);
  Set(out, RightThigh, -5 - 25 * tuck);
  Set(out, LeftShin, 35 + 45 * tuck);
  Set(out, RightShin, 20 + 40 * tuck);
  Set(out, LeftFoot, 15);
  Set(out, RightFoot, 20);
  Set(out, LeftUpperArm, -35 - 10 * tuck, 0, -35);
  Set(out, RightUpperArm, -35 - 10 * tuck, 0, 35);
  Set(out, LeftForearm, -35);
  Set(out, RightForearm, -35);
  Set(out, Spine, 8 * tuck);
}

void Land(float p, Pose& out) {
  const float k = 1 - Smooth(0.0f, 1.0f, p);
  Set(out, LeftThigh, -45 * k);
  Set(out, RightThigh, -40 * k);
  Set(out, LeftShin, 80 * k);
  Set(out, RightShin, 75 * k);
  Set(out, LeftFoot, -35 * k);
  Set(out, RightFoot, -35 * k);
  Set(out, Spine, 15 * k);
  Set(out, LeftUpperArm, -20 * k, 0, -6 - 20 * k);
  Set(out, RightUpperArm, -20 * k, 0, 6 + 20 * k);
  Offset(out, Hips, {0, -0.2f * k, 0});
}

// The rifle carried across the body at the hip; the left hand's grip is finished by IK.
void ArmedIdle(float p, Pose& out) {
  const float b = std::sin(kTau * p);
  Set(out, Chest, 1.5f * b, 10);
  PointArm(out, RightUpperArm, {0.25f, -0.95f, 0.15f}, {-0.35f, -0.15f, 0.9f});
  PointArm(out, LeftUpperArm, {0.1f, -0.85f, 0.45f}, {0.75f, 0.1f, 0.6f});
  Set(out, RightHand, 0, 0, -10);
  Set(out, Head, 0, -10);
}

// The rifle raised to the shoulder, looking down the sights: the right elbow out and low, the
// right hand at the cheek, the left arm reaching along the barrel (the soldiers' aim).
void Aim(float p, Pose& out) {
  const float b = std::sin(kTau * p);
  Set(out, Spine, 0, 8);
  Set(out, Chest, 0.8f * b, 14);
  PointArm(out, RightUpperArm, {0.5f, -0.45f, 0.6f}, {-0.75f, 0.45f, 0.5f});
  PointArm(out, LeftUpperArm, {0.2f, -0.2f, 0.95f}, {0.3f, 0.12f, 0.95f});
  Set(out, RightHand, 35, 0, 0);
  Set(out, Head, 8, -22, -6);
}

// The player's weapon raised along the line of sight, both hands on it: the body turned a quarter right
// (the head facing the aim again), the weapon's grip at the right cheek so it shows beside the
// head from behind, the right elbow out and down, the left hand forward under the barrel (IK
// finishes its grip). The code turns the weapon itself toward the aim point. Targets are set
// facing the aim, from the chest bone, and turned into the bladed chest's space.
void AimRifle(float p, Pose& out) {
  const float b = std::sin(kTau * p);
  constexpr float kBlade = 25;
  const Quat chest = math::FromEuler({0.8f * b, kBlade, 0});
  out[Chest].rotation = chest;
  const Quat toChest = glm::inverse(chest);
  auto c = [&](Vec3 v) { return toChest * v; };
  constexpr Vec3 rightShoulder{0.2f, 0.2075f, 0}, leftShoulder{-0.2f, 0.2075f, 0};
  ReachArm(out, RightUpperArm, rightShoulder, c({0.12f, 0.33f, 0.1f}), c({1, -1, -0.3f}), c({0, 0, 1}));
  ReachArm(out, LeftUpperArm, leftShoulder, c({0.1f, 0.29f, 0.46f}), c({-0.5f, -1, 0}), c({0.3f, 0, 1}));
  Set(out, Head, 4, -kBlade, -6);
}

// A handgun held out at eye height in both hands, the arms nearly straight along the line of
// sight, the body turned only a little: from behind, the arms point where the shots go and the
// weapon shows past the hands.
void AimHandgun(float p, Pose& out) {
  const float b = std::sin(kTau * p);
  constexpr float kBlade = 10;
  const Quat chest = math::FromEuler({0.8f * b, kBlade, 0});
  out[Chest].rotation = chest;
  const Quat toChest = glm::inverse(chest);
  auto c = [&](Vec3 v) { return toChest * v; };
  constexpr Vec3 rightShoulder{0.2f, 0.2075f, 0}, leftShoulder{-0.2f, 0.2075f, 0};
  ReachArm(out, RightUpperArm, rightShoulder, c({0.07f, 0.3f, 0.36f}), c({0.6f, -1, 0}), c({0, 0.1f, 1}));
  ReachArm(out, LeftUpperArm, leftShoulder, c({0.03f, 0.27f, 0.4f}), c({-0.6f, -1, 0}), c({0.4f, 0.1f, 1}));
  Set(out, Head, 4, -kBlade, -4);
}

void Reload(float p, Pose& out) {
  ArmedIdle(0, out);
  // The left hand drops to the belt for a magazine and brings it up under the weapon.
  const float reach = Bell(0.1f, 0.55f, p), seat = Bell(0.5f, 0.85f, p);
  const Vec3 gripUpper(0.1f, -0.85f, 0.45f), gripFore(0.75f, 0.1f, 0.6f);
  const Vec3 beltUpper(-0.25f, -1, 0.05f), beltFore(0.35f, -0.85f, 0.3f);
  const Vec3 magUpper(0.15f, -0.9f, 0.35f), magFore(0.7f, 0.35f, 0.5f);
  PointArm(out, LeftUpperArm, math::Lerp(math::Lerp(gripUpper, beltUpper, reach), magUpper, seat),
           math::Lerp(math::Lerp(gripFore, beltFore, reach), magFore, seat));
  Set(out, Head, 18 * std::max(reach, seat), -10);
}

void WeaponChange(float p, Pose& out) {
  // The right hand reaches over the shoulder (the weapon leaves the hand at the top) and
  // comes back down.
  const float k = Bell(0.0f, 1.0f, p);
  Set(out, RightUpperArm, -25 - 125 * k, 0, 18 + 10 * k);
  Set(out, RightForearm, -75 - 45 * k, 20 - 10 * k);
  Set(out, LeftUpperArm, -40 * (1 - k), 10, -8);
  Set(out, LeftForearm, -85 * (1 - k) - 15 * k, -30);
  Set(out, Chest, 0, 12 - 20 * k);
  Set(out, Head, 0, -12 + 20 * k);
}

void GrenadeTakeOut(float p, Pose& out) {
  const float k = Smooth(0.0f, 0.6f, p);
  Set(out, RightUpperArm, -10 - 30 * k, 0, 10 + 10 * k);
  Set(out, RightForearm, -30 - 80 * k, 25 * k);
  Set(out, LeftUpperArm, -20 * k, 0, -10);
  Set(out, LeftForearm, -40 * k);
  Set(out, Chest, 0, -10 * k);
}

void GrenadeThrow(float p, Pose& out) {
  // Wind up behind the head until the release near the middle, then follow through.
  const float wind = Smooth(0.0f, 0.4f, p), swing = Smooth(0.4f, 0.6f, p), settle = Smooth(0.6f, 1.0f, p);
  const float upper = -40 - 110 * wind + 150 * swing + 40 * settle;
  Set(out, RightUpperArm, upper, 0, 20 + 20 * wind - 30 * swing);
  Set(out, RightForearm, -110 + 20 * wind + 60 * swing - 20 * settle, 0);
  Set(out, LeftUpperArm, -50 * wind + 30 * swing, 0, -20);
  Set(out, LeftForearm, -40);
  Set(out, Chest, 10 * swing - 10 * settle, 25 * wind - 45 * swing + 20 * settle);
  Set(out, Spine, 15 * swing * (1 - settle));
}

void Fall(float p, Pose& out, float dir) {
  // dir -1 falls backward, +1 forward; gravity-like ease in, a small bounce at the end.
  const float t = std::min(1.0f, p / 0.65f), k = t * t, bounce = Bell(0.65f, 0.85f, p) * 0.08f;
  Set(out, Hips, dir * 85 * k);
  Offset(out, Hips, {0, -0.86f * k + bounce * 0.3f, dir * 0.35f * k});
  Set(out, LeftThigh, -15 * k * (dir < 0 ? 1 : -0.3f), 0, -10 * k);
  Set(out, RightThigh, -35 * k * (dir < 0 ? 1 : -0.3f), 0, 12 * k);
  Set(out, LeftShin, 25 * k);
  Set(out, RightShin, 40 * k);
  Set(out, LeftUpperArm, -40 * k * dir, 0, -50 * k);
  Set(out, RightUpperArm, -30 * k * dir, 0, 60 * k);
  Set(out, LeftForearm, -20 * k);
  Set(out, RightForearm, -35 * k);
  Set(out, Head, -dir * 20 * k, 25 * k);
}
void Death(float p, Pose& out) { Fall(p, out, -1); }

void SitCar(float p, Pose& out) {
  const float b = std::sin(kTau * p);
  Set(out, LeftThigh, -85, -6);
  Set(out, RightThigh, -85, 6);
  Set(out, LeftShin, 80);
  Set(out, RightShin, 75);
  Set(out, Spine, -8);
  Set(out, LeftUpperArm, -55 + b, 0, -10);
  Set(out, RightUpperArm, -55 - b, 0, 10);
  Set(out, LeftForearm, -35, -20);
  Set(out, RightForearm, -35, 20);
  Offset(out, Hips, {0, -0.45f, -0.05f});
}

void ZombieIdle(float p, Pose& out) {
  const float b = std::sin(kTau * p);
  Set(out, Spine, 18 + 2 * b, 0, 4);
  Set(out, Chest, 8);
  Set(out, Head, -14, 10 * b, 12);
  Set(out, LeftUpperArm, -15 + 4 * b, 0, -5);
  Set(out, RightUpperArm, -8 - 4 * b, 0, 8);
  Set(out, LeftForearm, -20);
  Set(out, RightForearm, -10);
  Set(out, LeftThigh, -8);
  Set(out, RightThigh, 4);
  Set(out, LeftShin, 15);
  Set(out, RightShin, 10);
  Offset(out, Hips, {0, -0.04f, 0});
}

void ZombieArms(Pose& out, float p, float reach) {
  const float l = kTau * p;
  Set(out, LeftUpperArm, -reach + 8 * std::sin(l), 0, -4);
  Set(out, RightUpperArm, -reach - 8 * std::sin(l), 0, 4);
  Set(out, LeftForearm, -12);
  Set(out, RightForearm, -18);
  Set(out, Head, -18, 0, 10);
}

void ZombieWalk(float p, Pose& out) {
  Cycle(p, out, {18, 30, 10, 0, 0, 22, 0.02f, 0.05f, 6});
  // A dragged right foot.
  Set(out, RightShin, 10 + 12 * std::max(0.0f, std::cos(kTau * p + 3.14159265f)));
  ZombieArms(out, p, 80);
}

void ZombieRun(float p, Pose& out) {
  Cycle(p, out, {36, 65, 15, 0, 0, 28, 0.035f, 0.07f, 9});
  ZombieArms(out, p * 2, 70);
}

void ZombieAttack(float p, Pose& out) {
  ZombieIdle(0, out);
  // Both arms high, the blow lands at half time.
  const float raise = Smooth(0.0f, 0.4f, p), strike = Smooth(0.4f, 0.55f, p), back = Smooth(0.7f, 1.0f, p);
  const float arm = -40 - 120 * raise + 110 * strike + 10 * back;
  Set(out, LeftUpperArm, arm, 0, -10);
  Set(out, RightUpperArm, arm - 5, 0, 10);
  Set(out, LeftForearm, -30 + 20 * strike);
  Set(out, RightForearm, -30 + 20 * strike);
  Set(out, Spine, 10 - 10 * raise + 35 * strike - 25 * back);
  Set(out, Chest, 5 * strike);
}

void ZombieDeath(float p, Pose& out) { Fall(p, out, 1); }
}  // namespace

void RegisterPoses() {
  Rig rig;
  rig.name = "humanoid";
  static constexpr int parents[kBoneCount] = {-1, 0, 1, 2, 3, 2, 5, 6, 2, 8, 9, 0, 11, 12, 0, 14, 15};
  for (int i = 0; i < kBoneCount; ++i) {
    rig.bones.emplace_back(kBoneNames[size_t(i)]);
    rig.parents.push_back(parents[i]);
  }
  PoseFunctions::RegisterRig(std::move(rig));
  struct Entry {
    const char* name;
    PoseFn fn;
  };
  static constexpr Entry entries[] = {
      {"idle", Idle},
      {"walk", Walk},
      {"walk_back", WalkBack},
      {"run", Run},
      {"strafe_left", StrafeLeft},
      {"strafe_right", StrafeRight},
      {"crouch_idle", CrouchIdle},
      {"crouch_walk", CrouchWalk},
      {"jump", Jump},
      {"land", Land},
      {"armed_idle", ArmedIdle},
      {"aim", Aim},
      {"aim_rifle", AimRifle},
      {"aim_handgun", AimHandgun},
      {"reload", Reload},
      {"weapon_change", WeaponChange},
      {"grenade_take_out", GrenadeTakeOut},
      {"grenade_throw", GrenadeThrow},
      {"death", Death},
      {"sit_car", SitCar},
      {"zombie_idle", ZombieIdle},
      {"zombie_walk", ZombieWalk},
      {"zombie_run", ZombieRun},
      {"zombie_attack", ZombieAttack},
      {"zombie_death", ZombieDeath},
  };
  for (auto& e : entries) PoseFunctions::Register("humanoid", e.name, e.fn);
}

}  // namespace rf::humanoid
