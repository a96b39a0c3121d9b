#include "engine/nav/nav_agent.h"

#include <DetourPathCorridor.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/nav_system.h"

namespace rf {
namespace {

constexpr int kMaxCorridor = 512;
constexpr int kMaxCorners = 32;
// Destinations are looked for further from the mesh than agents: a target on a roof or a
// ledge still gives a path to the ground below it.
constexpr float kTargetExtents[3] = {6, 12, 6};
constexpr float kTransformMoved = 1e-4f;
constexpr float kRetargetSlide = 1;       // metres
constexpr float kFullSearchEvery = 0.5f;  // seconds
constexpr float kTeleported = 2;          // metres in one frame: farther than sliding along the mesh

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

}  // namespace

namespace detail {
struct AgentState {
  dtPathCorridor corridor;
  uint64_t meshGeneration = 0;
  bool onMesh = false;
  Vec3 position{0};     // on the mesh
  Vec3 lastWritten{0};  // what the agent last put into the transform
  bool wrote = false;
  Vec3 velocity{0}, desiredVelocity{0};
  Vec3 destination{0};
  bool pathPending = false;
  bool hasPath = false;
  bool stopped = false;
  NavPathStatus status = NavPathStatus::Invalid;
  std::vector<Vec3> corners;  // ahead of the agent, the last one the end when `reachesEnd`
  bool reachesEnd = false;
  float remaining = 0;
  float sinceSearch = 0;  // seconds since the last full path search
  bool arrived = false;
  AgentState() { corridor.init(kMaxCorridor); }
};
AgentStatePtr::AgentStatePtr() : p(std::make_unique<AgentState>()) {}
AgentStatePtr::AgentStatePtr(const AgentStatePtr&) : p(std::make_unique<AgentState>()) {}
AgentStatePtr& AgentStatePtr::operator=(const AgentStatePtr&) { return *this; }
AgentStatePtr::~AgentStatePtr() = default;
}  // namespace detail

NavSystem* NavMeshAgent::System() const { return gameObject() ? &NavSystem::Of(world()) : nullptr; }

void NavMeshAgent::OnEnable() {
  NavSystem& sys = NavSystem::Of(world());
  sys.Add(this);
  if (sys.navMesh()) Place(*sys.navMesh(), sys.meshGeneration(), transform().position() - math::kUp * baseOffset);
}

void NavMeshAgent::OnDisable() {
  if (auto* sys = world().GetSystem<NavSystem>()) sys->Remove(this);
  auto& s = *_state.p;
  s.onMesh = false;
  s.hasPath = s.pathPending = false;
  s.velocity = s.desiredVelocity = Vec3(0);
  s.corners.clear();
  s.remaining = 0;
}

bool NavMeshAgent::Place(const NavMesh& mesh, uint64_t meshGeneration, Vec3 surfacePoint) {
  auto& s = *_state.p;
  s.meshGeneration = meshGeneration;
  Vec3 p;
  dtPolyRef ref = mesh.impl().Nearest(surfacePoint, &p);
  s.onMesh = ref != 0;
  if (!ref) return false;
  s.corridor.reset(ref, Ptr(p));
  s.position = p;
  s.wrote = false;  // the transform is where the agent now is
  return true;
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  NavSystem* sys = System();
  auto& s = *_state.p;
  if (!sys || !sys->navMesh() || !isActiveAndEnabled()) return false;
  const NavMesh& mesh = *sys->navMesh();
  if (!s.onMesh || s.meshGeneration != sys->meshGeneration())
    if (!Place(mesh, sys->meshGeneration(), transform().position() - math::kUp * baseOffset)) return false;
  dtPolyRef ref = 0;
  Vec3 onMesh = target;
  mesh.impl().query->findNearestPoly(Ptr(target), kTargetExtents, &mesh.impl().filter, &ref, Ptr(onMesh));
  if (!ref) return false;
  s.destination = onMesh;
  s.pathPending = true;
  return true;
}

void NavMeshAgent::ResetPath() {
  auto& s = *_state.p;
  s.pathPending = s.hasPath = false;
  s.status = NavPathStatus::Invalid;
  s.corners.clear();
  s.remaining = 0;
  if (s.onMesh) s.corridor.reset(s.corridor.getFirstPoly(), Ptr(s.position));
}

Vec3 NavMeshAgent::destination() const { return _state.p->destination; }
bool NavMeshAgent::isStopped() const { return _state.p->stopped; }
void NavMeshAgent::SetStopped(bool stopped) { _state.p->stopped = stopped; }
float NavMeshAgent::remainingDistance() const { return _state.p->hasPath ? _state.p->remaining : 0; }
bool NavMeshAgent::pathPending() const { return _state.p->pathPending; }
bool NavMeshAgent::hasPath() const { return _state.p->hasPath; }
NavPathStatus NavMeshAgent::pathStatus() const { return _state.p->status; }
Vec3 NavMeshAgent::steeringTarget() const {
  auto& s = *_state.p;
  return s.hasPath && !s.corners.empty() ? s.corners.front() : s.position;
}
std::vector<Vec3> NavMeshAgent::pathCorners() const { return _state.p->corners; }
Vec3 NavMeshAgent::velocity() const { return _state.p->velocity; }
void NavMeshAgent::SetVelocity(Vec3 v) { _state.p->velocity = v; }
Vec3 NavMeshAgent::desiredVelocity() const { return _state.p->desiredVelocity; }
Vec3 NavMeshAgent::nextPosition() const { return _state.p->position; }
void NavMeshAgent::SetNextPosition(Vec3 position) {
  NavSystem* sys = System();
  auto& s = *_state.p;
  if (!sys || !sys->navMesh() || !s.onMesh || s.meshGeneration != sys->meshGeneration()) return;
  const NavMesh::Impl& m = sys->navMesh()->impl();
  Vec3 target = position - math::kUp * baseOffset;
  s.corridor.movePosition(Ptr(target), m.query, &m.filter);
  s.position = ToVec3(s.corridor.getPos());
}
bool NavMeshAgent::isOnNavMesh() const { return _state.p->onMesh; }

bool NavMeshAgent::WriteState(nlohmann::json& out) const {
  auto& s = *_state.p;
  auto vec = [](Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); };
  static constexpr const char* kStatus[] = {"Complete", "Partial", "Invalid"};
  out["onNavMesh"] = s.onMesh;
  out["destination"] = vec(s.destination);
  out["hasPath"] = s.hasPath;
  out["pathPending"] = s.pathPending;
  out["pathStatus"] = kStatus[int(s.status)];
  out["remainingDistance"] = remainingDistance();
  out["velocity"] = vec(s.velocity);
  out["isStopped"] = s.stopped;
  return true;
}

bool NavMeshAgent::Warp(Vec3 position) {
  NavSystem* sys = System();
  if (!sys || !sys->navMesh()) return false;
  if (!Place(*sys->navMesh(), sys->meshGeneration(), position - math::kUp * baseOffset)) return false;
  ResetPath();
  auto& s = *_state.p;
  s.velocity = s.desiredVelocity = Vec3(0);
  if (updatePosition) {
    s.lastWritten = s.position + math::kUp * baseOffset;
    s.wrote = true;
    transform().SetPosition(s.lastWritten);
  }
  return true;
}

void NavMeshAgent::SearchPath(const NavMesh& mesh) {
  auto& s = *_state.p;
  const NavMesh::Impl& m = mesh.impl();
  s.pathPending = false;
  // A chased target that moved a little: slide the end of the corridor instead of searching.
  // A full search at least twice a second keeps the route the shortest one as the target wanders.
  if (s.hasPath && s.status == NavPathStatus::Complete && s.sinceSearch < kFullSearchEvery &&
      glm::distance(s.destination, ToVec3(s.corridor.getTarget())) < kRetargetSlide &&
      s.corridor.moveTargetPosition(Ptr(s.destination), m.query, &m.filter) &&
      glm::length(Flat(ToVec3(s.corridor.getTarget()) - s.destination)) < 1e-3f)
    return;
  s.sinceSearch = 0;
  s.arrived = false;
  dtPolyRef endRef = 0;
  Vec3 end = s.destination;
  m.query->findNearestPoly(Ptr(s.destination), kTargetExtents, &m.filter, &endRef, Ptr(end));
  dtPolyRef polys[kMaxCorridor];
  int count = 0;
  dtStatus st = endRef ? m.query->findPath(s.corridor.getFirstPoly(), endRef, Ptr(s.position), Ptr(end), &m.filter,
                                           polys, &count, kMaxCorridor)
                       : DT_FAILURE;
  if (dtStatusFailed(st) || count == 0) {
    ResetPath();
    return;
  }
  const bool complete = polys[count - 1] == endRef && !dtStatusDetail(st, DT_PARTIAL_RESULT);
  // An unreachable goal: walk to the reachable point nearest it.
  if (polys[count - 1] != endRef) m.query->closestPointOnPoly(polys[count - 1], Ptr(s.destination), Ptr(end), nullptr);
  s.corridor.setCorridor(Ptr(end), polys, count);
  s.hasPath = true;
  s.status = complete ? NavPathStatus::Complete : NavPathStatus::Partial;
}

void NavMeshAgent::Steer(const NavMesh& mesh, float dt) {
  auto& s = *_state.p;
  const NavMesh::Impl& m = mesh.impl();
  s.corners.clear();
  s.reachesEnd = false;
  s.remaining = 0;
  if (s.hasPath) {
    float verts[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int n = s.corridor.findCorners(verts, flags, refs, kMaxCorners, m.query, &m.filter);
    Vec3 from = s.position;
    for (int i = 0; i < n; ++i) {
      s.corners.push_back(ToVec3(&verts[i * 3]));
      s.remaining += glm::length(Flat(s.corners.back() - from));
      from = s.corners.back();
    }
    s.reachesEnd = n == 0 || (flags[n - 1] & DT_STRAIGHTPATH_END);
    if (n == 0) s.corners.push_back(ToVec3(s.corridor.getTarget()));
  }
  // Arrival holds until another agent pushes this one well away, so that two agents sent to
  // one spot settle side by side instead of shoving for it.
  const float stopAt = std::max(stoppingDistance, 1e-3f);
  if (!s.hasPath || !s.reachesEnd)
    s.arrived = false;
  else if (s.remaining <= stopAt)
    s.arrived = true;
  else if (s.remaining > stopAt + radius)
    s.arrived = false;
  const bool arrived = s.arrived;
  s.desiredVelocity = Vec3(0);
  if (s.hasPath && !s.stopped && !arrived) {
    Vec3 to = Flat(s.corners.front() - s.position);
    float len = glm::length(to);
    float wanted = speed;
    // Brake so that the speed falls to zero exactly at the stopping distance.
    if (autoBraking && s.reachesEnd)
      wanted = std::min(speed, std::sqrt(2 * acceleration * std::max(0.0f, s.remaining - stoppingDistance)));
    if (len > 1e-5f) s.desiredVelocity = to / len * wanted;
  }
  s.velocity = math::MoveTowards(Flat(s.velocity), s.desiredVelocity, acceleration * dt);
  Vec3 step = s.velocity * dt;
  // Never run past the end of the path.
  if (s.hasPath && s.reachesEnd) {
    float stepLen = glm::length(step);
    if (stepLen > s.remaining) {
      step = s.remaining > 1e-6f ? step * (s.remaining / stepLen) : Vec3(0);
      if (arrived) s.velocity = Vec3(0);
    }
  }
  if (glm::length(step) <= 0) return;
  Nudge(mesh, step);
}

void NavMeshAgent::Turn(float dt) {
  Vec3 dir = Flat(_state.p->velocity);
  if (glm::length(dir) < 0.05f) return;
  Quat current = transform().rotation();
  Quat goal = math::LookRotation(glm::normalize(dir), math::kUp);
  transform().SetRotation(math::RotateTowards(current, goal, angularSpeed * dt));
}

bool NavMeshAgent::Step(const NavMesh& mesh, uint64_t meshGeneration, float dt) {
  auto& s = *_state.p;
  const Vec3 lift = math::kUp * baseOffset;
  if (!s.onMesh || s.meshGeneration != meshGeneration) {
    bool hadPath = s.hasPath || s.pathPending;
    if (!Place(mesh, meshGeneration, transform().position() - lift)) return false;
    s.hasPath = false;
    s.pathPending = hadPath;  // the old corridor named polygons of the old mesh
  }
  // Game code (a mover, a teleport) may have moved the object: the agent follows it.
  if (updatePosition && s.wrote) {
    const float moved = glm::length(transform().position() - s.lastWritten);
    Vec3 target = transform().position() - lift;
    if (moved > kTeleported) {
      // A respawn or a long push: find the mesh under the object again and plan afresh.
      bool hadPath = s.hasPath || s.pathPending;
      if (!Place(mesh, meshGeneration, target)) return false;
      s.hasPath = false;
      s.pathPending = hadPath;
    } else if (moved > kTransformMoved) {
      s.corridor.movePosition(Ptr(target), mesh.impl().query, &mesh.impl().filter);
      s.position = ToVec3(s.corridor.getPos());
    }
  }
  s.sinceSearch += dt;
  if (s.pathPending) SearchPath(mesh);
  Steer(mesh, dt);
  return true;
}

// Moves along the mesh surface by `offset`, sliding along its edges, at the mesh's height.
void NavMeshAgent::Nudge(const NavMesh& mesh, Vec3 offset) {
  auto& s = *_state.p;
  const NavMesh::Impl& m = mesh.impl();
  Vec3 target = s.position + offset;
  s.corridor.movePosition(Ptr(target), m.query, &m.filter);
  Vec3 p = ToVec3(s.corridor.getPos());
  float h = p.y;
  if (dtStatusSucceed(m.query->getPolyHeight(s.corridor.getFirstPoly(), Ptr(p), &h))) p.y = h;
  s.position = p;
}

void NavMeshAgent::Apply(float dt) {
  auto& s = *_state.p;
  if (updatePosition) {
    s.lastWritten = s.position + math::kUp * baseOffset;
    s.wrote = true;
    transform().SetPosition(s.lastWritten);
  }
  if (updateRotation) Turn(dt);
}

}  // namespace rf
