#pragma once
// A tiny real level for navigation tests: a 20 x 20 m floor (top at y = 0) with a 12 m wall
// across its middle (z = 0, x from -6 to 6), real physics colliders and a baked navmesh.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"

namespace rf::testing_support {

class NavScene : public ::testing::Test {
 protected:
  World world;
  PhysicsSystem& physics = Physics::Install(world);
  NavSystem& nav = NavSystem::Of(world);

  GameObject* Box(const char* name, Vec3 position, Vec3 size) {
    GameObject* o = world.CreateObject(name);
    o->transform().SetPosition(position);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  void BuildYard() {
    Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    Box("wall", {0, 1.5f, 0}, {12, 3, 0.5f});
  }
  NavMeshAgent* Agent(Vec3 position, float speed = 4, float acceleration = 20) {
    GameObject* o = world.CreateObject("agent");
    o->transform().SetPosition(position);
    auto* a = o->AddComponent<NavMeshAgent>();
    a->speed = speed;
    a->acceleration = acceleration;
    return a;
  }
  /// Frames of 1/50 s; returns the frames run until `done` held (or `max`).
  template <class Done>
  int StepUntil(Done done, int max) {
    for (int i = 0; i < max; ++i) {
      if (done()) return i;
      world.Step(0.02f);
    }
    return max;
  }
};

/// True when the segment a-b on the ground plane passes through the wall's footprint, grown by
/// `margin` metres.
inline bool CrossesWall(Vec3 a, Vec3 b, float margin = 0) {
  for (int i = 0; i <= 50; ++i) {
    Vec3 p = a + (b - a) * (float(i) / 50);
    if (std::abs(p.x) < 6 + margin && std::abs(p.z) < 0.25f + margin) return true;
  }
  return false;
}

}  // namespace rf::testing_support
