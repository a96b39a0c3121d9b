#pragma once
// A tiny real scene for physics tests: a world with physics installed and helpers that place
// colliders. Every step is one 0.02 s frame, so one fixed step.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"

namespace rf::testing_support {

class PhysicsScene : public ::testing::Test {
 protected:
  World world;
  PhysicsSystem& physics = Physics::Install(world);

  GameObject* Box(const char* name, Vec3 position, Vec3 size, int layer = 0,
                  Quat rotation = math::kIdentity, GameObject* parent = nullptr) {
    GameObject* o = world.CreateObject(name, parent);
    o->SetLayer(layer);
    o->transform().SetPositionAndRotation(position, rotation);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }
  GameObject* Sphere(const char* name, Vec3 position, float radius, int layer = 0) {
    GameObject* o = world.CreateObject(name);
    o->SetLayer(layer);
    o->transform().SetPosition(position);
    o->AddComponent<SphereCollider>()->radius = radius;
    return o;
  }
  /// A 40 x 40 m floor whose top is at y = 0.
  GameObject* Floor(int layer = 0) { return Box("floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40), layer); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(0.02f);
  }
};

}  // namespace rf::testing_support
