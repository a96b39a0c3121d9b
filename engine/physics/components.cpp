// The component side of physics: colliders, rigid bodies, wheels and joints tell the world's
// physics when they come and go, and rigid bodies reach their Bullet body for forces.
#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_internal.h"

namespace rf {
namespace {

// Reaches physics through the component's world, so functions callable at other times than
// enabling and disabling check gameObject() first.
PhysicsSystem::Impl& ImplOf(const Component& c) { return PhysicsSystem::Of(c.world()).impl(); }

// The search starts at the object itself and passes over disabled rigid bodies, so a collider
// below one belongs to the next enabled rigid body further up.
Rigidbody* NearestRigidbody(const GameObject* o) {
  for (; o; o = o->parent())
    if (Rigidbody* rb = o->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- colliders

Rigidbody* Collider::attachedRigidbody() const { return NearestRigidbody(gameObject()); }

bool Collider::GetBounds(Vec3& min, Vec3& max) const {
  if (!gameObject() || !isActiveAndEnabled()) return false;
  // A collider enabled or changed since the last sync may have no body yet; syncing applies the
  // pending changes before the link is read.
  ImplOf(*this).SyncStructure();
  detail::PhysicsBody* body = _link.body;
  if (!body) return false;
  btVector3 lo, hi;
  // In a compound the object's own box would cover all its colliders, so only this collider's
  // child shape is measured, at the body pose combined with the child's local pose.
  if (body->compound) {
    const detail::ChildShape& child = body->children[_link.child];
    child.btShape->getAabb(body->object->getWorldTransform() * child.local, lo, hi);
  } else {
    body->object->getCollisionShape()->getAabb(body->object->getWorldTransform(), lo, hi);
  }
  min = FromBt(lo);
  max = FromBt(hi);
  return true;
}

void Collider::OnEnable() { ImplOf(*this).MarkCollider(*this); }
void Collider::OnDisable() { ImplOf(*this).RemoveCollider(*this); }

// A new TriangleMesh is filled instead of editing the current one, so collider copies sharing the
// old mesh keep their triangles.
void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
  auto m = std::make_shared<TriangleMesh>();
  m->vertices = std::move(vertices);
  m->indices = std::move(indices);
  // Integer division drops an incomplete last triangle: 8 indices become 8 / 3 * 3 = 6.
  m->indices.resize(m->indices.size() / 3 * 3);
  // Out-of-range indices become 0 instead of being removed, since removing one would shift the
  // grouping of every triangle after it.
  for (int& i : m->indices)
    if (i < 0 || size_t(i) >= m->vertices.size()) i = 0;
  mesh.Set("", std::move(m));
  // A disabled collider needs no mark here because OnEnable marks it later.
  if (gameObject() && isActiveAndEnabled()) ImplOf(*this).MarkCollider(*this);
}

// Samples are stored row by row along z: with resolutionX 4, sample (2, 1) is at 1 * 4 + 2 = 6. An
// empty grid, or an index past the end of a short array, reads as 0.
float Heightfield::At(int x, int z) const {
  if (resolutionX <= 0 || resolutionZ <= 0 || heights.empty()) return 0;
  x = std::clamp(x, 0, resolutionX - 1);
  z = std::clamp(z, 0, resolutionZ - 1);
  size_t i = size_t(z) * size_t(resolutionX) + size_t(x);
  return i < heights.size() ? heights[i] : 0;
}

std::optional<float> TerrainCollider::HeightAt(float x, float z) const {
  const Heightfield* h = heightfield.get();
  // Interpolation needs a whole cell, hence at least two samples along each axis.
  if (!h || h->resolutionX < 2 || h->resolutionZ < 2 || size.x <= 0 || size.z <= 0) return std::nullopt;
  // Converts metres to grid units: with size.x 100 and 5 samples, x = 30 gives gx = 0.3 * 4 = 1.2,
  // a fifth of the way from sample 1 to sample 2.
  float gx = x / size.x * float(h->resolutionX - 1), gz = z / size.z * float(h->resolutionZ - 1);
  if (gx < 0 || gz < 0 || gx > float(h->resolutionX - 1) || gz > float(h->resolutionZ - 1)) return std::nullopt;
  // Capping the cell at resolution - 2 keeps the far edge valid: with 5 samples, gx = 4 gives ix =
  // 3 and fx = 1, which reads exactly the last sample.
  int ix = std::min(int(gx), h->resolutionX - 2), iz = std::min(int(gz), h->resolutionZ - 2);
  float fx = gx - float(ix), fz = gz - float(iz);
  float a = h->At(ix, iz), b = h->At(ix + 1, iz), c = h->At(ix, iz + 1), d = h->At(ix + 1, iz + 1);
  return heightScale * ((a + (b - a) * fx) * (1 - fz) + (c + (d - c) * fx) * fz);
}

void TerrainCollider::SetHeights(int resolutionX, int resolutionZ, std::vector<float> heights) {
  auto h = std::make_shared<Heightfield>();
  h->resolutionX = std::max(0, resolutionX);
  h->resolutionZ = std::max(0, resolutionZ);
  h->heights = std::move(heights);
  // Surplus samples are cut off and absent ones become 0, so the array matches the resolution.
  h->heights.resize(size_t(h->resolutionX) * size_t(h->resolutionZ), 0.0f);
  heightfield.Set("", std::move(h));
  if (gameObject() && isActiveAndEnabled()) ImplOf(*this).MarkCollider(*this);
}

// ---------------------------------------------------------------- rigid bodies

namespace {
// Returns null while the rigid body is disabled, or if syncing still yields no body. After a
// non-null result callers may use link.body without testing it again.
btRigidBody* BodyOf(Rigidbody& rb, detail::BodyLink& link) {
  if (!rb.gameObject() || !rb.isActiveAndEnabled()) return nullptr;
  if (!link.body) ImplOf(rb).SyncStructure();
  return link.body ? link.body->object.get() : nullptr;
}
}  // namespace

void Rigidbody::OnEnable() {
  auto& impl = ImplOf(*this);
  // Colliders below now belong to this body (triggers learn their new rigid body too).
  for (Collider* c : gameObject()->GetComponentsInChildren<Collider>(false))
    if (c->_link.body) impl.DestroyBody(c->_link.body, true);
  impl.MarkRigidbody(*this);
}

// Only bodies that still name this rigid body are destroyed, so colliders under another rigid body
// further down keep theirs.
void Rigidbody::OnDisable() {
  auto& impl = ImplOf(*this);
  impl.RemoveRigidbody(*this);
  for (Collider* c : gameObject()->GetComponentsInChildren<Collider>(false))
    if (c->_link.body && c->_link.body->rigidbody == this) impl.DestroyBody(c->_link.body, true);
}

void Rigidbody::SetKinematic(bool kinematic) {
  isKinematic = kinematic;
  // Compares with the state last applied to the Bullet body, not the field just written, so
  // repeating the same value does nothing.
  if (btRigidBody* b = BodyOf(*this, _link); b && _link.body->kinematic != kinematic) {
    // Velocities are read before the settings are applied and written back when the body turns
    // dynamic, so it carries on with the motion it had.
    Vec3 v = FromBt(b->getLinearVelocity()), w = FromBt(b->getAngularVelocity());
    ImplOf(*this).ApplyRigidSettings(*_link.body);
    if (!kinematic) {
      b->setLinearVelocity(ToBt(v));
      b->setAngularVelocity(ToBt(w));
    }
  }
}

Vec3 Rigidbody::velocity() const {
  if (_link.body) return FromBt(_link.body->object->getLinearVelocity());
  return _pendingVelocity;
}

void Rigidbody::SetVelocity(Vec3 v) {
  if (btRigidBody* b = BodyOf(*this, _link)) {
    if (isKinematic) return;
    b->setLinearVelocity(ToBt(v));
    // Setting a velocity does not wake a sleeping Bullet body, so it is activated explicitly.
    b->activate(true);
  } else {
    // Without a body the value is held here, and velocity() reports it until a body exists.
    _pendingVelocity = v;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  if (_link.body) return FromBt(_link.body->object->getAngularVelocity());
  return _pendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (btRigidBody* b = BodyOf(*this, _link)) {
    if (isKinematic) return;
    b->setAngularVelocity(ToBt(w));
    b->activate(true);
  } else {
    _pendingAngularVelocity = w;
  }
}

Vec3 Rigidbody::worldCenterOfMass() const {
  if (_link.body) return FromBt(_link.body->object->getCenterOfMassPosition());
  return gameObject() ? transform().position() : Vec3(0);
}

// Force and Impulse are divided by mass, the other two modes are not. For mass 4 and a vector of
// length 8, Force accelerates at 2 and Acceleration at 8, while Impulse changes speed by 2 and
// VelocityChange by 8.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  btRigidBody* b = BodyOf(*this, _link);
  if (!b || _link.body->kinematic) return;
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(f); break;
    case ForceMode::Acceleration: b->applyCentralForce(f * _link.body->mass); break;
    case ForceMode::Impulse: b->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + f); break;
  }
  b->activate(true);
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
  btRigidBody* b = BodyOf(*this, _link);
  if (!b || _link.body->kinematic) return;
  // Bullet takes the point of application as a world-axis offset from the centre of mass, not as a
  // world position.
  btVector3 rel = ToBt(position) - b->getCenterOfMassPosition();
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b->applyForce(f, rel); break;
    case ForceMode::Acceleration: b->applyForce(f * _link.body->mass, rel); break;
    case ForceMode::Impulse: b->applyImpulse(f, rel); break;
    // Scaling by mass makes the centre of mass change velocity by exactly `force`; the offset adds
    // spin as well.
    case ForceMode::VelocityChange: b->applyImpulse(f * _link.body->mass, rel); break;
  }
  b->activate(true);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  btRigidBody* b = BodyOf(*this, _link);
  if (!b || _link.body->kinematic) return;
  btVector3 t = ToBt(torque);
  btMatrix3x3 inertia = b->getInvInertiaTensorWorld();
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    case ForceMode::Acceleration:
      // Torque is inertia times angular acceleration, and Bullet stores the inverse tensor, so it
      // is inverted back. A singular tensor, as when an axis cannot turn, has no inverse and the
      // torque is applied unscaled.
      b->applyTorque(inertia.determinant() != 0 ? inertia.inverse() * t : t);
      break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + t); break;
  }
  b->activate(true);
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  btRigidBody* b = BodyOf(*this, _link);
  if (!b || _link.body->kinematic) return;
  btVector3 lo, hi;
  b->getAabb(lo, hi);
  // The closest point of the body's bounding box takes the push. A blast centre inside the box is
  // its own closest point, giving distance 0 and full force.
  Vec3 nearest = glm::clamp(position, FromBt(lo), FromBt(hi));
  float distance = math::Length(nearest - position);
  if (radius > 0 && distance >= radius) return;
  // Falls off linearly: at distance 2.5 with radius 10 the scale is 0.75. A radius of 0 or less
  // means full force at any distance.
  float scale = radius > 0 ? 1 - distance / radius : 1;
  // Lowering the origin tilts the push upward, while the falloff still uses the real blast
  // position.
  Vec3 from = position - Vec3(0, upwardsModifier, 0);
  Vec3 dir = nearest - from;
  // With the centre inside the box and no upward shift, the direction has no length; the centre of
  // mass is tried next, then straight up.
  if (math::Length(dir) < 1e-4f) dir = worldCenterOfMass() - from;
  if (math::Length(dir) < 1e-4f) dir = math::kUp;
  AddForceAtPosition(math::Normalize(dir) * force * scale, nearest, mode);
}

void Rigidbody::Sleep() {
  if (btRigidBody* b = BodyOf(*this, _link); b && !_link.body->kinematic) {
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
  }
}

void Rigidbody::WakeUp() {
  if (btRigidBody* b = BodyOf(*this, _link)) b->activate(true);
}

// Kinematic bodies are never reported as sleeping, nor is a component without a body.
bool Rigidbody::IsSleeping() const {
  return _link.body && !_link.body->kinematic && !_link.body->object->isActive();
}

// ---------------------------------------------------------------- wheels

void WheelCollider::OnEnable() {
  // A wheel has no body of its own: it marks the rigid body above it, and without one nothing is
  // marked.
  if (Rigidbody* rb = attachedRigidbody()) ImplOf(*this).MarkRigidbody(*rb);
}

void WheelCollider::OnDisable() { ImplOf(*this).RemoveWheel(*this); }

Rigidbody* WheelCollider::attachedRigidbody() const { return NearestRigidbody(gameObject()); }

// The values are clamped to at least one step and stored, then passed on at once if a vehicle
// exists. The vehicle belongs to the body, so the setting is not limited to this wheel.
void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove) {
  _threshold = std::max(0.0f, speedThreshold);
  _stepsBelow = std::max(1, stepsBelow);
  _stepsAbove = std::max(1, stepsAbove);
  if (_link.body && _link.body->vehicle)
    _link.body->vehicle->SetSubsteps(_threshold, _stepsBelow, _stepsAbove);
}

bool WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  if (gameObject() && isActiveAndEnabled() && !_link.body) ImplOf(*this).SyncStructure();
  // Without a vehicle the outputs are still written, with the object's own pose or the identity at
  // the origin, and false tells the caller so.
  if (!_link.body || !_link.body->vehicle) {
    position = gameObject() ? transform().position() : Vec3(0);
    rotation = gameObject() ? transform().rotation() : math::kIdentity;
    return false;
  }
  _link.body->vehicle->WheelPose(_link.child, position, rotation);
  return true;
}

bool WheelCollider::isGrounded() const {
  if (!_link.body || !_link.body->vehicle) return false;
  return _link.body->vehicle->Wheel(_link.child).m_raycastInfo.m_isInContact;
}

float WheelCollider::rpm() const {
  if (!_link.body || !_link.body->vehicle) return 0;
  return _link.body->vehicle->Rpm(_link.child);
}

// ---------------------------------------------------------------- joints

void CharacterJoint::OnEnable() { ImplOf(*this).MarkJoint(*this); }
void CharacterJoint::OnDisable() { ImplOf(*this).RemoveJoint(*this); }

}  // namespace rf
