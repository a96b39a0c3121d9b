// Wheels on Bullet's raycast vehicle. Each wheel casts a ray down from the top of its suspension;
// the spring, damper, motor and brake act on the chassis. Slow cars are sub-stepped so their stiff
// springs stay calm.
#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_internal.h"

namespace rf::detail {
namespace {

/// The wheels' ground ray: ignores the car itself, trigger volumes and layers the car's layer
/// does not collide with.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
  const btCollisionObject* chassis;
  uint32_t layers;
  WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* c, uint32_t l)
      : ClosestRayResultCallback(from, to), chassis(c), layers(l) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == chassis) return false;
    const PhysicsBody* b = PhysicsSystem::Impl::BodyOf(o);
    if (!b || b->kind == BodyKind::Trigger || !b->inWorld) return false;
    if (!LayersCollide(layers, b->layerBits)) return false;
    // Cars park for long stretches with every wheel probing every sub-step: the ground's
    // boxes are met in closed form.
    return !(o->hasContactResponse() && ClosestRayPrimitive(const_cast<WheelRay&>(*this), o));
  }
};

}  // namespace

VehicleAction::VehicleAction(PhysicsBody& body, std::vector<WheelCollider*> wheels,
                             btDynamicsWorld& world)
    : _body(body), _world(world) {
  _vehicle = std::make_unique<btRaycastVehicle>(_tuning, body.object.get(), this);
  _vehicle->setCoordinateSystem(0, 1, 2);
  btTransform inv = body.object->getWorldTransform().inverse();
  for (WheelCollider* w : wheels) {
    btVector3 connection = inv * ToBt(w->transform().position());
    _vehicle->addWheel(connection, btVector3(0, -1, 0), btVector3(-1, 0, 0),
                       std::max(0.01f, w->suspensionDistance), w->radius, _tuning, connection.z() > 0);
    w->_link.body = &body;
    w->_link.child = int(_wheels.size());
    _wheels.emplace_back(w);
  }
  if (!wheels.empty())
    SetSubsteps(wheels[0]->substepThreshold(), wheels[0]->substepsBelow(),
                wheels[0]->substepsAbove());
  ApplySettings(_subDt);
  _vehicle->resetSuspension();
  for (int i = 0; i < _vehicle->getNumWheels(); ++i) _vehicle->updateWheelTransform(i, false);
  // Bullet never puts a car to sleep (it would stop answering its wheels): it rests on its own
  // terms (updateAction).
  body.object->setActivationState(DISABLE_DEACTIVATION);
}

VehicleAction::~VehicleAction() {
  for (auto& h : _wheels)
    if (WheelCollider* w = h.Get(); w && w->_link.body == &_body) w->_link.body = nullptr;
}

void VehicleAction::SetSubsteps(float threshold, int below, int above) {
  _threshold = std::max(0.0f, threshold);
  _below = std::max(1, below);
  _above = std::max(1, above);
}

void VehicleAction::ApplySettings(float subDt) {
  float mass = std::max(1e-3f, _body.mass);
  for (int i = 0; i < int(_wheels.size()); ++i) {
    WheelCollider* w = _wheels[i].Get();
    if (!w) continue;
    btWheelInfo& info = _vehicle->getWheelInfo(i);
    float radius = std::max(0.01f, w->radius);
    info.m_wheelsRadius = radius;
    info.m_suspensionRestLength1 = std::max(0.01f, w->suspensionDistance);
    info.m_maxSuspensionTravelCm = std::max(1.0f, w->suspensionDistance * 100);
    // Bullet scales spring and damper by the chassis mass; ours are in newtons.
    info.m_suspensionStiffness = std::max(0.0f, w->suspensionSpring.spring) / mass;
    info.m_wheelsDampingCompression = std::max(0.0f, w->suspensionSpring.damper) / mass;
    info.m_wheelsDampingRelaxation = info.m_wheelsDampingCompression;
    info.m_maxSuspensionForce = mass * 1000;
    info.m_frictionSlip = std::max(0.0f, w->frictionSlip);
    info.m_rollInfluence = std::clamp(w->rollInfluence, 0.0f, 1.0f);
    _vehicle->applyEngineForce(w->motorTorque / radius, i);
    // The brake caps the rolling impulse of one sub-step.
    _vehicle->setBrake(std::max(0.0f, w->brakeTorque) / radius * subDt, i);
    _vehicle->setSteeringValue(glm::radians(w->steerAngle), i);
  }
}

namespace {
// Slower than this, undriven and on every wheel for kRestAfter seconds, a car rests.
constexpr float kRestSpeed = 0.02f;  // m/s, and rad/s turning
constexpr float kRestAfter = 1.0f;
}  // namespace

void VehicleAction::RememberControls() {
  _restControls.clear();
  for (const auto& h : _wheels)
    if (const WheelCollider* w = h.Get()) _restControls.insert(_restControls.end(), {w->motorTorque, w->brakeTorque, w->steerAngle});
}

bool VehicleAction::SameControls() const {
  size_t k = 0;
  for (const auto& h : _wheels) {
    const WheelCollider* w = h.Get();
    if (!w) continue;
    if (k + 3 > _restControls.size() || _restControls[k] != w->motorTorque || _restControls[k + 1] != w->brakeTorque ||
        _restControls[k + 2] != w->steerAngle)
      return false;
    k += 3;
  }
  return k == _restControls.size();
}

bool VehicleAction::Driven() const {
  for (const auto& h : _wheels)
    if (const WheelCollider* w = h.Get(); w && w->motorTorque != 0) return true;
  return false;
}

void VehicleAction::updateAction(btCollisionWorld*, btScalar dt) {
  btRigidBody& chassis = *_body.object;
  if (_resting) {
    // Still asleep and asked for nothing new: nothing to do. Otherwise it answers its wheels again.
    if (chassis.getActivationState() == ISLAND_SLEEPING && SameControls()) return;
    _resting = false;
    _stillFor = 0;
    chassis.forceActivationState(DISABLE_DEACTIVATION);
    chassis.activate(true);
  }
  float speed = chassis.getLinearVelocity().length();
  int steps = std::max(1, SubstepsFor(speed));
  _subDt = dt / float(steps);
  // The wheels run before the step: they see the velocity gravity is about to give, so a braked
  // car on a slope holds instead of creeping by one step of gravity each step.
  btVector3 fall = chassis.getGravity() * dt;
  chassis.setLinearVelocity(chassis.getLinearVelocity() + fall);
  for (int s = 0; s < steps; ++s) {
    ApplySettings(_subDt);
    _vehicle->updateVehicle(_subDt);
  }
  chassis.setLinearVelocity(chassis.getLinearVelocity() - fall);

  // Standing still: the wheels' push has just cancelled the velocity the step's gravity brings.
  bool still = !Driven() && (chassis.getLinearVelocity() + fall).length() < kRestSpeed &&
               chassis.getAngularVelocity().length() < kRestSpeed;
  for (int i = 0; still && i < _vehicle->getNumWheels(); ++i) still = _vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
  _stillFor = still ? _stillFor + float(dt) : 0;
  if (_stillFor >= kRestAfter) {
    _resting = true;
    chassis.setLinearVelocity(btVector3(0, 0, 0));
    chassis.setAngularVelocity(btVector3(0, 0, 0));
    chassis.forceActivationState(ISLAND_SLEEPING);
    RememberControls();
  }
}

void* VehicleAction::castRay(const btVector3& from, const btVector3& to,
                             btVehicleRaycasterResult& result) {
  WheelRay ray(from, to, _body.object.get(), _body.layerBits);
  _world.rayTest(from, to, ray);
  if (!ray.hasHit()) return nullptr;
  auto* hit = const_cast<btRigidBody*>(btRigidBody::upcast(ray.m_collisionObject));
  if (!hit || !hit->hasContactResponse()) return nullptr;
  result.m_hitPointInWorld = ray.m_hitPointWorld;
  result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
  result.m_distFraction = ray.m_closestHitFraction;
  return hit;
}

void VehicleAction::WheelPose(int i, Vec3& position, Quat& rotation) const {
  const btWheelInfo& info = _vehicle->getWheelInfo(i);
  const btTransform& chassis = _body.object->getWorldTransform();
  btVector3 local = info.m_chassisConnectionPointCS +
                    info.m_wheelDirectionCS * info.m_raycastInfo.m_suspensionLength;
  position = FromBt(chassis * local);
  WheelCollider* w = _wheels[i].Get();
  float steer = w ? glm::radians(w->steerAngle) : 0.0f;
  rotation = FromBt(chassis.getRotation()) * glm::angleAxis(steer, math::kUp) *
             glm::angleAxis(float(info.m_rotation), math::kRight);
}

float VehicleAction::Rpm(int i) const {
  const btWheelInfo& info = _vehicle->getWheelInfo(i);
  if (_subDt <= 0) return 0;
  return float(info.m_deltaRotation) / _subDt * 60.0f / (2 * float(M_PI));
}

}  // namespace rf::detail
