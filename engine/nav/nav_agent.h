#pragma once
// An agent walking its object over the world's navmesh: it follows the corridor of polygons
// toward its destination, accelerating, braking and turning within its limits. Agents move in
// the navigation system's Animate step, after Update and the routines and before animation, so
// the animation of a frame sees the velocity of that frame; nothing moves at time scale 0.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"

namespace rf {

class NavSystem;

namespace detail {
struct AgentState;
/// The agent's corridor and motion; a copied agent starts with none.
struct AgentStatePtr {
  std::unique_ptr<AgentState> p;
  AgentStatePtr();
  AgentStatePtr(const AgentStatePtr&);
  AgentStatePtr& operator=(const AgentStatePtr&);
  ~AgentStatePtr();
};
}  // namespace detail

class NavMeshAgent : public Component {
 public:
  static constexpr const char* kTypeName = "NavMeshAgent";

  float speed = 3.5f;          // top speed along the path, metres per second
  float acceleration = 8;      // metres per second squared, for speeding up and braking
  float angularSpeed = 120;    // degrees per second of turning toward the direction of travel
  float stoppingDistance = 0;  // metres short of the destination where the agent stops
  bool autoBraking = true;     // slow down in time to stop at the destination
  bool updatePosition = true;  // write the position into the transform
  bool updateRotation = true;  // turn the transform toward the direction of travel
  float baseOffset = 0;        // metres from the mesh surface up to the object's origin
  float radius = 0.5f;         // metres kept between this agent and others that avoid
  bool avoidOthers = true;     // push apart from other agents instead of overlapping them

  /// Asks for a path to `target`; it is searched before the agent's next move (pathPending
  /// until then). False when the agent or the target is off the mesh.
  bool SetDestination(Vec3 target);
  /// Drops the path; the agent brakes to a stop.
  void ResetPath();
  /// The destination on the mesh (the point asked for until the path is searched).
  Vec3 destination() const;

  /// A stopped agent keeps its path but brakes and does not move along it.
  bool isStopped() const;
  void SetStopped(bool stopped);
  void Stop() { SetStopped(true); }
  void Resume() { SetStopped(false); }

  /// Metres left along the path (0 without a path).
  float remainingDistance() const;
  bool pathPending() const;
  bool hasPath() const;
  NavPathStatus pathStatus() const;
  /// The next corner of the path the agent heads for (its position without a path).
  Vec3 steeringTarget() const;
  /// The corners still ahead, from the agent's position to the end of the path.
  std::vector<Vec3> pathCorners() const;

  /// Metres per second.
  Vec3 velocity() const;
  /// Replaces the current velocity (zero halts the agent at once; it then accelerates again).
  void SetVelocity(Vec3 v);
  /// The velocity the agent steers toward this frame.
  Vec3 desiredVelocity() const;
  /// The agent's point on the mesh (the transform follows it, lifted by baseOffset, when
  /// updatePosition is set).
  Vec3 nextPosition() const;
  /// Slides the agent's mesh point toward `position` along the mesh, keeping its path: game
  /// code that moves the object itself (a capsule mover, with updatePosition off) keeps the
  /// agent with it this way.
  void SetNextPosition(Vec3 position);
  bool isOnNavMesh() const;

  /// Moves the agent to the mesh point nearest `position` at once and drops its path; false
  /// when no mesh is near.
  bool Warp(Vec3 position);

  void OnEnable() override;
  void OnDisable() override;
  /// Trace sample: destination, path state, remaining distance and velocity.
  bool WriteState(nlohmann::json& out) const override;

 private:
  friend class NavSystem;
  /// One move of `dt` seconds over `mesh` (changed meshes put the agent on the new one);
  /// false when the agent is off the mesh.
  bool Step(const NavMesh& mesh, uint64_t meshGeneration, float dt);
  /// Slides the agent by `offset` along the mesh (other agents pushing it).
  void Nudge(const NavMesh& mesh, Vec3 offset);
  /// Puts the move into the transform.
  void Apply(float dt);
  bool Place(const NavMesh& mesh, uint64_t meshGeneration, Vec3 surfacePoint);
  void SearchPath(const NavMesh& mesh);
  void Steer(const NavMesh& mesh, float dt);
  void Turn(float dt);
  NavSystem* System() const;

  detail::AgentStatePtr _state;
};

}  // namespace rf
