// Physics components come out of scene files with their tuning and work in the scene built.
#include "engine/physics/physics_registry.h"
#include "engine/scene/scene_desc.h"
#include "tests/physics/physics_scene.h"

namespace rf {
namespace {

using testing_support::PhysicsScene;

// Each scene object is checked through the effect it has in the stepped world, mostly by a ray
// aimed at it, so a component that parsed but never reached the physics would fail here.
TEST_F(PhysicsScene, SceneFilesBuildWorkingBodiesMeshesTerrainsAndMovers) {
  RegisterPhysicsTypes();
  // The crate's body sits on the parent and its box on the child, so it can only land if the two
  // are joined.
  SceneDesc desc = ReadSceneText(R"({"objects": [
    {"name": "floor", "transform": {"position": [0, -0.5, 0]},
     "components": [{"type": "BoxCollider", "size": [40, 1, 40],
                     "material": {"name": "Concrete", "friction": 0.8}}]},
    {"name": "crate", "transform": {"position": [0, 3, 0]},
     "components": [{"type": "Rigidbody", "mass": 20, "drag": 0.1}],
     "children": [{"name": "shell", "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]}]},
    {"name": "ramp", "transform": {"position": [10, 0, 0]},
     "components": [{"type": "MeshCollider", "mesh": "tests/physics/data/ramp_mesh.json"}]},
    {"name": "hill", "transform": {"position": [-14, 0, -4]},
     "components": [{"type": "TerrainCollider", "heightfield": "tests/physics/data/hill.json",
                     "size": [8, 0, 8]}]},
    {"name": "guard", "transform": {"position": [5, 0, 5]},
     "components": [{"type": "CharacterController", "height": 0.5, "radius": 0.4,
                     "center": [0, 1, 0], "slopeLimit": 50}]}
  ]})", "physics.json");
  ASSERT_TRUE(desc.ok()) << (desc.errors.empty() ? "" : desc.errors.front());
  auto roots = BuildScene(world, desc);
  // Five, because shell is a child of crate. The indices below rely on roots keeping the order of
  // the file.
  ASSERT_EQ(roots.size(), 5u);

  auto* floor = roots[0]->GetComponent<BoxCollider>();
  EXPECT_EQ(floor->material.name, "Concrete");
  EXPECT_FLOAT_EQ(floor->material.friction, 0.8f);
  auto* guard = roots[4]->GetComponent<CharacterController>();
  // The file gives height 0.5 with radius 0.4, and 2 * 0.4 = 0.8 replaces it.
  EXPECT_FLOAT_EQ(guard->height, 0.8f);  // validated: at least two radii
  EXPECT_FLOAT_EQ(guard->slopeLimit, 50);

  // At 0.02 s a step this is 1.2 s. The crate's underside falls 2.5 m to the floor's top at y = 0
  // in about 0.7 s, which leaves time to settle.
  Steps(60);
  EXPECT_NEAR(roots[1]->transform().position().y, 0.5f, 0.03f);  // the crate landed
  // The floor also lies under this ray, with its top at y = 0, so the ramp must be hit first, at
  // height 1.
  auto onRamp = Physics::Raycast(Vec3(10, 5, 2), -math::kUp);
  ASSERT_TRUE(onRamp);
  EXPECT_EQ(onRamp->gameObject, roots[2]);
  EXPECT_NEAR(onRamp->point.y, 1, 1e-3);
  // This is 4 m along x and z from the hill's position, half of its 8 by 8 size.
  auto onHill = Physics::Raycast(Vec3(-10, 5, 0), -math::kUp);
  ASSERT_TRUE(onHill);
  EXPECT_EQ(onHill->gameObject, roots[3]);
  EXPECT_NEAR(onHill->point.y, 2, 1e-3);
  // The controller's center offset puts it at (5, 1, 5), straight ahead of this ray.
  auto hitGuard = Physics::Raycast(Vec3(5, 1, 0), math::kForward);
  ASSERT_TRUE(hitGuard);
  EXPECT_EQ(hitGuard->collider, guard);
}

TEST(PhysicsSceneFile, ZeroOrNegativeSizesRadiiAndScalesWarn) {
  RegisterPhysicsTypes();
  SceneDesc desc = ReadSceneText(R"({"objects": [
      {"transform": {"scale": [1, -1, 1]}, "components": [{"type": "BoxCollider", "size": [1, 0, 1]}]},
      {"transform": {"scale": [2, 2, 2]}, "components": [{"type": "SphereCollider", "radius": -0.5},
                                                         {"type": "CapsuleCollider", "radius": 0.2, "height": 1}]},
      {"components": [{"type": "TerrainCollider", "size": [100, 0, 100]}]},
      {"components": [{"type": "CharacterController", "radius": 0}]}]})",
                                 "lengths.json");
  // The streamed message is evaluated only on failure, so an empty error list is not touched when
  // the check passes.
  ASSERT_TRUE(desc.ok()) << desc.errors.front();  // warnings only: the level still loads
  // Comparing the whole list also proves what stays silent: the terrain's zero y size, the uniform
  // scale of 2 and the valid capsule. One bad element is enough to report a vector, and an
  // object's scale comes before its components.
  EXPECT_EQ(desc.warnings, (std::vector<std::string>{"lengths.json: /objects/0/transform/scale: zero or negative scale [1,-1,1]",
                                                     "lengths.json: /objects/0/components/0/size: zero or negative size [1,0,1]",
                                                     "lengths.json: /objects/1/components/0/radius: zero or negative radius -0.5",
                                                     "lengths.json: /objects/3/components/0/radius: zero or negative radius 0"}));
}

}  // namespace
}  // namespace rf
