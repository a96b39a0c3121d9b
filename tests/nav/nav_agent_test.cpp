// Agents walking the baked yard, and the bake of a scene loaded in the background.
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/physics/physics_registry.h"
#include "engine/scene/scene_manager.h"
#include "tests/nav/nav_scene.h"

namespace rf {
namespace {

using testing_support::CrossesWall;

// Drives navigation agents over a baked yard and checks where they end up. The fixture builds the
// yard and bakes it before a test body runs; the test then gives an agent a destination, advances
// the world in 0.02 s steps and reads the result from the agent's transform and path state. A
// destination takes effect at the next step, so path checks come after one. The last test skips
// the fixture and gets its mesh from a scene loaded in the background.
class NavAgentTest : public testing_support::NavScene {
 protected:
  void SetUp() override {
    BuildYard();
    ASSERT_TRUE(nav.Bake());
  }
  // Distance on the x-z plane. Height is left out, so the baked surface lying slightly off the
  // floor does not count as distance to the goal.
  static float Ground(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(NavAgentTest, AgentWalksAroundTheWallAndStopsWithinStoppingDistance) {
  struct Case {
    float stoppingDistance;
    bool autoBraking;
  } cases[] = {{0, true}, {1.0f, true}, {0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stop " << c.stoppingDistance << " braking " << c.autoBraking);
    NavMeshAgent* agent = Agent({0, 0, -5});
    agent->stoppingDistance = c.stoppingDistance;
    agent->autoBraking = c.autoBraking;
    const Vec3 goal{0, 0, 5};
    ASSERT_TRUE(agent->SetDestination(goal));
    EXPECT_TRUE(agent->pathPending()) << "the path is searched at the agent's next move";
    world.Step(0.02f);
    EXPECT_FALSE(agent->pathPending());
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(agent->pathStatus(), NavPathStatus::Complete);
    // The straight line is 10 m and the way round a wall end about 2 * hypot(6.5, 5) = 16.4 m, so
    // a bound of 14 rules out a path through the wall.
    EXPECT_GT(agent->remainingDistance(), 14);

    Vec3 last = agent->transform().position();
    float topSpeed = 0;
    // The condition also records: it compares the position with the previous call's, so the wall
    // check and the speed both rely on one call per 0.02 s step. A result of 600 means the agent
    // never arrived.
    int frames = StepUntil(
        [&] {
          Vec3 now = agent->transform().position();
          EXPECT_FALSE(CrossesWall(last, now, 0.2f)) << "walked through the wall at " << now.x << "," << now.z;
          topSpeed = std::max(topSpeed, Ground(now, last) / 0.02f);
          last = now;
          // Distance alone could end the loop while the agent is still moving, and the check below
          // that it stays put would then fail.
          return agent->remainingDistance() <= c.stoppingDistance + 1e-3f && glm::length(agent->velocity()) < 1e-3f;
        },
        600);
    ASSERT_LT(frames, 600) << "still " << agent->remainingDistance() << " m to go";
    EXPECT_LE(topSpeed, agent->speed + 1e-3f);
    EXPECT_GT(topSpeed, agent->speed * 0.9f);
    const float left = Ground(agent->transform().position(), goal);
    EXPECT_LE(left, c.stoppingDistance + 0.05f);
    // With braking and a distance of 1, the agent must rest 0.95 to 1.05 m from the goal. Without
    // braking it may roll on closer, so just the upper bound holds.
    if (c.autoBraking) {
      EXPECT_GE(left, c.stoppingDistance - 0.05f) << "brakes to stop at the distance, not past it";
    }
    EXPECT_NEAR(agent->transform().position().y, 0, 0.2f);
    // The last leg runs from about (6.5, 0) to (0, 5), or its mirror image, a direction with z
    // near 0.61; 0.3 leaves room for an unfinished turn.
    EXPECT_GT(agent->transform().forward().z, 0.3f) << "turned toward the way it walked";
    world.Step(0.02f);
    EXPECT_LT(Ground(agent->transform().position(), last), 1e-4f) << "stays put once arrived";
    world.Destroy(agent->gameObject());
    world.Step(0.02f);
  }
}

TEST_F(NavAgentTest, StoppedPausedAndDisabledAgentsDoNotMove) {
  NavMeshAgent* agent = Agent({8, 0, -5});
  agent->baseOffset = 1;  // a capsule whose origin sits a metre above its feet
  ASSERT_TRUE(agent->SetDestination({8, 0, 5}));
  for (int i = 0; i < 20; ++i) world.Step(0.02f);
  Vec3 p = agent->transform().position();
  EXPECT_GT(p.z, -4.5f);
  EXPECT_NEAR(p.y, 1, 0.2f);

  // Runs ten steps and allows a tenth of a millimetre of drift, so even a slow creep fails.
  auto holds = [&](const char* what) {
    Vec3 before = agent->transform().position();
    for (int i = 0; i < 10; ++i) world.Step(0.02f);
    EXPECT_LT(glm::distance(agent->transform().position(), before), 1e-4f) << what;
  };
  world.time().timeScale = 0;
  holds("time scale 0");
  world.time().timeScale = 1;

  agent->Stop();
  // Clears the speed left from the walk, so that coasting cannot count as movement in the check
  // that follows.
  agent->SetVelocity(Vec3(0));
  holds("stopped");
  EXPECT_TRUE(agent->hasPath()) << "a stopped agent keeps its path";
  agent->Resume();
  world.Step(0.02f);
  world.Step(0.02f);
  // p dates from before the pauses. The agent held still through them, so any gain over p comes
  // from the two steps after Resume.
  EXPECT_GT(agent->transform().position().z, p.z + 0.01f) << "walks on after Resume";

  agent->SetEnabled(false);  // a soldier that dies or turns ragdoll
  EXPECT_FALSE(agent->hasPath());
  holds("disabled");
  // Disabling dropped the path, so the agent needs a new destination once it is back on the mesh.
  agent->SetEnabled(true);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(agent->SetDestination({8, 0, 5}));
}

TEST_F(NavAgentTest, UnreachableDestinationGivesAPartialPathToTheNearestEdge) {
  Box("island", {0, -0.5f, 30}, {6, 1, 6});  // beyond a 17 m gap
  // The island was added after SetUp baked, so the mesh has to be baked again to include it.
  ASSERT_TRUE(nav.Bake());
  NavPath path = nav.navMesh()->FindPath({0, 0, 5}, {0, 0, 30});
  EXPECT_EQ(path.status, NavPathStatus::Partial);
  ASSERT_FALSE(path.corners.empty());
  // The floor ends at z = 10 and the agent radius takes off 0.5, which puts the last reachable
  // point at 9.5.
  EXPECT_NEAR(path.corners.back().z, 9.5f, 0.35f);

  NavMeshAgent* agent = Agent({0, 0, 5});
  ASSERT_TRUE(agent->SetDestination({0, 0, 30}));
  world.Step(0.02f);
  EXPECT_EQ(agent->pathStatus(), NavPathStatus::Partial);
  StepUntil([&] { return agent->hasPath() && agent->remainingDistance() < 1e-3f; }, 300);
  Vec3 p = agent->transform().position();
  EXPECT_NEAR(p.z, 9.5f, 0.35f) << "waits at the edge";
  EXPECT_NEAR(p.y, 0, 0.2f) << "and does not walk off it";

  // Unlike the island, this goal has no mesh near it to aim for, so the call is refused instead of
  // giving a partial path.
  EXPECT_FALSE(agent->SetDestination({0, 0, 200})) << "nowhere near any mesh";
  // Warp crosses the gap that no path can, and drops the current path.
  EXPECT_TRUE(agent->Warp({0, 0, 30}));
  EXPECT_NEAR(agent->transform().position().z, 30, 0.01f);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FALSE(agent->Warp({100, 0, 100}));
}

TEST_F(NavAgentTest, AgentFollowsItsObjectWhenGameCodeMovesIt) {
  NavMeshAgent* agent = Agent({-8, 0, -8});
  world.Step(0.02f);
  agent->transform().SetPosition({-8, 0, -7});  // a knock-back: the agent slides along
  ASSERT_TRUE(agent->SetDestination({-8, 0, -3}));
  StepUntil([&] { return agent->hasPath() && agent->remainingDistance() < 1e-3f; }, 200);
  EXPECT_NEAR(agent->transform().position().z, -3, 0.05f);

  ASSERT_TRUE(agent->SetDestination({-8, 0, 8}));
  for (int i = 0; i < 10; ++i) world.Step(0.02f);
  agent->transform().SetPosition({-8, 0, 6});  // a respawn past the wall, mid-walk
  int frames = StepUntil([&] { return agent->hasPath() && agent->remainingDistance() < 1e-3f; }, 200);
  EXPECT_LT(frames, 60) << "walked the last 2 m, not back around the wall";
  EXPECT_NEAR(agent->transform().position().z, 8, 0.05f);
}

// A chase re-targets every few frames: the agent keeps a good path to a moving target and
// never cuts through the wall while the target walks along the far side of it.
TEST_F(NavAgentTest, ChaserFollowsAMovingTargetAroundTheWall) {
  NavMeshAgent* agent = Agent({3, 0, -5}, 3);
  Vec3 target{8, 0, 3};
  Vec3 last = agent->transform().position();
  for (int frame = 0; frame < 400; ++frame) {
    if (frame % 4 == 0) {
      // The target moves 0.1 m on 100 of the 400 frames, so it ends near x = -2, still on its way
      // to -8.
      if (target.x > -8) target.x -= 0.1f;  // 1.25 m/s toward the other end
      ASSERT_TRUE(agent->SetDestination(target));
    }
    world.Step(0.02f);
    Vec3 now = agent->transform().position();
    ASSERT_FALSE(CrossesWall(last, now, 0.2f)) << "frame " << frame << " at " << now.x << "," << now.z;
    last = now;
  }
  // The target last moved on frame 396, which leaves the agent four steps to close in.
  EXPECT_LT(Ground(agent->transform().position(), target), 0.1f);
  EXPECT_EQ(agent->pathStatus(), NavPathStatus::Complete);
}

// Three soldiers sent to one spot end up side by side, at rest, instead of inside each other;
// agents that do not avoid all stand on the spot.
TEST_F(NavAgentTest, AgentsSentToOneSpotSettleSideBySide) {
  for (bool avoid : {true, false}) {
    SCOPED_TRACE(avoid ? "avoiding" : "not avoiding");
    std::vector<NavMeshAgent*> agents{Agent({-3, 0, -8}), Agent({0, 0, -8}), Agent({3, 0, -8})};
    for (auto* a : agents) {
      a->avoidOthers = avoid;
      a->radius = 0.4f;
      ASSERT_TRUE(a->SetDestination({0, 0, -3}));
    }
    for (int i = 0; i < 250; ++i) world.Step(0.02f);
    std::vector<Vec3> before;
    for (auto* a : agents) before.push_back(a->transform().position());
    for (int i = 0; i < 10; ++i) world.Step(0.02f);
    for (size_t i = 0; i < agents.size(); ++i) {
      Vec3 p = agents[i]->transform().position();
      EXPECT_LT(Ground(p, before[i]), 0.01f) << "agent " << i << " settled";
      EXPECT_LT(Ground(p, {0, 0, -3}), avoid ? 1.2f : 0.01f) << "agent " << i << " near the spot";
      for (size_t j = i + 1; j < agents.size(); ++j) {
        float gap = Ground(p, agents[j]->transform().position());
        if (avoid) {
          // Two radii of 0.4 make 0.8 m between centres, less 0.05 of tolerance.
          EXPECT_GT(gap, 0.75f) << i << " and " << j;
        } else {
          EXPECT_LT(gap, 0.01f) << i << " and " << j;
        }
      }
    }
    // Clears the spot and the starting places, so the second round's agents do not meet the first
    // round's.
    for (auto* a : agents) world.Destroy(a->gameObject());
    world.Step(0.02f);
  }
}

TEST(NavBakeTest, SceneLoadedInTheBackgroundBakesItsNavMesh) {
  RegisterPhysicsTypes();
  RegisterNavTypes();
  World world;
  Physics::Install(world);
  SceneManager scenes(world);
  // Installed before the load starts, so that the bake is part of preparing the scene.
  InstallNavBake(scenes);
  auto load = scenes.LoadSceneFileAsync("tests/nav/data/yard.json");
  load->WaitPrepared();
  ASSERT_FALSE(load->failed()) << (load->errors().empty() ? "" : load->errors()[0]);
  EXPECT_EQ(NavSystem::Of(world).navMesh(), nullptr) << "handed over only with the scene";
  // Preparing ends with the mesh still held back; this call completes the load and puts scene and
  // mesh into the world together.
  scenes.FrameBoundary();
  ASSERT_TRUE(load->isDone());
  const auto& mesh = NavSystem::Of(world).navMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_FLOAT_EQ(mesh->settings().agentRadius, 0.3f) << "the scene's NavMeshSurface settings";
  EXPECT_TRUE(mesh->SamplePosition({4, 0, 4}, 0.3f)) << "the crate has a rigid body: not baked";
  NavPath path = mesh->FindPath({0, 0, -5}, {0, 0, 5});
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  // Start, goal and at least one turn at the wall's end.
  EXPECT_GE(path.corners.size(), 3u);

  auto* agent = world.FindByName("Walker")->GetComponent<NavMeshAgent>();
  ASSERT_NE(agent, nullptr);
  EXPECT_FLOAT_EQ(agent->speed, 5);
  ASSERT_TRUE(agent->SetDestination({0, 0, 5}));
  // 300 steps are 6 s, or 30 m at speed 5, ample for a walk of about 16.4 m.
  for (int i = 0; i < 300 && !(agent->hasPath() && agent->remainingDistance() < 1e-3f); ++i) world.Step(0.02f);
  EXPECT_LT(glm::distance(agent->transform().position(), Vec3(0, 1, 5)), 0.1f);
  nlohmann::json state;
  ASSERT_TRUE(agent->WriteState(state));
  EXPECT_EQ(state["pathStatus"], "Complete");
  EXPECT_EQ(state["hasPath"], true);
  // Empties the world while the scene manager still exists; locals are destroyed in reverse order,
  // so the manager goes before the world.
  world.Clear();
}

}  // namespace
}  // namespace rf
