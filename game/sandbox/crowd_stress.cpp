/*
 * Builds a walled field with a crowd from a JSON layout and measures how long frames take while
 * the crowd runs. Awake settles the options, Start builds everything, and FixedUpdate then walks
 * each agent round its four waypoints and, except in the Move variant, casts sight and hearing
 * checks at a fixed target. Update samples wall-clock time between frames. The step count shared
 * by both keeps the warm-up out of the figures, which are printed when the component is destroyed.
 * If the build fails, none of the later stages do anything.
 */
#include "game/sandbox/crowd_stress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh.h"
#include "engine/scene/reflect.h"

namespace rimfire {
namespace {

using rf::Vec3;

constexpr const char* kSoldierController = "assets/animation/soldier.controller.json";

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

// False unless the value is an array of exactly three finite numbers; the last test catches
// numbers that fit in JSON but overflow a float. On failure the output may be partly written.
bool ReadVec3(const nlohmann::json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!j[size_t(i)].is_number()) return false;
    out[i] = j[size_t(i)].get<float>();
  }
  return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

// A missing key becomes a null value, which ReadVec3 refuses, so both vectors are required. Yaw
// may be left out and is then 0. Extents must be positive, since a flat or inverted box is no use
// as a collider.
bool ReadBox(const nlohmann::json& j, StressLayout::Box& out) {
  if (!j.is_object() || !ReadVec3(j.value("center", nlohmann::json()), out.center) ||
      !ReadVec3(j.value("half_extents", nlohmann::json()), out.halfExtents))
    return false;
  out.yaw = j.value("yaw", 0.0f);
  return out.halfExtents.x > 0 && out.halfExtents.y > 0 && out.halfExtents.z > 0 && std::isfinite(out.yaw);
}

double NowMs() {
  // The steady clock never jumps when the system time is adjusted, so differences between two
  // calls are true durations.
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// Nearest-rank percentile of unsorted samples.
double Percentile(std::vector<double> v, double p) {
  // The samples are taken by value, so sorting leaves the caller's order alone. With 10 samples
  // and p = 0.95 the rank is ceil(9.5) = 10, giving the largest; the clamp keeps p = 0 on the
  // first sample.
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t rank = size_t(std::ceil(p * double(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

rf::GameObject* MakeBox(rf::GameObject& parent, const char* name, const StressLayout::Box& b, rf::Color color,
                        bool visible) {
  rf::World& w = parent.world();
  rf::GameObject* o = w.CreateObject(name, &parent);
  // Layout yaw is in radians, while FromEuler is given degrees.
  o->transform().SetPositionAndRotation(b.center, rf::math::FromEuler(Vec3(0, glm::degrees(b.yaw), 0)));
  o->AddComponent<rf::BoxCollider>()->size = b.halfExtents * 2.0f;
  if (visible) {
    // The cube primitive is one unit across: a child carries the box's size.
    rf::GameObject* shape = w.CreateObject("Shape", o);
    shape->transform().SetLocalScale(b.halfExtents * 2.0f);
    auto* r = shape->AddComponent<rf::MeshRenderer>();
    r->SetMesh(rf::Primitive(rf::PrimitiveType::Cube));
    r->color = color;
  }
  return o;
}

}  // namespace

// All or nothing: the first bad entry sets the error, naming the file and the place in the JSON,
// and no layout is returned.
std::optional<StressLayout> StressLayout::Load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  // With exceptions turned off, a syntax error comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = path + ": not a JSON object";
    return std::nullopt;
  }
  StressLayout out;
  if (!ReadBox(j.value("ground", nlohmann::json()), out.ground)) {
    error = path + ": /ground: expected center and half_extents";
    return std::nullopt;
  }
  // Walls are optional: without the key the size is 0 and the lookup in the body is never reached.
  for (size_t i = 0; i < j.value("walls", nlohmann::json::array()).size(); ++i) {
    Box b;
    if (!ReadBox(j["walls"][i], b)) {
      error = path + ": /walls/" + std::to_string(i) + ": expected center, half_extents and yaw";
      return std::nullopt;
    }
    out.walls.push_back(b);
  }
  const nlohmann::json agents = j.value("agents", nlohmann::json::array());
  for (size_t i = 0; i < agents.size(); ++i) {
    Agent a;
    const nlohmann::json& e = agents[i];
    // The type is checked first because value() throws on anything that is not an object.
    const nlohmann::json wps = e.is_object() ? e.value("waypoints", nlohmann::json()) : nlohmann::json();
    bool ok = e.is_object() && ReadVec3(e.value("spawn_feet", nlohmann::json()), a.spawnFeet) && wps.is_array() &&
              wps.size() == 4;
    // The loop stops at the first bad waypoint, as ok is part of its condition.
    for (size_t k = 0; ok && k < 4; ++k) ok = ReadVec3(wps[k], a.waypoints[k]);
    if (ok) a.firstWaypoint = e.value("first_waypoint", 1);
    if (!ok || a.firstWaypoint < 0 || a.firstWaypoint > 3) {
      error = path + ": /agents/" + std::to_string(i) + ": expected spawn_feet, 4 waypoints and first_waypoint 0..3";
      return std::nullopt;
    }
    out.agents.push_back(a);
  }
  // At least one agent is required; Build relies on this when it clamps the agent count to
  // 1..size.
  if (out.agents.empty()) {
    error = path + ": /agents: no agents";
    return std::nullopt;
  }
  // Both player entries may be absent, which keeps the layout's defaults, but one that is present
  // and malformed fails the load.
  if (j.contains("player_feet") && !ReadVec3(j["player_feet"], out.targetFeet)) {
    error = path + ": /player_feet: expected [x, y, z]";
    return std::nullopt;
  }
  if (j.contains("player_target") && !ReadVec3(j["player_target"], out.targetPoint)) {
    error = path + ": /player_target: expected [x, y, z]";
    return std::nullopt;
  }
  return out;
}

std::optional<StressVariant> ParseStressVariant(const std::string& name) {
  if (name == "full") return StressVariant::Full;
  if (name == "move") return StressVariant::Move;
  if (name == "soldier") return StressVariant::Soldier;
  return std::nullopt;
}

const char* StressVariantName(StressVariant v) {
  switch (v) {
    case StressVariant::Full: return "full";
    case StressVariant::Move: return "move";
    case StressVariant::Soldier: return "soldier";
  }
  // Reached only by a value outside the enum.
  return "full";
}

// Runs before Start, so the command line overrides the component's own fields in time for the
// build. A count of 0 or less, an empty variant or an unknown one leaves the field as it was.
void CrowdStress::Awake() {
  // The command line of a run that starts here picks the crowd.
  if (rf::App* app = rf::App::Current()) {
    if (app->options().agents > 0) agents = app->options().agents;
    if (!app->options().variant.empty()) {
      if (auto v = ParseStressVariant(app->options().variant)) variant = *v;
      else rf::log::Error("CrowdStress: unknown variant " + app->options().variant + " (full, move or soldier)");
    }
  }
  // The workload steps its physics at 60 Hz.
  world().time().fixedDeltaTime = 1.0f / 60;
}

void CrowdStress::Start() { _built = Build(); }

// The order matters: ground and walls must exist before the navmesh is baked from them, and the
// navmesh before the agents ask for their first path.
bool CrowdStress::Build() {
  std::string error;
  std::optional<StressLayout> l = StressLayout::Load(layout, error);
  if (!l) {
    rf::log::Error("CrowdStress: " + error);
    return false;
  }
  // A wrong count is reported but does not stop the run: asking for 500 when the layout holds 300
  // runs 300. The layout has to be loaded before this upper limit is known.
  if (agents < 1 || agents > int(l->agents.size())) {
    rf::log::Error("CrowdStress: agents must be 1.." + std::to_string(l->agents.size()) + ", not " +
                   std::to_string(agents));
    agents = std::clamp(agents, 1, int(l->agents.size()));
  }
  rf::World& w = world();
  rf::Physics::Install(w);
  // The whole field hangs under this object: it goes when the scene goes, and is still whole
  // when the report at the end counts the fallen.
  MakeBox(*gameObject(), "Ground", l->ground, {0.42f, 0.47f, 0.36f, 1}, bodies);
  for (const auto& b : l->walls) MakeBox(*gameObject(), "Wall", b, {0.62f, 0.6f, 0.56f, 1}, bodies);
  _targetFeet = l->targetFeet;
  _targetPoint = l->targetPoint;
  rf::GameObject* target = w.CreateObject("Target", gameObject());
  target->transform().SetPosition(_targetFeet);
  // Kept so that FixedUpdate can tell whether a sight line ended on this very collider. The object
  // stands at the feet, so the capsule's centre is raised by half its height.
  _target = target->AddComponent<rf::CapsuleCollider>();
  _target->radius = kRadius;
  _target->height = kHeight;
  _target->center = Vec3(0, kHeight / 2, 0);
  if (bodies) rf::humanoid::Build(*target, rf::humanoid::Desc::Player());
  // Only the Soldier variant plans paths. The bake uses the same radius and height as the movers,
  // so that planned routes are wide enough for them.
  if (variant == StressVariant::Soldier &&
      !rf::NavSystem::Of(w).Bake({.agentRadius = kRadius, .agentHeight = kHeight})) {
    rf::log::Error("CrowdStress: the field gave no navmesh");
    return false;
  }
  _agents.reserve(size_t(agents));
  for (int i = 0; i < agents; ++i) BuildAgent(l->agents[size_t(i)], i);
  return true;
}

void CrowdStress::BuildAgent(const StressLayout::Agent& a, int index) {
  rf::World& w = world();
  rf::GameObject* o = w.CreateObject("Agent" + std::to_string(index), gameObject());
  // Lifted 2 cm so that the capsule does not start out touching the ground.
  o->transform().SetPosition(a.spawnFeet + Vec3(0, 0.02f, 0));
  Agent agent;
  agent.waypoints = a.waypoints;
  agent.waypoint = a.firstWaypoint;
  // A starting direction only; the first step replaces it with the direction of travel.
  agent.forward = rf::math::Normalize(Flat(a.waypoints[1] - a.waypoints[0]));
  agent.mover = o->AddComponent<rf::CharacterController>();
  agent.mover->radius = kRadius;
  agent.mover->height = kHeight;
  agent.mover->center = Vec3(0, kHeight / 2, 0);
  // The Soldier variant builds the humanoid even with bodies off, and passes the flag on to it.
  if (bodies || variant == StressVariant::Soldier)
    rf::humanoid::Build(*o, rf::humanoid::Desc::Soldier(), bodies);
  if (variant == StressVariant::Soldier) {
    // The navigation agent plans and steers; the mover does the moving, so the agent follows
    // the object rather than placing it.
    agent.nav = o->AddComponent<rf::NavMeshAgent>();
    agent.nav->speed = kSpeed;
    agent.nav->acceleration = 40;
    agent.nav->autoBraking = false;
    agent.nav->radius = kRadius;
    agent.nav->updatePosition = false;
    agent.nav->updateRotation = false;
    agent.nav->SetDestination(agent.waypoints[size_t(agent.waypoint)]);
    // Loaded once and shared by the whole crowd, so the file is not parsed for each agent.
    static std::shared_ptr<const rf::AnimatorController> controller;
    if (!controller) {
      std::string error;
      controller = rf::AnimatorController::Load(kSoldierController, error);
      if (!controller) rf::log::Error("CrowdStress: " + error);
    }
    agent.animator = o->AddComponent<rf::Animator>();
    if (controller) agent.animator->SetController(controller, kSoldierController);
  }
  _agents.push_back(agent);
}

void CrowdStress::FixedUpdate() {
  if (!_built) return;
  ++_steps;
  // Steps count from 1, so with a warm-up of 100 the first one measured is step 101.
  const bool measuring = _steps > warmUpSteps;
  const bool senses = variant != StressVariant::Move;
  const float dt = rf::Time().deltaTime;
  // For unit vectors the dot product is the cosine of the angle between them, so being at least
  // this value means being within the half angle.
  const float cosFov = std::cos(glm::radians(kHalfFov));
  for (Agent& a : _agents) {
    rf::Transform& t = a.mover->transform();
    Vec3 pos = t.position();
    // Measured on the ground plane, so a height difference between agent and waypoint cannot keep
    // it from arriving.
    Vec3 to = Flat(a.waypoints[size_t(a.waypoint)] - pos);
    if (rf::math::Length(to) < kReached) {
      // Wraps round, so waypoint 3 is followed by 0 and the agent circles for as long as the run
      // lasts.
      a.waypoint = (a.waypoint + 1) % 4;
      to = Flat(a.waypoints[size_t(a.waypoint)] - pos);
      if (a.nav) a.nav->SetDestination(a.waypoints[size_t(a.waypoint)]);
      if (measuring) ++_counters.wpSwitches;
    }
    Vec3 steer = to;
    if (a.nav) {
      // Along the path round the walls while the agent has one; straight at the waypoint
      // while the path is still being searched.
      Vec3 planned = Flat(a.nav->desiredVelocity());
      if (rf::math::Length(planned) > 0.1f) steer = planned;
    }
    // With almost nothing to steer by, the last direction is kept, which also avoids normalising a
    // zero vector.
    if (rf::math::Length(steer) > 0.001f) a.forward = rf::math::Normalize(steer);
    a.velocity.x = a.forward.x * kSpeed;
    a.velocity.z = a.forward.z * kSpeed;
    a.velocity.y -= kGravity * dt;
    a.mover->Move(a.velocity * dt);
    // The vertical speed is read back from the mover; otherwise gravity would go on adding up
    // while the agent stands on the ground.
    a.velocity.y = a.mover->velocity().y;
    pos = t.position();
    // The navigation agent does not move the object, so it has to be told where the mover really
    // ended up.
    if (a.nav) a.nav->SetNextPosition(pos);
    if (a.animator) a.animator->SetFloat("Forward", rf::math::Length(Flat(a.mover->velocity())) / kSpeed);
    if (!senses) continue;
    const Vec3 eye = pos + Vec3(0, kEyeHeight, 0);
    const bool inCone = glm::dot(a.forward, rf::math::Normalize(_targetPoint - eye)) >= cosFov;
    // The target counts as visible only if it is the first thing on the line; a wall in between is
    // hit instead. The checks also run during warm-up, so the load is the same before and after
    // measuring starts.
    auto hit = rf::Physics::Linecast(eye, _targetPoint);
    const bool visible = hit && hit->collider == _target;
    const bool heard = rf::math::Length(pos - _targetFeet) < kHearing;
    if (measuring) {
      // Adds 1 only when the target is both within the cone and unobstructed; hearing is counted
      // separately and ignores walls.
      _counters.sees += inCone && visible;
      _counters.hears += heard;
    }
  }
}

void CrowdStress::Update() {
  if (!_built) return;
  const double now = NowMs();
  // The first call has no earlier time to subtract. The time is stored during warm-up as well, so
  // the first sample spans one frame and not the whole warm-up.
  if (_steps > warmUpSteps && _lastFrame >= 0) _frameMs.push_back(now - _lastFrame);
  _lastFrame = now;
}

int CrowdStress::Fallen() const {
  int n = 0;
  // Anyone more than 1 m below zero height counts as having dropped off the field. This reads the
  // movers, which must still exist when the report is made.
  for (const Agent& a : _agents) n += a.mover->transform().position().y < -1;
  return n;
}

void CrowdStress::OnDestroy() {
  if (report && _built) Report();
}

void CrowdStress::Report() const {
  std::printf(
      "stress: %d agents, %s: frame median %.3f ms, p95 %.3f ms over %zu frames; sees %lld, hears %lld, "
      "wp_switches %lld, fallen %d\n",
      agentCount(), StressVariantName(variant), Percentile(_frameMs, 0.5), Percentile(_frameMs, 0.95),
      _frameMs.size(), (long long)_counters.sees, (long long)_counters.hears, (long long)_counters.wpSwitches,
      Fallen());
  // Flushed at once, since the report may come just before the program ends.
  std::fflush(stdout);
}

void RegisterCrowdStress() {
  // The same spellings as in ParseStressVariant, so scene files and the command line agree.
  rf::RegisterEnum<StressVariant>(
      "StressVariant", {{"full", StressVariant::Full}, {"move", StressVariant::Move}, {"soldier", StressVariant::Soldier}});
  rf::RegisterComponent<CrowdStress>()
      .Field("layout", &CrowdStress::layout)
      .Field("agents", &CrowdStress::agents)
      .Field("variant", &CrowdStress::variant)
      .Field("bodies", &CrowdStress::bodies)
      .Field("warmUpSteps", &CrowdStress::warmUpSteps)
      .Field("report", &CrowdStress::report)
      .Validate([](CrowdStress& c, rf::Validation&) {
        // Only the lower limit can be enforced here; the upper one depends on the layout and is
        // applied in Build.
        c.agents = std::max(1, c.agents);
        c.warmUpSteps = std::max(0, c.warmUpSteps);
      });
}

}  // namespace rimfire
