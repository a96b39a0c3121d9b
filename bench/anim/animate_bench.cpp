// The animation pass of a busy scene: 200 humanoids with the player's two-layer controller
// (a 2D locomotion blend under an upper-body layer), half of them also holding a hand on an
// IK goal, the way armed characters do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/animation_types.h"
#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/core/world.h"

namespace {

void BM_Animate200Humanoids(benchmark::State& state) {
  rf::RegisterAnimationTypes();
  rf::World world;
  auto& system = rf::AnimationSystem::Of(world);
  std::string error;
  auto controller = rf::AnimatorController::Load("assets/animation/player.controller.json", error);
  if (!controller) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<rf::Animator*> animators;
  for (int i = 0; i < 200; ++i) {
    auto built = rf::humanoid::Create(world, rf::humanoid::Desc::Soldier(), "H" + std::to_string(i));
    built.root->transform().SetPosition({float(i % 20) * 2, 0, float(i / 20) * 2});
    auto* a = built.root->AddComponent<rf::Animator>();
    a->SetController(controller);
    a->SetFloat("Forward", float(i % 5) * 0.25f);
    a->SetFloat("Strafe", float(i % 3) - 1);
    a->SetBool("IsAiming", i % 2 == 0);
    if (i % 2 == 0) {
      a->SetIKPosition(rf::IKGoal::LeftHand, built.root->transform().TransformPoint({-0.1f, 1.35f, 0.45f}));
      a->SetIKPositionWeight(rf::IKGoal::LeftHand, 1);
    }
    animators.push_back(a);
  }
  const float dt = 1.0f / 60;
  int frame = 0;
  for (auto _ : state) {
    // Parameters change every frame as the game's movement code writes them.
    for (size_t i = 0; i < animators.size(); ++i)
      animators[i]->SetFloat("Forward", 0.5f + 0.5f * std::sin(float(frame + int(i)) * 0.05f));
    system.Animate(dt);
    system.SolveIK();
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Animate200Humanoids)->Unit(benchmark::kMillisecond);

}  // namespace
