// Keyboard and mouse through the real input state, one fixed frame at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/core/custom_extensions.h"
#include "game/core/desktop_input.h"
#include "game/core/events.h"
#include "game/core/game_manager.h"
#include "game/player/player_behaviour.h"

namespace rimfire {
namespace {
using rf::Input;
using rf::Key;

constexpr float kDt = 1.0f / 60;

// Hears one hub event and writes its name (and slot) into a shared log.
struct Ear {
  std::string name;
  std::vector<std::string>* log;
  void On() { log->push_back(name); }
  void OnSlot(int slot) { log->push_back(name + " " + std::to_string(slot)); }
};

class DesktopInputTest : public testing::Test {
 protected:
  void SetUp() override {
    GameManager::IsGamePaused = false;
    Input().ReleaseAll();
    Input().BeginFrame();
    Input().SetCursorLocked(false);
    Input().SetCursorVisible(true);
    for (Event* e : {&Events::WeaponChooseStartRequest, &Events::WeaponChooseFinishRequest, &Events::GamePauseRequested,
                     &Events::GameResumeRequested,
                     &Events::JumpRequested, &Events::CrouchRequested, &Events::FireRequested, &Events::ReloadRequested,
                     &Events::AimActivateRequested, &Events::GrenadeStartThrowRequest,
                     &Events::GrenadeFinishThrowRequest, &Events::UseVehicleRequested}) {
      auto& ear = *_ears.emplace_back(std::make_unique<Ear>(Ear{e->name(), &heard}));
      *e += Bind<&Ear::On>(&ear);
      _unhook.push_back([e, &ear] { *e -= Bind<&Ear::On>(&ear); });
    }
    for (EventT<int>* e : {&Events::SwapWeaponRequested, &Events::DropWeaponRequested}) {
      auto& ear = *_ears.emplace_back(std::make_unique<Ear>(Ear{e->name(), &heard}));
      *e += Bind<&Ear::OnSlot>(&ear);
      _unhook.push_back([e, &ear] { *e -= Bind<&Ear::OnSlot>(&ear); });
    }
  }
  void TearDown() override {
    for (auto& f : _unhook) f();
    GameManager::IsGamePaused = false;
    Input().ReleaseAll();
    InputController::VerticalRotation = InputController::HorizontalRotation = 0;
    InputController::VerticalMovement = InputController::HorizontalMovement = 0;
    InputController::IsRun = InputController::IsBrakePressed = false;
  }

  DesktopInput* Make(bool cursorLocked = true) {
    auto* o = world.CreateObjectUnderConstruction("DesktopInput");
    auto* d = o->AddComponent<DesktopInput>();
    d->isCursorLocked = cursorLocked;
    world.FinishConstruction(o);
    return d;
  }
  // One frame: the device changes of `feed` arrive, then the world runs.
  void Frame(const std::function<void()>& feed = {}) {
    Input().BeginFrame();
    if (feed) feed();
    Input().UpdateAxes(kDt);
    world.Step(kDt);
  }
  void Tap(Key k) {
    Frame([k] { Input().OnKey(k, true); });
    Frame([k] { Input().OnKey(k, false); });
  }
  std::vector<std::string> Take() { return std::exchange(heard, {}); }

  rf::LogCapture log;  // the bare player has no sound clips and says so
  rf::World world;
  std::vector<std::string> heard;

 private:
  std::vector<std::unique_ptr<Ear>> _ears;
  std::vector<std::function<void()>> _unhook;
};

using Heard = std::vector<std::string>;

TEST_F(DesktopInputTest, KeysRaiseTheirRequests) {
  Make();
  struct Case {
    Key key;
    Heard expected;
  } cases[] = {
      {Key::Num1, {"SwapWeaponRequested 0"}},
      {Key::Num3, {"SwapWeaponRequested 2"}},
      {Key::Num8, {"SwapWeaponRequested 7"}},
      {Key::Num9, {"SwapWeaponRequested 8"}},   // past the last slot: the player ignores it
      {Key::Num0, {"SwapWeaponRequested -1"}},  // the first key of the row asks for no slot
      {Key::Space, {"JumpRequested"}},           // also while driving; the player ignores it
      {Key::C, {"CrouchRequested"}},
      {Key::R, {"ReloadRequested"}},
      {Key::K, {"DropWeaponRequested -1"}},  // no player: no slot
      {Key::F, {"UseVehicleRequested"}},
      {Key::Escape, {"GamePauseRequested"}},
      {Key::G, {"GrenadeStartThrowRequest", "GrenadeFinishThrowRequest"}},  // press, then release
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(rf::KeyName(c.key)));
    Tap(c.key);
    EXPECT_EQ(Take(), c.expected);
  }
}

TEST_F(DesktopInputTest, MouseFiresEveryHeldFrameAndAimsOncePerPress) {
  Make();
  Frame([] { Input().OnMouseButton(0, true); });
  Frame();
  Frame([] { Input().OnMouseButton(0, false); });
  EXPECT_EQ(Take(), (Heard{"FireRequested", "FireRequested"}));
  Frame([] { Input().OnMouseButton(1, true); });
  Frame();
  EXPECT_EQ(Take(), (Heard{"AimActivateRequested"}));

  Frame([] {
    Input().OnMouseMove({10, -5});
    Input().OnKey(Key::LeftShift, true);
    Input().OnKey(Key::Space, true);
  });
  // "Mouse X"/"Mouse Y" read 0.1 a pixel; the sensitivity multiplies them.
  EXPECT_NEAR(InputController::HorizontalRotation, 10 * 0.1f * 4, 1e-4);
  EXPECT_NEAR(InputController::VerticalRotation, -5 * 0.1f * 4, 1e-4);
  EXPECT_TRUE(InputController::IsRun);
  EXPECT_TRUE(InputController::IsBrakePressed);  // Space brakes while it is held
}

// The click that started the level (Play on the home screen) is still held when the level's
// input is created: it is no shot until the button has been let go and pressed again.
TEST_F(DesktopInputTest, AButtonHeldFromTheScreenBeforeFiresOnlyWhenPressedAgain) {
  Frame([] { Input().OnMouseButton(0, true); });
  Make();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Take(), Heard{});
  Frame([] { Input().OnMouseButton(0, false); });
  Frame([] { Input().OnMouseButton(0, true); });
  Frame();
  EXPECT_EQ(Take(), (Heard{"FireRequested", "FireRequested"}));
}

TEST_F(DesktopInputTest, DropKeySendsTheSlotInHand) {
  Make();
  rf::layers::SetName(8, Layers::Player);
  auto* body = world.CreateObjectUnderConstruction("Player");
  body->SetLayer(8);
  auto* player = body->AddComponent<PlayerBehaviour>();
  world.FinishConstruction(body);
  player->CurrentWeaponIndex = 2;
  Frame([] { Input().OnKey(Key::K, true); });
  Heard heardNow = Take();
  EXPECT_NE(std::find(heardNow.begin(), heardNow.end(), "DropWeaponRequested 2"), heardNow.end());
}

TEST_F(DesktopInputTest, HoldingTheWheelKeyFreesTheCursorAndSilencesEverythingButMovement) {
  Make();
  EXPECT_TRUE(Input().cursorLocked());
  EXPECT_FALSE(Input().cursorVisible());
  Frame([] { Input().OnKey(Key::P, true); });
  EXPECT_EQ(Take(), (Heard{"WeaponChooseStartRequest"}));
  EXPECT_FALSE(Input().cursorLocked());
  EXPECT_TRUE(Input().cursorVisible());
  for (int i = 0; i < 20; ++i)
    Frame([i] {
      Input().OnMouseMove({30, 30});
      if (i == 0) {
        Input().OnKey(Key::W, true);
        Input().OnMouseButton(0, true);
        Input().OnKey(Key::Space, true);
      }
    });
  EXPECT_EQ(Take(), Heard{});  // no fire, no jump while choosing
  EXPECT_EQ(InputController::HorizontalRotation, 0);
  EXPECT_EQ(InputController::VerticalRotation, 0);
  EXPECT_GT(InputController::VerticalMovement, 0.5f);  // but the player still walks
  Frame([] {
    Input().OnKey(Key::P, false);
    Input().OnMouseButton(0, false);
  });
  EXPECT_EQ(Take(), (Heard{"WeaponChooseFinishRequest"}));
  EXPECT_TRUE(Input().cursorLocked());
}

TEST_F(DesktopInputTest, WhilePausedOnlyTheLookIsCleared) {
  Make();
  Frame([] { Input().OnMouseMove({20, 20}); });
  EXPECT_NE(InputController::HorizontalRotation, 0);
  GameManager::IsGamePaused = true;
  Frame([] {
    Input().OnKey(Key::Escape, true);
    Input().OnMouseMove({20, 20});
    Input().OnMouseButton(0, true);
  });
  EXPECT_EQ(Take(), Heard{"GameResumeRequested"});  // the pause key resumes; nothing else acts
  EXPECT_EQ(InputController::HorizontalRotation, 0);
  EXPECT_EQ(InputController::VerticalRotation, 0);
  Frame();  // held on: no second request
  EXPECT_EQ(Take(), Heard{});
}

TEST_F(DesktopInputTest, TheWheelKeyIsHarmlessWhereNoWheelAnswersIt) {
  Make();
  Events::WeaponChooseStartRequest.ClearForTests();  // a level without a weapon wheel
  for (int i = 0; i < 10; ++i)
    Frame([i] {
      if (i == 0) {
        Input().OnKey(Key::P, true);
        Input().OnKey(Key::W, true);
      }
      if (i == 5) Input().OnKey(Key::Space, true);
      Input().OnMouseMove({10, 0});
    });
  Frame([] { Input().OnKey(Key::P, false); });
  EXPECT_EQ(Take(), Heard{"JumpRequested"});  // no wheel request, and the keys still act
  EXPECT_TRUE(Input().cursorLocked());
  EXPECT_GT(InputController::VerticalMovement, 0.5f);
  Frame([] { Input().OnMouseMove({10, 0}); });
  EXPECT_NE(InputController::HorizontalRotation, 0);
}

TEST_F(DesktopInputTest, CursorFollowsPauseDeathAndTheLockSetting) {
  struct Case {
    bool managed;
    bool lockedAtStart, lockedWhenPaused, lockedWhenResumed, lockedAfterDeath;
  } cases[] = {
      {true, true, false, true, false},
      {false, false, false, false, false},  // never locked by play or resume
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.managed ? "managed" : "left alone");
    Input().SetCursorLocked(false);
    auto* d = Make(c.managed);
    EXPECT_EQ(Input().cursorLocked(), c.lockedAtStart);
    Events::GamePaused.Call();
    EXPECT_EQ(Input().cursorLocked(), c.lockedWhenPaused);
    Events::GameResumed.Call();
    EXPECT_EQ(Input().cursorLocked(), c.lockedWhenResumed);
    Events::PlayerDied.Call();
    EXPECT_EQ(Input().cursorLocked(), c.lockedAfterDeath);
    // The wheel frees and locks the cursor either way.
    Frame([] { Input().OnKey(Key::P, true); });
    EXPECT_FALSE(Input().cursorLocked());
    Frame([] { Input().OnKey(Key::P, false); });
    EXPECT_TRUE(Input().cursorLocked());
    Take();
    world.Destroy(d->gameObject());
    Frame();
  }
}

}  // namespace
}  // namespace rimfire
