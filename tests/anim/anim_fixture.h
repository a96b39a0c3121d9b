#pragma once
// Shared pieces of the animation tests: a world with a humanoid, controllers written inline,
// and a component that records the clip events it receives.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/animation_system.h"
#include "engine/anim/animation_types.h"
#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/core/entry_points.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace animtest {

/// Records every clip event by name, with the scaled game time of its frame.
class EventRecorder : public rf::Component {
 public:
  static constexpr const char* kTypeName = "EventRecorder";
  struct Entry {
    std::string name;
    double time;
  };
  std::vector<Entry> entries;

  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& e : entries) out.push_back(e.name);
    return out;
  }
  int Count(const std::string& n) const {
    int c = 0;
    for (auto& e : entries) c += e.name == n;
    return c;
  }

#define RF_RECORD(name) \
  void name() { entries.push_back({#name, rf::Time().time}); }
  RF_RECORD(A)
  RF_RECORD(B)
  RF_RECORD(C)
  RF_RECORD(PlayFootstepSound)
  RF_RECORD(StartJumping)
  RF_RECORD(FinishedJumping)
  RF_RECORD(LandSound)
  RF_RECORD(StartChangingWeapon)
  RF_RECORD(UnequipEvent)
  RF_RECORD(FinishChangingWeapon)
  RF_RECORD(FinishedReloading)
  RF_RECORD(GrenadeStartFlying)
  RF_RECORD(GrenadeThrown)
  RF_RECORD(OnAttack)
#undef RF_RECORD

  static void RegisterEntryPoints() {
    using R = EventRecorder;
    for (auto [n, fn] : std::initializer_list<std::pair<const char*, void (R::*)()>>{
             {"A", &R::A},
             {"B", &R::B},
             {"C", &R::C},
             {"PlayFootstepSound", &R::PlayFootstepSound},
             {"StartJumping", &R::StartJumping},
             {"FinishedJumping", &R::FinishedJumping},
             {"LandSound", &R::LandSound},
             {"StartChangingWeapon", &R::StartChangingWeapon},
             {"UnequipEvent", &R::UnequipEvent},
             {"FinishChangingWeapon", &R::FinishChangingWeapon},
             {"FinishedReloading", &R::FinishedReloading},
             {"GrenadeStartFlying", &R::GrenadeStartFlying},
             {"GrenadeThrown", &R::GrenadeThrown},
             {"OnAttack", &R::OnAttack}})
      rf::EntryPoints::Register<R>(n, fn);
  }
};

/// A controller from inline JSON; fails the test on a parse error.
inline std::shared_ptr<const rf::AnimatorController> Controller(const nlohmann::json& j) {
  std::string error;
  auto c = rf::AnimatorController::Parse(j, "test.controller.json", error);
  EXPECT_TRUE(c) << error;
  return c;
}

/// A controller of the humanoid rig from the JSON text of its clips and layers.
inline std::shared_ptr<const rf::AnimatorController> Controller(const std::string& params, const std::string& clips,
                                                                const std::string& layers) {
  return Controller(nlohmann::json::parse(R"({"rig": "humanoid", "parameters": [)" + params +
                                          R"(], "clips": [{"rig": "humanoid", "clips": [)" + clips +
                                          R"(]}], "layers": [)" + layers + "]}"));
}

class AnimWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    rf::RegisterAnimationTypes();
    EventRecorder::RegisterEntryPoints();
    rf::AnimationSystem::Install(world);
  }

  /// A humanoid (without shapes) with an Animator running `c` and an event recorder.
  rf::Animator* Spawn(std::shared_ptr<const rf::AnimatorController> c, const char* name = "Character") {
    auto built = rf::humanoid::Create(world, rf::humanoid::Desc::Player(), name, nullptr, false);
    root = built.root;
    bones = built.bones;
    recorder = root->AddComponent<EventRecorder>();
    auto* a = root->AddComponent<rf::Animator>();
    a->SetController(std::move(c));
    return a;
  }
  void Run(float seconds, float dt = 1.0f / 64) {
    for (float t = 0; t < seconds - 1e-6f; t += dt) world.Step(dt);
  }

  rf::LogCapture log;
  rf::World world;
  rf::GameObject* root = nullptr;
  std::array<rf::GameObject*, rf::humanoid::kBoneCount> bones{};
  EventRecorder* recorder = nullptr;
};

}  // namespace animtest
