#pragma once
// A ball-and-socket joint with a swing cone and a twist limit, the joint of ragdoll bones. It
// ties the rigid body on its own object to `connectedBody`; the pose at the moment the joint is
// made is its rest pose. A ragdoll's bones rest kinematic (following the animation) and fall once
// their rigid bodies are made dynamic.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/physics/collider.h"

namespace rf {

class Rigidbody;

class CharacterJoint : public Component {
 public:
  static constexpr const char* kTypeName = "CharacterJoint";

  Handle<Rigidbody> connectedBody;  // none ties the bone to the world
  Vec3 anchor{0};                   // joint point in this object's local space
  Vec3 axis{1, 0, 0};               // twist axis, local
  float twistLimit = 20;            // degrees either way about `axis`
  float swingLimit1 = 40;           // degrees of cone about the local Y of the joint frame
  float swingLimit2 = 40;           // degrees of cone about the local Z of the joint frame
  bool enableCollision = false;     // let the two bodies collide with each other

  void OnEnable() override;
  void OnDisable() override;
  void RemapReferences(const RefRemap& remap) override { remap(connectedBody); }

 private:
  friend struct detail::PhysicsBody;
  friend class detail::VehicleAction;
  friend class PhysicsSystem;
  detail::BodyLink _link;  // unused body; marks the joint as built when `child` is 1
};

}  // namespace rf
