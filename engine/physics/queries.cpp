// Scene queries: rays, segments, sphere casts and overlaps, filtered by layer mask and trigger
// policy. Casts pass through the colliders they start in, so a character's own capsule never
// stops its ground check.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/bullet_internal.h"

namespace rf {
namespace {

using detail::BodyKind;
using detail::PhysicsBody;

constexpr float kLongest = 1e5f;  // what an unlimited cast means, metres

/// Where the segment p + t d (t in 0..1) enters the capsule whose core runs along the unit
/// `axis` from -half to half about the origin, with radius r: true with t and the outward normal
/// (of length one at the surface), false for a miss, nullopt when it starts inside.
std::optional<bool> SegmentIntoCapsule(const btVector3& p, const btVector3& d, const btVector3& axis, float half,
                                       float r, float& t, btVector3& n) {
  auto along = [&](const btVector3& v) { return float(v.dot(axis)); };
  if ((p - axis * std::clamp(along(p), -half, half)).length2() <= r * r) return std::nullopt;
  float best = 2;
  // The side: the segment against the endless cylinder, kept where it lies between the ends.
  const btVector3 pa = p - axis * along(p), da = d - axis * along(d);
  const float a = float(da.length2()), b = float(pa.dot(da)), c = float(pa.length2()) - r * r;
  if (a > 1e-12f && c > 0) {
    const float disc = b * b - a * c;
    if (disc >= 0) {
      const float tc = (-b - std::sqrt(disc)) / a;
      if (tc >= 0 && tc <= 1 && std::abs(along(p + d * tc)) <= half) {
        best = tc;
        n = (pa + da * tc) / r;
      }
    }
  }
  // The ends: spheres about the core's end points.
  for (float end : {-half, half}) {
    const btVector3 o = p - axis * end;
    const float ea = float(d.length2()), eb = float(o.dot(d)), ec = float(o.length2()) - r * r;
    const float disc = eb * eb - ea * ec;
    if (ea < 1e-12f || disc < 0) continue;
    const float te = (-eb - std::sqrt(disc)) / ea;
    if (te >= 0 && te < best) {
      best = te;
      n = (o + d * te) / r;
    }
  }
  if (best > 1) return false;
  t = best;
  return true;
}

bool HitsTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

struct Filter {
  LayerMask mask;
  bool triggers;
  bool Accepts(const btBroadphaseProxy* proxy) const {
    if ((uint32_t(proxy->m_collisionFilterGroup) & mask) == 0) return false;
    const PhysicsBody* b =
        PhysicsSystem::Impl::BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return b && (triggers || b->kind != BodyKind::Trigger);
  }
  /// The collider behind a hit on compound child `child`, when the mask takes its layer.
  Collider* ColliderOf(const PhysicsBody* b, int child) const {
    if (!b) return nullptr;
    Collider* c = b->ColliderAt(b->compound ? child : 0);
    if (!c || !(layers::Bit(c->gameObject()->layer()) & mask)) return nullptr;
    return c;
  }
};

int ChildOf(const PhysicsBody* b, const btCollisionWorld::LocalShapeInfo* info) {
  return b && b->compound && info ? info->m_triangleIndex : 0;
}

const detail::ChildShape& ChildShapeOf(const PhysicsBody* b, int child) {
  return b->children[b->compound ? std::clamp(child, 0, int(b->children.size()) - 1) : 0];
}

struct Found {
  Collider* collider = nullptr;
  const PhysicsBody* body = nullptr;
  float fraction = 1;
  btVector3 point, normal;
};

struct RayQuery : btCollisionWorld::RayResultCallback {
  Filter filter;
  btVector3 from, to;
  bool all = false;
  Found closest;
  std::vector<Found> hits;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!filter.Accepts(proxy)) return false;
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const PhysicsBody* b = PhysicsSystem::Impl::BodyOf(o);
    if (b->compound || b->children.size() != 1) return true;
    // A one-shape body the ray starts in is passed through: no need to intersect it at all.
    if (detail::ContainsPoint(*b, b->children[0], from)) return false;
    // Boxes, spheres and capsules are met here in closed form, sparing Bullet's iterative cast.
    float fraction = 1;
    btVector3 normal;
    auto hit = detail::RayPrimitive(*b, b->children[0], from, to, fraction, normal);
    if (!hit) return true;
    if (*hit) const_cast<RayQuery*>(this)->Record(o, b, 0, fraction, normal);
    return false;
  }

  void Record(const btCollisionObject* o, const PhysicsBody* b, int child, float fraction, const btVector3& n) {
    Collider* c = filter.ColliderOf(b, child);
    if (!c) return;
    Found f{c, b, fraction, from.lerp(to, fraction), n};
    if (all) {
      auto it = std::find_if(hits.begin(), hits.end(), [c](auto& h) { return h.collider == c; });
      if (it == hits.end()) hits.push_back(f);
      else if (f.fraction < it->fraction) *it = f;
      return;
    }
    if (fraction >= m_closestHitFraction) return;
    closest = f;
    m_collisionObject = o;
    m_closestHitFraction = fraction;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    const PhysicsBody* b = PhysicsSystem::Impl::BodyOf(r.m_collisionObject);
    int child = ChildOf(b, r.m_localShapeInfo);
    Collider* c = filter.ColliderOf(b, child);
    if (!c || detail::ContainsPoint(*b, ChildShapeOf(b, child), from)) return m_closestHitFraction;
    btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Record(r.m_collisionObject, b, child, float(r.m_hitFraction), n.normalized());
    return m_closestHitFraction;
  }
};

RaycastHit MakeHit(const Found& f, float length) {
  RaycastHit h;
  h.point = FromBt(f.point);
  h.normal = FromBt(f.normal);
  h.distance = f.fraction * length;
  h.collider = f.collider;
  h.gameObject = f.collider->gameObject();
  if (f.body->kind == BodyKind::Rigid || f.body->kind == BodyKind::Trigger)
    h.rigidbody = f.body->rigidbodyHandle.Get();
  h.rigidbodyObject = h.rigidbody ? h.rigidbody->gameObject() : nullptr;
  return h;
}

struct OverlapQuery : btCollisionWorld::ContactResultCallback {
  Filter filter;
  const btCollisionObject* probe;
  std::vector<Collider*> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > 0) return 0;
    const btCollisionObjectWrapper* w = w0->getCollisionObject() == probe ? w1 : w0;
    const PhysicsBody* b = PhysicsSystem::Impl::BodyOf(w->getCollisionObject());
    Collider* c = filter.ColliderOf(b, w->m_index);
    if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
};

/// A sphere swept from `start`: the colliders the sphere overlaps there are passed through.
/// Which those are is settled as Bullet's broadphase offers each body, before its narrow phase:
/// a sweep that starts inside a body (a character's ground check inside its own capsule) would
/// otherwise run the costly deep-penetration solver only to throw the hit away.
struct SweepQuery : btCollisionWorld::ConvexResultCallback {
  Filter filter;
  btVector3 start;
  float radius = 0;
  btCollisionWorld* world = nullptr;
  btCollisionObject* probe = nullptr;  // the start sphere, for bodies of triangles
  std::vector<Collider*>* ignore = nullptr;  // parts of compound bodies the sphere starts in
  const btConvexShape* shape = nullptr;
  btTransform fromPose, toPose;
  Found closest;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!filter.Accepts(proxy)) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const PhysicsBody* b = PhysicsSystem::Impl::BodyOf(o);
    size_t inside = 0;
    for (size_t i = 0; i < b->children.size(); ++i) {
      if (!StartsIn(*b, int(i), o)) continue;
      ++inside;
      if (b->compound) ignore->push_back(b->children[i].collider.Get());
    }
    if (inside == b->children.size()) return false;
    // A ground check straight down onto a level box: met in closed form.
    float fraction = 1;
    btVector3 normal, point;
    auto hit = detail::SweepPrimitive(*b, *shape, fromPose, toPose, fraction, normal, point);
    if (!hit) return true;
    if (*hit && fraction < m_closestHitFraction) {
      btCollisionWorld::LocalConvexResult r(o, nullptr, normal, point, fraction);
      const_cast<SweepQuery*>(this)->addSingleResult(r, true);
    }
    return false;
  }
  bool StartsIn(const PhysicsBody& b, int child, btCollisionObject* o) const {
    const detail::ChildShape& c = b.children[size_t(child)];
    if (auto overlaps = detail::SphereOverlaps(b, c, start, radius)) return *overlaps;
    // Meshes and heightfields: Bullet's own test, for this one body.
    struct Touch : btCollisionWorld::ContactResultCallback {
      bool any = false;
      btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        any = any || cp.getDistance() <= 0;
        return 0;
      }
    } touch;
    world->contactPairTest(probe, o, touch);
    return touch.any;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    const PhysicsBody* b = PhysicsSystem::Impl::BodyOf(r.m_hitCollisionObject);
    Collider* c = filter.ColliderOf(b, ChildOf(b, r.m_localShapeInfo));
    if (!c || std::find(ignore->begin(), ignore->end(), c) != ignore->end()) return m_closestHitFraction;
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    closest = Found{c, b, float(r.m_hitFraction), r.m_hitPointLocal, n.normalized()};
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

}  // namespace

namespace detail {

bool ContainsPoint(const PhysicsBody& body, const ChildShape& child, const btVector3& point) {
  if (!child.btShape) return false;
  btTransform world = body.object->getWorldTransform();
  if (body.compound) world = world * child.local;
  btVector3 p = world.invXform(point);
  switch (child.shape.kind) {
    case ColliderShape::Kind::Box: {
      btVector3 h = static_cast<const btBoxShape&>(*child.btShape).getHalfExtentsWithMargin();
      return std::abs(p.x()) <= h.x() && std::abs(p.y()) <= h.y() && std::abs(p.z()) <= h.z();
    }
    case ColliderShape::Kind::Sphere:
      return p.length() <= static_cast<const btSphereShape&>(*child.btShape).getRadius();
    case ColliderShape::Kind::Capsule: {
      auto& cap = static_cast<const btCapsuleShape&>(*child.btShape);
      int axis = cap.getUpAxis();
      float half = cap.getHalfHeight();
      btVector3 q(0, 0, 0);  // nearest point of the capsule's core segment
      q[axis] = std::clamp(float(p[axis]), -half, half);
      return (p - q).length() <= cap.getRadius();
    }
    default: return false;
  }
}

std::optional<bool> SphereOverlaps(const PhysicsBody& body, const ChildShape& child, const btVector3& center,
                                   float radius) {
  if (!child.btShape) return false;
  btTransform world = body.object->getWorldTransform();
  if (body.compound) world = world * child.local;
  btVector3 p = world.invXform(center);
  switch (child.shape.kind) {
    case ColliderShape::Kind::Box: {
      btVector3 h = static_cast<const btBoxShape&>(*child.btShape).getHalfExtentsWithMargin();
      btVector3 q(std::clamp(float(p.x()), -float(h.x()), float(h.x())),
                  std::clamp(float(p.y()), -float(h.y()), float(h.y())),
                  std::clamp(float(p.z()), -float(h.z()), float(h.z())));
      return (p - q).length2() <= radius * radius;
    }
    case ColliderShape::Kind::Sphere: {
      float r = static_cast<const btSphereShape&>(*child.btShape).getRadius() + radius;
      return p.length2() <= r * r;
    }
    case ColliderShape::Kind::Capsule: {
      auto& cap = static_cast<const btCapsuleShape&>(*child.btShape);
      int axis = cap.getUpAxis();
      float half = cap.getHalfHeight();
      btVector3 q(0, 0, 0);
      q[axis] = std::clamp(float(p[axis]), -half, half);
      float r = cap.getRadius() + radius;
      return (p - q).length2() <= r * r;
    }
    default: return std::nullopt;
  }
}

std::optional<bool> RayPrimitive(const PhysicsBody& body, const ChildShape& child, const btVector3& from,
                                 const btVector3& to, float& fraction, btVector3& normal) {
  if (!child.btShape) return std::nullopt;
  btTransform world = body.object->getWorldTransform();
  if (body.compound) world = world * child.local;
  const btVector3 p = world.invXform(from);
  const btVector3 d = world.invXform(to) - p;
  // Where the segment p + t d (t in 0..1) enters a sphere of radius r about c; nullopt when it
  // starts inside (Bullet decides those).
  auto sphere = [&](const btVector3& c, float r, float& t, btVector3& n) -> std::optional<bool> {
    const btVector3 o = p - c;
    const float a = d.length2(), b = o.dot(d), cc = o.length2() - r * r;
    if (cc <= 0) return std::nullopt;
    const float disc = b * b - a * cc;
    if (a < 1e-12f || disc < 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    if (t < 0 || t > 1) return false;
    n = (o + d * t) / r;
    return true;
  };
  btVector3 n(0, 0, 0);
  float t = 2;
  switch (child.shape.kind) {
    case ColliderShape::Kind::Box: {
      const btVector3 h = static_cast<const btBoxShape&>(*child.btShape).getHalfExtentsWithMargin();
      float tMin = 0, tMax = 1;
      int axis = -1;
      float sign = 0;
      for (int i = 0; i < 3; ++i) {
        if (std::abs(float(d[i])) < 1e-9f) {
          if (std::abs(float(p[i])) > h[i]) return false;
          continue;
        }
        float t1 = (-h[i] - p[i]) / d[i], t2 = (h[i] - p[i]) / d[i];
        const float s = d[i] > 0 ? -1.0f : 1.0f;  // the face met first looks back at the ray
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tMin) {
          tMin = t1;
          axis = i;
          sign = s;
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return false;
      }
      if (axis < 0) return std::nullopt;  // starts inside
      t = tMin;
      n[axis] = sign;
      break;
    }
    case ColliderShape::Kind::Sphere: {
      auto hit = sphere(btVector3(0, 0, 0), static_cast<const btSphereShape&>(*child.btShape).getRadius(), t, n);
      if (!hit || !*hit) return hit;
      break;
    }
    case ColliderShape::Kind::Capsule: {
      auto& cap = static_cast<const btCapsuleShape&>(*child.btShape);
      btVector3 axis(0, 0, 0);
      axis[cap.getUpAxis()] = 1;
      auto hit = SegmentIntoCapsule(p, d, axis, cap.getHalfHeight(), cap.getRadius(), t, n);
      if (!hit || !*hit) return hit;
      break;
    }
    default: return std::nullopt;
  }
  fraction = t;
  normal = (world.getBasis() * n).normalized();
  return true;
}

namespace {

/// A sphere, or a capsule lying along the motion, swept straight along an axis of the one-shape
/// box `body` onto the face ahead, its leading end centred over that face: true with the
/// fraction, world normal and contact point, false when it stops short; nullopt for every
/// other case (Bullet decides those).
std::optional<bool> SweepOntoBoxFace(const PhysicsBody& body, const btConvexShape& cast, const btTransform& from,
                                     const btTransform& to, float& fraction, btVector3& normal, btVector3& point) {
  if (body.compound || body.children.size() != 1 || body.children[0].shape.kind != ColliderShape::Kind::Box ||
      !body.children[0].btShape)
    return std::nullopt;
  const btTransform& box = body.object->getWorldTransform();
  const btVector3 h = static_cast<const btBoxShape&>(*body.children[0].btShape).getHalfExtentsWithMargin();
  const btVector3 motion = box.getBasis().transpose() * (to.getOrigin() - from.getOrigin());
  const float length = motion.length();
  if (length < 1e-6f) return std::nullopt;
  // Straight along one of the box's axes (a fall onto level ground, a lift to a ceiling).
  const int a = motion.absolute().maxAxis();
  if (std::abs(float(motion[(a + 1) % 3])) > 1e-5f * length || std::abs(float(motion[(a + 2) % 3])) > 1e-5f * length)
    return std::nullopt;
  const float s = motion[a] > 0 ? 1.0f : -1.0f;
  // The sphere that leads: a sphere itself, or the end of a capsule that lies along the motion.
  float radius = 0;
  btVector3 lead = box.invXform(from.getOrigin());
  if (cast.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    radius = static_cast<const btSphereShape&>(cast).getRadius();
  } else if (cast.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
    auto& cap = static_cast<const btCapsuleShape&>(cast);
    btVector3 axis = box.getBasis().transpose() * (from.getBasis().getColumn(cap.getUpAxis()));
    if (std::abs(float(axis[a])) < 0.99999f) return std::nullopt;
    radius = cap.getRadius();
    lead[a] += s * cap.getHalfHeight();
  } else {
    return std::nullopt;
  }
  // Its centre must come down inside the face, and it must start clear of the face's plane.
  for (int i : {(a + 1) % 3, (a + 2) % 3})
    if (std::abs(float(lead[i])) >= h[i]) return std::nullopt;
  const float gap = -h[a] - s * lead[a] - radius;
  if (gap < 0) return std::nullopt;
  if (gap > length) return false;
  fraction = gap / length;
  btVector3 n(0, 0, 0);
  n[a] = -s;
  normal = box.getBasis() * n;
  btVector3 contact = lead;
  contact[a] = -s * h[a];
  point = box * contact;
  return true;
}

/// True when the convex `cast` swept from `from` to `to` stays clear of the one-shape box `body`
/// by more than Bullet's contact tolerance (a capsule walking just above level ground). False
/// when it may touch, or `body` is no such box.
bool SweepMissesBox(const PhysicsBody& body, const btConvexShape& cast, const btTransform& from, const btTransform& to) {
  if (body.compound || body.children.size() != 1 || body.children[0].shape.kind != ColliderShape::Kind::Box ||
      !body.children[0].btShape)
    return false;
  const btTransform& box = body.object->getWorldTransform();
  // Bullet counts shapes this close as touching.
  const btVector3 h = static_cast<const btBoxShape&>(*body.children[0].btShape).getHalfExtentsWithMargin() +
                      btVector3(2e-3f, 2e-3f, 2e-3f);
  // A shape moved without turning sweeps the hull of its two ends, inside their boxes' union.
  const btTransform inverse = box.inverse();
  btVector3 lo, hi, lo2, hi2;
  cast.getAabb(inverse * from, lo, hi);
  cast.getAabb(inverse * to, lo2, hi2);
  lo.setMin(lo2);
  hi.setMax(hi2);
  for (int i = 0; i < 3; ++i)
    if (lo[i] > h[i] || hi[i] < -h[i]) return true;
  return false;
}

/// An upright capsule or a sphere swept onto a one-shape sphere or capsule lying the same way:
/// true with the fraction, world normal and contact point, false for a miss; nullopt for every
/// other case and for a cast that starts touching.
std::optional<bool> SweepOntoRound(const PhysicsBody& body, const btConvexShape& cast, const btTransform& from,
                                   const btTransform& to, float& fraction, btVector3& normal, btVector3& point) {
  if (body.compound || body.children.size() != 1 || !body.children[0].btShape) return std::nullopt;
  const ChildShape& child = body.children[0];
  // Each shape as a core segment (centre, unit axis, half length) and a radius.
  struct Round {
    btVector3 axis{0, 1, 0};
    float half = 0, radius = 0;
  };
  auto roundOf = [](const btCollisionShape& shape, const btMatrix3x3& basis) -> std::optional<Round> {
    Round r;
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
      r.radius = static_cast<const btSphereShape&>(shape).getRadius();
      return r;
    }
    if (shape.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
      auto& cap = static_cast<const btCapsuleShape&>(shape);
      r.axis = basis.getColumn(cap.getUpAxis()).normalized();
      r.half = cap.getHalfHeight();
      r.radius = cap.getRadius();
      return r;
    }
    return std::nullopt;
  };
  const btTransform& pose = body.object->getWorldTransform();
  auto target = roundOf(*child.btShape, pose.getBasis());
  auto moving = roundOf(cast, from.getBasis());
  if (!target || !moving) return std::nullopt;
  btVector3 axis = target->half > 0 ? target->axis : moving->axis;
  // Two segments lying the same way add up to one: the moving centre against a capsule of both
  // half lengths and both radii.
  if (moving->half > 0 && target->half > 0 && std::abs(float(moving->axis.dot(target->axis))) < 0.99999f)
    return std::nullopt;
  const float half = target->half + moving->half, radius = target->radius + moving->radius;
  const btVector3 centre = pose.getOrigin();
  const btVector3 p = from.getOrigin() - centre;
  const btVector3 d = to.getOrigin() - from.getOrigin();
  float t = 2;
  btVector3 n(0, 0, 0);
  // Starting inside is starting to touch: Bullet decides those.
  auto hit = SegmentIntoCapsule(p, d, axis, half, radius, t, n);
  if (!hit || !*hit) return hit;
  auto along = [&](const btVector3& v) { return float(v.dot(axis)); };
  fraction = t;
  normal = n.normalized();
  // Where the two surfaces meet: the target's radius out along the normal from the nearest point
  // of its own core.
  const btVector3 hitCentre = p + d * t;
  const float h = std::clamp(along(hitCentre), -target->half, target->half);
  point = centre + axis * h + normal * target->radius;
  return true;
}

}  // namespace

std::optional<bool> SweepPrimitive(const PhysicsBody& body, const btConvexShape& cast, const btTransform& from,
                                   const btTransform& to, float& fraction, btVector3& normal, btVector3& point) {
  if (auto hit = SweepOntoBoxFace(body, cast, from, to, fraction, normal, point)) return hit;
  if (SweepMissesBox(body, cast, from, to)) return false;
  return SweepOntoRound(body, cast, from, to, fraction, normal, point);
}

void SweepWithoutTurning(Broadphase& broadphase, const btConvexShape& cast, const btTransform& from,
                         const btTransform& to, btCollisionWorld::ConvexResultCallback& result, uint32_t mask) {
  // What Bullet's own sweep callback does for each body the broadphase offers.
  struct Offer : btBroadphaseRayCallback {
    const btConvexShape& cast;
    const btTransform &from, &to;
    btCollisionWorld::ConvexResultCallback& result;
    Offer(const btConvexShape& c, const btTransform& f, const btTransform& t, btCollisionWorld::ConvexResultCallback& r)
        : cast(c), from(f), to(t), result(r) {
      const btVector3 motion = to.getOrigin() - from.getOrigin();
      const btVector3 dir = motion.fuzzyZero() ? btVector3(0, 0, 0) : motion.normalized();
      for (int i = 0; i < 3; ++i) {
        m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        m_signs[i] = m_rayDirectionInverse[i] < 0;
      }
      m_lambda_max = dir.dot(motion);
    }
    bool process(const btBroadphaseProxy* proxy) override {
      if (result.m_closestHitFraction == 0) return false;
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (result.needsCollision(o->getBroadphaseHandle()))
        btCollisionWorld::objectQuerySingle(&cast, from, to, o, o->getCollisionShape(), o->getWorldTransform(), result,
                                            0);
      return true;
    }
  } offer(cast, from, to, result);
  // The shape's box about its centre, turned as it is: all the sweep's box needs.
  btVector3 lo, hi;
  cast.getAabb(btTransform(from.getBasis()), lo, hi);
  QueryScope scope(broadphase, mask);
  broadphase.rayTest(from.getOrigin(), to.getOrigin(), offer, lo, hi);
}

bool ClosestRayPrimitive(btCollisionWorld::ClosestRayResultCallback& ray, const btCollisionObject* o) {
  const PhysicsBody* b = PhysicsSystem::Impl::BodyOf(o);
  if (!b || b->compound || b->children.size() != 1) return false;
  float fraction = 1;
  btVector3 normal;
  auto hit = RayPrimitive(*b, b->children[0], ray.m_rayFromWorld, ray.m_rayToWorld, fraction, normal);
  if (!hit) return false;
  if (*hit && fraction < ray.m_closestHitFraction) {
    ray.m_closestHitFraction = fraction;
    ray.m_collisionObject = o;
    ray.m_hitNormalWorld = normal;
    ray.m_hitPointWorld.setInterpolate3(ray.m_rayFromWorld, ray.m_rayToWorld, fraction);
  }
  return true;
}

}  // namespace detail

std::optional<RaycastHit> PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                 LayerMask mask, QueryTriggerInteraction triggers) {
  float dirLength = math::Length(direction);
  if (dirLength < 1e-6f || !(maxDistance > 0)) return std::nullopt;
  _impl->SyncStructure();
  float length = std::min(maxDistance, kLongest);
  RayQuery q;
  q.filter = {mask, HitsTriggers(triggers)};
  q.from = ToBt(origin);
  q.to = ToBt(origin + direction / dirLength * length);
  q.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  {
    detail::QueryScope scope(*_impl->broadphase, mask, &q.m_closestHitFraction);
    _impl->dynamics->rayTest(q.from, q.to, q);
  }
  if (!q.closest.collider) return std::nullopt;
  return MakeHit(q.closest, length);
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                  LayerMask mask, QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  float dirLength = math::Length(direction);
  if (dirLength < 1e-6f || !(maxDistance > 0)) return out;
  _impl->SyncStructure();
  float length = std::min(maxDistance, kLongest);
  RayQuery q;
  q.filter = {mask, HitsTriggers(triggers)};
  q.all = true;
  q.from = ToBt(origin);
  q.to = ToBt(origin + direction / dirLength * length);
  q.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  {
    detail::QueryScope scope(*_impl->broadphase, mask);
    _impl->dynamics->rayTest(q.from, q.to, q);
  }
  std::sort(q.hits.begin(), q.hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
  for (auto& f : q.hits) out.push_back(MakeHit(f, length));
  return out;
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(Vec3 center, float radius, LayerMask mask,
                                                    QueryTriggerInteraction triggers) {
  if (!(radius > 0)) return {};
  _impl->SyncStructure();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapQuery q;
  q.filter = {mask, HitsTriggers(triggers)};
  q.probe = &probe;
  {
    detail::QueryScope scope(*_impl->broadphase, mask);
    _impl->dynamics->contactTest(&probe, q);
  }
  return q.found;
}

std::optional<RaycastHit> PhysicsSystem::SphereCast(Vec3 origin, float radius, Vec3 direction,
                                                    float maxDistance, LayerMask mask,
                                                    QueryTriggerInteraction triggers) {
  float dirLength = math::Length(direction);
  if (dirLength < 1e-6f || !(maxDistance > 0) || !(radius > 0)) return std::nullopt;
  _impl->SyncStructure();
  float length = std::min(maxDistance, kLongest);
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(origin)));
  SweepQuery q;
  q.filter = {mask, HitsTriggers(triggers)};
  q.start = ToBt(origin);
  q.radius = radius;
  q.world = _impl->dynamics.get();
  q.probe = &probe;
  _impl->queryScratch.clear();
  q.ignore = &_impl->queryScratch;
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + direction / dirLength * length));
  q.shape = &sphere;
  q.fromPose = from;
  q.toPose = to;
  detail::SweepWithoutTurning(*_impl->broadphase, sphere, from, to, q, mask);
  if (!q.closest.collider) return std::nullopt;
  return MakeHit(q.closest, length);
}

}  // namespace rf
