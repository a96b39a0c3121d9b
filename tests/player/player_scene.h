/*
 * Two ways to set up a player test share this header. PrepareShippedWorld readies a bare world for
 * a player instantiated from its template, while PlayerSceneTest assembles a player by hand, so
 * that a test can vary its parts through PlayerOptions. Input values, layer names and hub events
 * are static and outlive a test, which is why both setups put the input back to rest and
 * EventRecorder unsubscribes itself. With the fixture, SetUp comes first, then MakePlayer, then
 * Step or the animation marks; the helpers that use the player need MakePlayer to have run.
 */
#pragma once
// A tiny real scene for the player tests: flat ground with real physics, the player with its
// capsule mover, audio source and an animation controller that has every player parameter,
// and two weapons (a rifle that starts in the hand and a pistol) on a hand object. Frames run
// headless at a fixed 1/60 s.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_types.h"
#include "engine/core/entry_points.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/asset_ref.h"
#include "engine/scene/reflect.h"
#include "game/core/custom_extensions.h"
#include "game/boot.h"
#include "game/core/events.h"
#include "game/core/tween_manager.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_registration.h"
#include "game/player/weapon_pick_up.h"

namespace rimfire::test {

inline constexpr float kDt = 1.0f / 60.0f;

/// A world as the game sets one up (its layers, types and services, input at rest) with 100 m
/// of flat ground under the origin: where the shipped templates are tested.
inline void PrepareShippedWorld(rf::World& world) {
  rf::layers::SetName(8, "Player");
  rf::layers::SetName(9, "EnemyDamagable");
  rf::layers::SetName(10, "Vehicle");
  RegisterTypes();
  // These are static, so a value left by an earlier test would still be moving the player in this
  // one.
  InputController::VerticalMovement = InputController::HorizontalMovement = 0;
  InputController::HorizontalRotation = InputController::VerticalRotation = 0;
  InputController::IsRun = false;
  TweenManager::Setup(world);
  rf::Physics::Install(world);
  rf::AnimationSystem::Install(world);
  auto* ground = world.CreateObject("Ground");
  // The box is 1 m thick and centred at -0.5, so its top face lies at y = 0.
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<rf::BoxCollider>()->size = {100, 1, 100};
}

/// Records the names of hub events in the order they are raised.
class EventRecorder {
 public:
  // Recording starts here: an event raised before the recorder exists is missed, so create it
  // before the action under test.
  EventRecorder() {
    Watch(Events::PlayerCrouch);
    Watch(Events::PlayerStand);
    Watch(Events::PlayerFire);
    Watch(Events::ReloadRequested);
    Watch(Events::PlayerReloaded);
    Watch(Events::PlayerHideWeapon);
    Watch(Events::PlayerShowWeapon);
    Watch(Events::PlayerPickedUpWeapon);
    Watch(Events::PlayerDropWeapon);
    Watch(Events::PlayerAimActivated);
    Watch(Events::PlayerAimDeactivated);
    Watch(Events::PlayerChangedHP);
    Watch(Events::PlayerBulletHit);
    Watch(Events::PlayerDied);
    Watch(Events::GrenadeFinishThrowRequest);
  }
  // The destructor body runs before the members are destroyed, so every callback is removed while
  // the tap it points to is still alive.
  ~EventRecorder() {
    for (auto& u : _unsubscribe) u();
  }
  // Each tap holds a pointer to this recorder, so a copy would have taps that write into the
  // original.
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  // Works for an event of any signature: the arguments are dropped and just the name is kept. The
  // callback has no captures and finds its recorder through the untyped context pointer.
  template <class... Args>
  void Watch(EventOf<Args...>& event) {
    // The tap is allocated on its own so that its address stays valid when _taps grows and moves
    // its elements.
    auto tap = std::make_unique<Tap>(Tap{this, event.name()});
    Callback<Args...> cb{tap.get(), [](void* t, Args...) {
                           auto* tp = static_cast<Tap*>(t);
                           tp->recorder->names.push_back(tp->name);
                         }};
    event += cb;
    // Keeps a copy of the same callback for the later removal, but refers to the event itself,
    // which must therefore outlive the recorder.
    _unsubscribe.push_back([&event, cb] { event -= cb; });
    _taps.push_back(std::move(tap));
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (auto& s : names) n += s == name;
    return n;
  }
  // Forgets the names so far but stays subscribed, so a test can count afresh from this point.
  void Clear() { names.clear(); }

  std::vector<std::string> names;

 private:
  struct Tap {
    EventRecorder* recorder;
    std::string name;
  };
  std::vector<std::unique_ptr<Tap>> _taps;
  std::vector<std::function<void()>> _unsubscribe;
};

/// The controller the test player animates with: every parameter of the player, one state.
inline std::shared_ptr<const rf::AnimatorController> TestController() {
  // Parsed on the first call and shared by later ones, which is possible because it is const. A
  // parse failure is reported on that first call alone; later calls return the same null pointer.
  static std::shared_ptr<const rf::AnimatorController> controller = [] {
    nlohmann::json params = nlohmann::json::array();
    for (const char* f : {"Forward", "Strafe", "MoveSpeed"}) params.push_back({{"name", f}, {"type", "float"}});
    for (const char* b : {"IsRun", "IsAiming", "IsHandgun", "IsJumping", "IsGrounded", "IsCrouch", "InVehicle"})
      params.push_back({{"name", b}, {"type", "bool"}});
    params.push_back({{"name", "WeaponMode"}, {"type", "int"}});
    for (const char* t : {"ChangeWeapon", "Reload", "StandGrenade", "ThrowGrenade", "Died"})
      params.push_back({{"name", t}, {"type", "trigger"}});
    // The JSON library reads a braced list of string-keyed pairs as an object and other lists as
    // arrays. The extra braces around the layer and its state make each an array of one object.
    nlohmann::json j = {{"name", "test_player"},
                        {"rig", "humanoid"},
                        {"clips", nlohmann::json::array()},
                        {"parameters", params},
                        {"layers", {{{"name", "Base"}, {"defaultState", "Idle"}, {"states", {{{"name", "Idle"}}}}}}}};
    std::string error;
    auto c = rf::AnimatorController::Parse(j, "test_player.controller.json", error);
    EXPECT_TRUE(c) << error;
    return std::shared_ptr<const rf::AnimatorController>(c);
  }();
  return controller;
}

struct PlayerOptions {
  bool armed = true;           // the rifle is the starting weapon
  bool pistolPickUp = true;    // the pistol can be dropped
  bool layered = true;         // on the layer "Player"
  bool animator = true;
  rf::Vec3 position{0, 0, 0};
  // Runs after all the defaults are wired and before construction is finished, so it can override
  // any of them.
  std::function<void(PlayerBehaviour&)> tune;
};

class PlayerSceneTest : public testing::Test {
 public:
  void SetUp() override {
    // The static initializer registers the types once per process, however many tests use the
    // fixture.
    static bool registered = [] {
      RegisterTypes();
      return true;
    }();
    (void)registered;
    rf::layers::SetName(8, Layers::Player);
    InputController::VerticalMovement = InputController::HorizontalMovement = 0;
    InputController::VerticalRotation = InputController::HorizontalRotation = 0;
    InputController::IsRun = false;
    TweenManager::Setup(world);
    rf::Physics::Install(world);
    ground = world.CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<rf::BoxCollider>()->size = {200, 1, 200};
  }
  void TearDown() override { world.Clear(); }

  static rf::AssetRef<rf::AudioClip> Clip(const std::string& name) {
    std::string error;
    auto clip = rf::Assets::Load<rf::AudioClip>("assets/sounds/" + name + ".wav", error);
    EXPECT_TRUE(clip) << error;
    return clip;
  }

  // Leaves the weapon under construction; MakePlayer finishes it together with the root above the
  // hand. The tag also serves as the object's name.
  PlayerWeapon* MakeWeapon(const std::string& tag, rf::GameObject* hand, bool pickUp) {
    auto* o = world.CreateObjectUnderConstruction(tag, hand);
    o->tag = tag;
    o->transform().SetLocalPosition({0, 0, 0.3f});
    auto* muzzle = world.CreateObjectUnderConstruction("Muzzle", o);
    // With the hand at z = 0.2 and the weapon 0.3 ahead of it, the muzzle sits 0.2 + 0.3 + 0.5 =
    // 1.0 m in front of the player's root.
    muzzle->transform().SetLocalPosition({0, 0, 0.5f});
    auto* grip = world.CreateObjectUnderConstruction("LeftHandIk", o);
    grip->transform().SetLocalPosition({0, 0, 0.25f});
    auto* w = o->AddComponent<PlayerWeapon>();
    w->BulletPosition = muzzle;
    w->LeftHandIk = grip;
    if (pickUp) o->AddComponent<WeaponPickUp>();
    return w;
  }

  // Builds and wires the whole tree before finishing it once at the root. The fixture's pointers
  // are overwritten, so after a second call they refer to the newer player.
  PlayerBehaviour* MakePlayer(const PlayerOptions& opt = {}) {
    auto* root = world.CreateObjectUnderConstruction("Player");
    root->tag = "Player";
    if (opt.layered) root->SetLayer(8);
    root->transform().SetPosition(opt.position);
    capsule = root->AddComponent<rf::CharacterController>();
    capsule->height = 1.8f;
    capsule->radius = 0.3f;
    // Half of the 1.8 m height is 0.9, so the capsule's bottom is at the root's own y and a player
    // placed at y = 0 stands on the ground.
    capsule->center = {0, 0.9f, 0};
    if (opt.animator) {
      animator = root->AddComponent<rf::Animator>();
      animator->SetController(TestController());
    }
    auto* source = root->AddComponent<rf::AudioSource>();
    source->playOnAwake = false;
    player = root->AddComponent<PlayerBehaviour>();
    auto& s = player->sounds;
    s.AudioSource = source;
    s.JumpSound = Clip("jump");
    s.LandSound = Clip("land");
    s.ZoomInSound = Clip("zoom_in");
    s.ZoomOutSound = Clip("zoom_out");
    s.ChangeWeaponSound = Clip("weapon_change");
    s.HitSound = Clip("player_hurt");

    hand = world.CreateObjectUnderConstruction("Hand", root);
    hand->transform().SetLocalPosition({0.3f, 1.3f, 0.2f});
    lookAt = world.CreateObjectUnderConstruction("LookAt", root);
    lookAt->transform().SetLocalPosition({0, 1.5f, 20});
    player->IkSettings.LookAt = lookAt;
    rifle = MakeWeapon("Rifle", hand, true);
    pistol = MakeWeapon("Pistol", hand, opt.pistolPickUp);
    pistol->ScopeSettings.IsFPS = false;
    // Both weapons fill their slots even when the player starts unarmed; just CurrentWeapon is
    // then left unset.
    player->weaponSettings.AllWeapons[0] = rifle;
    player->weaponSettings.AllWeapons[1] = pistol;
    if (opt.armed) player->weaponSettings.CurrentWeapon = rifle;
    if (opt.tune) opt.tune(*player);
    world.FinishConstruction(root);
    return player;
  }

  /// The change animation's marks, as its clip calls them.
  void PlayChangeAnimation() {
    // The test controller has no clips to raise these marks, so they are invoked by hand, in this
    // order and with no frame stepped between them.
    for (const char* mark : {"StartChangingWeapon", "UnequipEvent", "FinishChangingWeapon"})
      EXPECT_TRUE(rf::EntryPoints::Invoke(*player, mark)) << mark;
  }
  void Mark(const char* name) { EXPECT_TRUE(rf::EntryPoints::Invoke(*player, name)) << name; }

  // Sixty frames make one second of game time, whatever the real time taken.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kDt);
  }
  rf::Vec3 Position() const { return player->transform().position(); }

  rf::World world;
  // The world owns these objects; the pointers are borrowed and dangle once TearDown clears it.
  // The animator stays null when PlayerOptions turns it off.
  rf::GameObject* ground = nullptr;
  rf::GameObject* hand = nullptr;
  rf::GameObject* lookAt = nullptr;
  rf::CharacterController* capsule = nullptr;
  rf::Animator* animator = nullptr;
  PlayerBehaviour* player = nullptr;
  PlayerWeapon* rifle = nullptr;
  PlayerWeapon* pistol = nullptr;
};

}  // namespace rimfire::test
