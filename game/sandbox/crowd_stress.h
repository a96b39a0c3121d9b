#pragma once
// The crowd stress world: a walled field in which N capsule agents walk waypoint loops and look
// for a standing target, built from the seeded layout in assets/data/stress_layout.json. It is
// the yardstick for what one enemy costs (a mover, a sight ray, a hearing check and, for
// soldiers, a navigation agent and an animated skeleton): `BM_CrowdStress` times it headless
// and `rimfire --scene stress --agents N` shows it.
//
// Each fixed step, for each agent: steer toward the current waypoint at 5 m/s (the next one
// within 1 m), add gravity and move the capsule; cast one ray from the eye to the target and
// test an 80-degree cone; hear the target within 5 m.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rf {
class Animator;
class CapsuleCollider;
class CharacterController;
class NavMeshAgent;
}  // namespace rf

namespace rimfire {

/// The world of the stress workload (the file holds 400 agents; the first N are used).
struct StressLayout {
  struct Box {
    rf::Vec3 center{0}, halfExtents{0.5f};
    float yaw = 0;  // radians about +Y
  };
  struct Agent {
    rf::Vec3 spawnFeet{0};
    std::array<rf::Vec3, 4> waypoints{};
    int firstWaypoint = 1;
  };
  Box ground;
  std::vector<Box> walls;
  std::vector<Agent> agents;
  rf::Vec3 targetFeet{0}, targetPoint{0, 1, 0};

  static std::optional<StressLayout> Load(const std::string& path, std::string& error);
};

enum class StressVariant {
  Full,     // move, sight ray and cone, hearing
  Move,     // move only
  Soldier,  // full, steered along navmesh paths, with a 17-bone animated humanoid each
};
std::optional<StressVariant> ParseStressVariant(const std::string& name);
const char* StressVariantName(StressVariant v);

class CrowdStress : public rf::Component {
 public:
  static constexpr const char* kTypeName = "CrowdStress";
  std::string layout = "assets/data/stress_layout.json";
  int agents = 200;  // 1 .. the layout's count; `--agents N` overrides it
  StressVariant variant = StressVariant::Full;
  bool bodies = false;  // draw each agent as a humanoid (shapes under its bones)
  int warmUpSteps = 60;  // fixed steps before the counters and the frame times start
  /// Print the frame-time median and p95 and the counters when the scene ends.
  bool report = false;

  static constexpr float kSpeed = 5;           // metres per second
  static constexpr float kGravity = 9.8f;      // metres per second squared
  static constexpr float kEyeHeight = 1.6f;    // above the feet, metres
  static constexpr float kReached = 1;         // horizontal metres to a waypoint
  static constexpr float kHearing = 5;         // feet to feet, metres
  static constexpr float kHalfFov = 80;        // degrees
  static constexpr float kRadius = 0.4f;       // agent and target capsules, metres
  static constexpr float kHeight = 1.8f;

  struct Counters {
    int64_t sees = 0, hears = 0, wpSwitches = 0;
  };
  /// Counted over the fixed steps after the warm-up.
  const Counters& counters() const { return _counters; }
  /// Agents whose feet are more than 1 m below the ground.
  int Fallen() const;
  int agentCount() const { return int(_agents.size()); }
  int measuredSteps() const { return _steps > warmUpSteps ? _steps - warmUpSteps : 0; }
  /// Whole frames (Update to Update) after the warm-up, milliseconds.
  const std::vector<double>& frameMs() const { return _frameMs; }
  rf::CharacterController* moverOf(int i) const { return _agents[size_t(i)].mover; }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Agent {
    rf::CharacterController* mover = nullptr;
    rf::NavMeshAgent* nav = nullptr;
    rf::Animator* animator = nullptr;
    std::array<rf::Vec3, 4> waypoints{};
    int waypoint = 1;
    rf::Vec3 velocity{0};
    rf::Vec3 forward{1, 0, 0};
  };
  bool Build();
  void BuildAgent(const StressLayout::Agent& a, int index);
  void Report() const;

  std::vector<Agent> _agents;
  rf::CapsuleCollider* _target = nullptr;
  rf::Vec3 _targetFeet{0}, _targetPoint{0, 1, 0};
  Counters _counters;
  int _steps = 0;
  std::vector<double> _frameMs;
  double _lastFrame = -1;
  bool _built = false;
};

void RegisterCrowdStress();

}  // namespace rimfire
