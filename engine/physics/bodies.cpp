// Building Bullet bodies from components: shapes from colliders, static, trigger and mover
// bodies, compound rigid bodies with their wheels, ragdoll joints, and taking them apart again.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/bullet_internal.h"

namespace rf {
namespace {
// Shapes are built from magnitudes, so a mirrored object of scale (-2, 1, 1) gets the same shape
// sizes as one of (2, 1, 1).
Vec3 AbsScale(Vec3 s) { return glm::abs(s); }
}  // namespace
// Makes the Bullet shape for one collider and sets child.local to its offset in the collider
// object's frame, without rotation; BuildRigid puts the object's place in the body in front of
// that. Returns false, leaving btShape null, when mesh or terrain data is missing or unusable.
// Both callers pass a scale without negative parts.
bool PhysicsSystem::Impl::BuildChild(detail::ChildShape& child, Collider& c, Vec3 scale) {
  using Kind = ColliderShape::Kind;
  ColliderShape s = c.shape();
  child.collider = &c;
  child.shape = s;
  child.center = c.center;
  child.scale = scale;
  child.layer = c.gameObject()->layer();
  Vec3 offset = c.center * scale;
  switch (s.kind) {
    case Kind::Box: {
      // Bullet takes half extents. The floor of 1e-3 keeps a flat box, such as one of size (1, 0,
      // 1), from having no thickness.
      Vec3 half = glm::max(glm::abs(s.size * scale) * 0.5f, Vec3(1e-3f));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // Thin boxes need a margin below 0.04, or it would take up the whole half extent: a smallest
      // half extent of 0.05 gives 0.01.
      box->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.2f));
      child.btShape = std::move(box);
      break;
    }
    case Kind::Sphere:
      child.btShape = std::make_unique<btSphereShape>(
          std::max(1e-3f, s.radius * std::max({scale.x, scale.y, scale.z})));
      break;
    case Kind::Capsule: {
      int axis = std::clamp(s.direction, 0, 2);
      float along = scale[axis];
      float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      float r = std::max(1e-3f, s.radius * across);
      // Bullet's capsule height is the cylinder between the caps, while the collider's covers the
      // whole length. Height 2 and radius 0.5 at scale 1 give h = 1; with the length scaled by 2
      // alone, h = 3. A capsule shorter than its two caps ends up as a sphere.
      float h = std::max(0.0f, s.height * along - 2 * r);
      if (axis == 0) child.btShape = std::make_unique<btCapsuleShapeX>(r, h);
      else if (axis == 2) child.btShape = std::make_unique<btCapsuleShapeZ>(r, h);
      else child.btShape = std::make_unique<btCapsuleShape>(r, h);
      break;
    }
    case Kind::Mesh: {
      auto& mc = static_cast<MeshCollider&>(c);
      if (!mc.mesh || mc.mesh->indices.size() < 3 || mc.mesh->vertices.empty()) return false;
      auto mesh = mc.mesh.shared();
      for (int i : mesh->indices)
        if (i < 0 || size_t(i) >= mesh->vertices.size()) return false;  // a bad file
      // Bullet reads the index and vertex arrays in place, so the mesh has to live as long as the
      // shape.
      child.keepAlive = mesh;
      child.meshArrays = std::make_unique<btTriangleIndexVertexArray>(
          int(mesh->indices.size() / 3), const_cast<int*>(mesh->indices.data()), 3 * sizeof(int),
          int(mesh->vertices.size()), const_cast<float*>(&mesh->vertices[0].x), sizeof(Vec3));
      auto shape = std::make_unique<btBvhTriangleMeshShape>(child.meshArrays.get(), true, false);
      if (scale != Vec3(1))
        shape->setLocalScaling(ToBt(scale));
      else
        shape->buildOptimizedBvh();
      child.btShape = std::move(shape);
      break;
    }
    case Kind::Terrain: {
      auto& tc = static_cast<TerrainCollider&>(c);
      auto hf = tc.heightfield.shared();
      // At least two samples a side are needed to form a cell, and the division by resolution - 1
      // below relies on it.
      if (!hf || hf->resolutionX < 2 || hf->resolutionZ < 2 ||
          hf->heights.size() < size_t(hf->resolutionX) * size_t(hf->resolutionZ))
        return false;
      auto [lo, hi] = std::minmax_element(hf->heights.begin(), hf->heights.end());
      // A flat field would have a height range of zero, so the top is kept at least 1e-3 above the
      // bottom.
      float minH = *lo, maxH = std::max(*hi, *lo + 1e-3f);
      child.keepAlive = hf;
      auto shape = std::make_unique<btHeightfieldTerrainShape>(
          hf->resolutionX, hf->resolutionZ, hf->heights.data(), minH, maxH, 1, false);
      // Samples sit one unit apart in Bullet's shape, so the scale is the cell size: 101 samples
      // over a size of 100 give cells of 1.
      Vec3 cell(tc.size.x / float(hf->resolutionX - 1), tc.heightScale, tc.size.z / float(hf->resolutionZ - 1));
      shape->setLocalScaling(ToBt(cell * scale));
      // Bullet centres a heightfield on the middle of its box, while the collider's origin is its
      // low corner. Heights from 0 to 0.5 with a heightScale of 20 therefore lift the shape by 5.
      offset += Vec3(tc.size.x * 0.5f, (minH + maxH) * 0.5f * tc.heightScale, tc.size.z * 0.5f) * scale;
      child.btShape = std::move(shape);
      break;
    }
  }
  child.local = btTransform(btQuaternion::getIdentity(), ToBt(offset));
  return true;
}

// Builds a body with a single shape for a static collider, a trigger or a character. The shape's
// offset goes into the body's world pose, as there is no compound to hold it.
void PhysicsSystem::Impl::BuildStatic(Collider& c, detail::BodyKind kind) {
  auto body = std::make_unique<detail::PhysicsBody>();
  body->kind = kind;
  body->owner = c.gameObject();
  body->ownerHandle = c.gameObject();
  if (kind == detail::BodyKind::Trigger) {
    // A trigger with an attached rigid body counts as Mobile(), one without does not.
    body->rigidbody = c.attachedRigidbody();
    body->rigidbodyHandle = body->rigidbody;
  }
  Vec3 scale = kind == detail::BodyKind::Character ? Vec3(1) : AbsScale(c.transform().lossyScale());
  body->children.emplace_back();
  detail::ChildShape& child = body->children.back();
  if (!BuildChild(child, c, scale)) {
    // The half-made body is dropped here before anything links to it; only the collider's handle
    // is kept, for the retry.
    unbuilt.emplace_back(&c);
    return;
  }
  // A character's centre is not part of its body pose: the shape sits right at the pose OwnerPose
  // gives.
  if (kind == detail::BodyKind::Character) child.local.setIdentity();
  btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, child.btShape.get());
  ci.m_friction = c.material.friction;
  ci.m_restitution = c.material.bounciness;
  body->object = std::make_unique<btRigidBody>(ci);
  btRigidBody& o = *body->object;
  o.setUserPointer(body.get());
  if (kind != detail::BodyKind::Static) {
    int flags = o.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kind == detail::BodyKind::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Zero mass made Bullet mark the body static, so that flag is cleared as the kinematic one is
    // set.
    o.setCollisionFlags(flags & ~btCollisionObject::CF_STATIC_OBJECT);
    o.setActivationState(DISABLE_DEACTIVATION);
  }
  // Has to be set before AddToWorld, which leaves out a character whose collisions are off.
  if (kind == detail::BodyKind::Character)
    body->detectCollisions = static_cast<CharacterController&>(c).detectCollisions;
  btTransform pose = body->OwnerPose() * child.local;
  o.setWorldTransform(pose);
  o.setInterpolationWorldTransform(pose);
  body->layerBits = layers::Bit(child.layer);
  body->syncedVersion = c.transform().version();
  c._link.body = body.get();
  c._link.child = 0;
  detail::PhysicsBody* raw = body.get();
  bodies.push_back(std::move(body));
  AddToWorld(*raw);
}

// Gathers the active, solid colliders at and below the rigid body into one compound, applies the
// component's settings, then adds the body to the world and gives it its wheels. Bodies that
// already hold one of these colliders are taken apart on the way.
void PhysicsSystem::Impl::BuildRigid(Rigidbody& rb) {
  auto body = std::make_unique<detail::PhysicsBody>();
  body->kind = detail::BodyKind::Rigid;
  body->owner = rb.gameObject();
  body->ownerHandle = rb.gameObject();
  body->rigidbody = &rb;
  body->rigidbodyHandle = &rb;
  // A root object has depth 0, its grandchild 2.
  for (const GameObject* o = rb.gameObject(); o->parent(); o = o->parent()) ++body->depth;
  const Transform& rt = rb.transform();
  Quat invRot = glm::inverse(rt.rotation());
  body->compound = std::make_unique<btCompoundShape>(true);
  const PhysicMaterial* material = nullptr;
  for (Collider* c : rb.gameObject()->GetComponentsInChildren<Collider>(false)) {
    if (!c->isActiveAndEnabled() || c->isTrigger || dynamic_cast<CharacterController*>(c)) continue;
    // Colliders under a nested rigid body belong to that one.
    if (c->attachedRigidbody() != &rb) continue;
    // No remark, since the collider is linked to the new body a few lines below; queueing it would
    // have it handled again. If this was the same rigid body's old compound, its velocity is saved
    // and picked up further down.
    if (c->_link.body) DestroyBody(c->_link.body, false);
    detail::ChildShape child;
    if (!BuildChild(child, *c, AbsScale(c->transform().lossyScale()))) continue;
    child.objectOffset = invRot * (c->transform().position() - rt.position());
    child.objectRotation = invRot * c->transform().rotation();
    // Read from right to left: collider to its object, then object to body. The body frame has no
    // scale, as the scale is already in the shape and its offset.
    child.local = ToBt(child.objectOffset, child.objectRotation) * child.local;
    body->compound->addChildShape(child.local, child.btShape.get());
    c->_link.body = body.get();
    // Taken before the push, so that the number is the child's index both in `children` and in the
    // compound.
    c->_link.child = int(body->children.size());
    body->layerBits |= layers::Bit(child.layer);
    // A Bullet body has one friction and one bounciness, so the first collider that was built sets
    // them for the whole compound.
    if (!material) material = &c->material;
    body->children.push_back(std::move(child));
  }
  bool empty = body->children.empty();
  if (empty) {
    // A body without colliders still falls; a tiny sphere that touches nothing gives Bullet a shape.
    body->children.emplace_back();
    body->children.back().btShape = std::make_unique<btSphereShape>(0.01f);
    body->compound->addChildShape(btTransform::getIdentity(), body->children.back().btShape.get());
    body->layerBits = layers::Bit(rb.gameObject()->layer());
  }
  // The mass of 1 is a placeholder that ApplyRigidSettings replaces, along with the inertia.
  btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, body->compound.get());
  if (material) {
    ci.m_friction = material->friction;
    ci.m_restitution = material->bounciness;
  }
  body->object = std::make_unique<btRigidBody>(ci);
  btRigidBody& o = *body->object;
  o.setUserPointer(body.get());
  if (empty) o.setCollisionFlags(o.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  btTransform pose = body->OwnerPose();
  o.setWorldTransform(pose);
  o.setInterpolationWorldTransform(pose);
  body->kinematic = !rb.isKinematic;  // force the first apply
  ApplyRigidSettings(*body);
  if (!rb.isKinematic) {
    // Velocities kept by DestroyBody come back here, so a falling body goes on falling after a
    // rebuild.
    o.setLinearVelocity(ToBt(rb._pendingVelocity));
    o.setAngularVelocity(ToBt(rb._pendingAngularVelocity));
  }
  body->syncedVersion = rt.version();
  rb._link.body = body.get();
  detail::PhysicsBody* raw = body.get();
  bodies.push_back(std::move(body));
  std::vector<WheelCollider*> wheels;
  for (WheelCollider* w : rb.gameObject()->GetComponentsInChildren<WheelCollider>(false))
    if (w->isActiveAndEnabled() && w->attachedRigidbody() == &rb) wheels.push_back(w);
  AddToWorld(*raw);
  if (!wheels.empty()) {
    raw->vehicle = std::make_unique<detail::VehicleAction>(*raw, std::move(wheels), *dynamics);
  }
}

// Copies the component's settings to the Bullet body. It can run on a body inside or outside the
// world; only a switch between kinematic and dynamic takes one out and puts it back.
void PhysicsSystem::Impl::ApplyRigidSettings(detail::PhysicsBody& b) {
  Rigidbody* rb = b.rigidbodyHandle.Get();
  if (!rb) return;
  btRigidBody& o = *b.object;
  bool kinematicChanged = b.kinematic != rb->isKinematic;
  bool wasInWorld = b.inWorld;
  // The broadphase pairs kinematic and dynamic bodies differently, so the body leaves before its
  // flags change and joins again after. RemoveFromWorld clears inWorld, hence the saved copy.
  if (kinematicChanged && wasInWorld) RemoveFromWorld(b);
  // Bullet takes a mass of zero as immovable, so a dynamic body keeps at least 1e-3.
  b.mass = std::max(1e-3f, rb->mass);
  // Clamped because a negative drag would become negative damping below. A drag of 1 becomes about
  // 0.63, which leaves some 37% of the speed after a second.
  b.drag = std::max(0.0f, rb->drag);
  b.angularDrag = std::max(0.0f, rb->angularDrag);
  b.useGravity = rb->useGravity;
  b.kinematic = rb->isKinematic;
  int flags = o.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                        btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) {
    o.setMassProps(0, btVector3(0, 0, 0));
    // setMassProps with zero mass sets the static flag again; writing the flags read earlier
    // removes it.
    o.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    o.setActivationState(DISABLE_DEACTIVATION);
  } else {
    btVector3 inertia(0, 0, 0);
    b.compound->calculateLocalInertia(b.mass, inertia);
    o.setMassProps(b.mass, inertia);
    o.setCollisionFlags(flags);
    // Has to be forced: the plain setter does not leave DISABLE_DEACTIVATION, which a body that
    // was kinematic still has.
    o.forceActivationState(b.vehicle ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    o.activate(true);
  }
  o.updateInertiaTensor();
  // Per-second drag as Bullet's per-step damping fraction.
  o.setDamping(1 - std::exp(-b.drag), 1 - std::exp(-b.angularDrag));
  if (b.useGravity) {
    // The flag decides whether the world's own gravity is handed to this body.
    o.setFlags(o.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    o.setGravity(ToBt(gravity));
  } else {
    o.setFlags(o.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    o.setGravity(btVector3(0, 0, 0));
  }
  if (kinematicChanged && wasInWorld) {
    AddToWorld(b);
    // The switch may have given a joint its first dynamic body or taken away its last.
    UpdateJointPresence();
  }
}

void PhysicsSystem::Impl::AddToWorld(detail::PhysicsBody& b) {
  if (b.inWorld) return;
  // inWorld stays false, so a later call can still add the character once its collisions are on.
  if (b.kind == detail::BodyKind::Character && !b.detectCollisions) return;
  if (b.kind == detail::BodyKind::Character || b.kind == detail::BodyKind::Trigger) {
    // Movers and triggers are placed by game code and carry no velocity of their own into the
    // solver (a mover's move leaves it none): kept out of the step's lists of moving bodies, the
    // step never visits them.
    dynamics->addCollisionObject(b.object.get(), int(b.layerBits), -1);
    b.object->setActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
    return;
  }
  dynamics->addRigidBody(b.object.get(), int(b.layerBits), -1);
  if (b.kind == detail::BodyKind::Rigid && !b.kinematic) {
    // addRigidBody sets world gravity on every dynamic body.
    if (!b.useGravity) b.object->setGravity(btVector3(0, 0, 0));
  } else if (b.kind != detail::BodyKind::Static) {
    // Only kinematic rigid bodies get here, as characters and triggers returned above.
    b.object->setActivationState(DISABLE_DEACTIVATION);
  }
  b.inWorld = true;
}

void PhysicsSystem::Impl::RemoveFromWorld(detail::PhysicsBody& b) {
  if (!b.inWorld) return;
  // Works for bodies added either way, since Bullet passes rigid bodies on to removeRigidBody.
  dynamics->removeCollisionObject(b.object.get());
  b.inWorld = false;
}

// Unlinks a body from joints, colliders and its rigid body component, then frees it; the pointer
// is dead on return. With `remark` the components are queued for a rebuild, without it the caller
// takes care of them.
void PhysicsSystem::Impl::DestroyBody(detail::PhysicsBody* body, bool remark) {
  for (size_t i = 0; i < joints.size();) {
    Joint& j = *joints[i];
    if (j.a == body || j.b == body) {
      // The joints go first, as their constraints refer to the Bullet body. Their components are
      // queued whatever `remark` says, so that they can be joined to the new body.
      if (CharacterJoint* cj = j.joint.Get()) dirtyJoints.emplace_back(cj);
      DestroyJoint(j);
      joints.erase(joints.begin() + i);
    } else {
      ++i;
    }
  }
  body->vehicle.reset();
  RemoveFromWorld(*body);
  for (auto& child : body->children)
    if (Collider* c = child.collider.Get()) {
      // The collider may already be linked to a newer body, and that link must stay.
      if (c->_link.body == body) c->_link.body = nullptr;
      if (remark) dirtyColliders.emplace_back(c);
    }
  if (body->kind == detail::BodyKind::Rigid)
    if (Rigidbody* rb = body->rigidbodyHandle.Get()) {
      if (!body->kinematic) {
        // Read while the Bullet body still exists; BuildRigid starts the next one with these.
        rb->_pendingVelocity = FromBt(body->object->getLinearVelocity());
        rb->_pendingAngularVelocity = FromBt(body->object->getAngularVelocity());
      }
      rb->_link.body = nullptr;
      if (remark) dirtyRigidbodies.emplace_back(rb);
    }
  auto it = std::find_if(bodies.begin(), bodies.end(), [body](auto& p) { return p.get() == body; });
  if (it != bodies.end()) {
    // Swapping with the last entry avoids shifting the list, but changes the order of `bodies`.
    std::swap(*it, bodies.back());
    bodies.pop_back();
  }
}

// ---------------------------------------------------------------- joints

void PhysicsSystem::Impl::BuildJoint(CharacterJoint& j) {
  Rigidbody* own = j.GetComponent<Rigidbody>();
  if (!own || !own->isActiveAndEnabled() || !own->_link.body) return;
  Rigidbody* other = j.connectedBody.Get();
  if (other && (!other->isActiveAndEnabled() || !other->_link.body)) return;
  auto joint = std::make_unique<Joint>();
  joint->joint = &j;
  joint->a = own->_link.body;
  // Null ties the joint to a fixed point in the world.
  joint->b = other ? other->_link.body : nullptr;
  const Transform& t = j.transform();
  // Bullet's cone-twist joint twists about its frame's X axis, so X is turned onto the joint's
  // axis.
  Quat frameRot = math::FromToRotation(math::kRight, math::Normalize(j.axis));
  btTransform frameA = ToBt(j.anchor * glm::abs(t.lossyScale()), frameRot);
  btTransform worldA = joint->a->object->getWorldTransform() * frameA;
  if (joint->b) {
    // Both frames describe the same place in the world now, so the pose at build time is the
    // joint's rest pose.
    btTransform frameB = joint->b->object->getWorldTransform().inverse() * worldA;
    joint->constraint = std::make_unique<btConeTwistConstraint>(*joint->a->object, *joint->b->object,
                                                                frameA, frameB);
  } else {
    joint->constraint = std::make_unique<btConeTwistConstraint>(*joint->a->object, frameA);
  }
  joint->constraint->setLimit(glm::radians(j.swingLimit2), glm::radians(j.swingLimit1),
                              glm::radians(std::abs(j.twistLimit)));
  j._link.child = 1;
  joints.push_back(std::move(joint));
}

// Leaves the entry in `joints`; the caller erases it, as DestroyBody does.
void PhysicsSystem::Impl::DestroyJoint(Joint& j) {
  if (j.inWorld) dynamics->removeConstraint(j.constraint.get());
  j.inWorld = false;
  if (CharacterJoint* cj = j.joint.Get()) cj->_link.child = 0;
}

void PhysicsSystem::Impl::UpdateJointPresence() {
  // Bullet cannot solve a joint between two bodies that do not move, so a ragdoll's joints join
  // the world only once one of their bones is dynamic.
  for (auto& j : joints) {
    bool active = j->a->Dynamic() || (j->b && j->b->Dynamic());
    // Skipping unchanged joints keeps a constraint from being added or removed twice.
    if (active == j->inWorld) continue;
    if (active) {
      CharacterJoint* cj = j->joint.Get();
      // The second argument turns off collisions between the joined bodies; they are also off when
      // the component is gone.
      dynamics->addConstraint(j->constraint.get(), !(cj && cj->enableCollision));
    } else {
      dynamics->removeConstraint(j->constraint.get());
    }
    j->inWorld = active;
  }
}

}  // namespace rf
