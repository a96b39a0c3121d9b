/*
 * Drives a match through pause, resume and finish, and the canvas panels through showing and
 * hiding. Requests raised on the event hub reach GameManager, which drops those that don't fit its
 * state and announces the rest through events such as GamePaused; the tests watch the
 * announcements, the time scale and the panels. Each fixture calls TweenManager::Setup with its
 * own world before it creates objects. Time moves only through Step, so a timer's end can be
 * worked out from the number of frames and their length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/core/events.h"
#include "game/core/game_manager.h"
#include "game/core/tween_manager.h"
#include "game/ui/hud/canvas_element.h"

namespace rimfire {
namespace {

std::vector<std::string> g_log;

// Logs the announcements, not the requests, so a request that GameManager ignores leaves no entry.
struct Recorder {
  void OnPaused() { g_log.push_back("GamePaused"); }
  void OnResumed() { g_log.push_back("GameResumed"); }
  void OnFinished() { g_log.push_back("GameFinished"); }
};

class FlowTest : public testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    TweenManager::Setup(world);
    Events::GamePaused += Bind<&Recorder::OnPaused>(&rec);
    Events::GameResumed += Bind<&Recorder::OnResumed>(&rec);
    Events::GameFinished += Bind<&Recorder::OnFinished>(&rec);
  }
  // The hub outlives the fixture, so each binding to rec has to be removed before rec is
  // destroyed.
  void TearDown() override {
    Events::GamePaused -= Bind<&Recorder::OnPaused>(&rec);
    Events::GameResumed -= Bind<&Recorder::OnResumed>(&rec);
    Events::GameFinished -= Bind<&Recorder::OnFinished>(&rec);
    world.Clear();
  }
  Recorder rec;
  rf::World world;
};

TEST_F(FlowTest, PauseResumeAndFinish) {
  GameManager::IsGamePaused = true;  // left over from an earlier scene
  world.CreateObject("GameManager")->AddComponent<GameManager>();
  // No frame has been stepped yet: the leftover flag must be cleared while the component is being
  // added.
  EXPECT_FALSE(GameManager::IsGamePaused);
  EXPECT_FALSE(GameManager::IsGameFinished);
  Events::GameResumeRequested.Call();  // not paused: ignored
  Events::GamePauseRequested.Call();
  Events::GamePauseRequested.Call();  // already paused: ignored
  EXPECT_EQ(world.time().timeScale, 0);
  EXPECT_TRUE(GameManager::IsGamePaused);
  Events::GameResumeRequested.Call();
  EXPECT_EQ(world.time().timeScale, 1);
  Events::PlayerDied.Call();
  Events::PlayerDied.Call();
  EXPECT_TRUE(GameManager::IsGameFinished);
  EXPECT_EQ(world.time().timeScale, 1);  // finishing leaves the world running
  Events::GamePauseRequested.Call();    // after death: ignored
  EXPECT_FALSE(GameManager::IsGamePaused);
  // Seven calls went in: four requests to pause or resume after a first stray resume would give
  // more entries, but only one pause, one resume and one death fitted the state, so three are
  // logged.
  EXPECT_EQ(g_log, (std::vector<std::string>{"GamePaused", "GameResumed", "GameFinished"}));
}

TEST_F(FlowTest, LosingFocusPausesARunningMatch) {
  world.CreateObject("GameManager")->AddComponent<GameManager>();
  Events::ApplicationPaused.Call();
  Events::ApplicationPaused.Call();  // focus loss and system pause may both report
  EXPECT_TRUE(GameManager::IsGamePaused);
  EXPECT_EQ(world.time().timeScale, 0);
  Events::ApplicationResumed.Call();  // coming back leaves the pause panel up
  EXPECT_TRUE(GameManager::IsGamePaused);
  // Play is resumed before the death, so a paused flag at the end could come only from the last
  // ApplicationPaused.
  Events::GameResumeRequested.Call();
  Events::PlayerDied.Call();
  Events::ApplicationPaused.Call();  // after death: no pause
  EXPECT_FALSE(GameManager::IsGamePaused);
  EXPECT_EQ(g_log, (std::vector<std::string>{"GamePaused", "GameResumed", "GameFinished"}));
}

TEST_F(FlowTest, DestroyedManagerStopsListening) {
  auto* o = world.CreateObject("GameManager");
  o->AddComponent<GameManager>();
  world.Destroy(o);
  world.Step(0.02f);
  Events::GamePauseRequested.Call();
  // The recorder is still subscribed, so an empty log means that nobody announced a pause.
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(world.time().timeScale, 1);
}

// Keeps two records: lifecycle holds the creation, enabling, subscribing and disabling of this
// panel, while calls holds the show and hide hooks in a list owned by the test. The hooks use
// calls unchecked, so it must be set before the panel is first shown or hidden.
struct Panel : CanvasElement {
  std::vector<std::string>* calls = nullptr;
  std::vector<std::string> lifecycle;
  int subscribed = 0;
  bool awake = false;
  void Awake() override {
    awake = true;
    lifecycle.push_back("awake");
  }
  void OnEnable() override { lifecycle.push_back("enable"); }
  void OnDisable() override {
    lifecycle.push_back("disable");
    // The override hides the base version, so it has to be called on for the base class to do its
    // own work on disabling.
    CanvasElement::OnDisable();
  }
  void Subscribe() override {
    ++subscribed;
    lifecycle.push_back("subscribe");
    EXPECT_TRUE(awake);  // created before it subscribes
  }
  void OnStartShowing() override { calls->push_back("startShow"); }
  void OnFinishShowing() override { calls->push_back("finishShow"); }
  void OnStartHiding() override { calls->push_back("startHide"); }
  void OnFinishHiding() override { calls->push_back("finishHide"); }
};

class PanelTest : public testing::Test {
 protected:
  void SetUp() override {
    TweenManager::Setup(world);
    // Objects under construction don't run Awake until FinishConstruction, which leaves time to
    // fill in the panels' fields. The panels sit two levels below the manager, so it must look
    // deeper than its direct children. B starts inactive to cover a panel that has not been
    // created when the manager reaches it.
    root = world.CreateObjectUnderConstruction("Canvas");
    root->AddComponent<CanvasManager>();
    auto* group = world.CreateObjectUnderConstruction("HUD", root);
    auto* a = world.CreateObjectUnderConstruction("A", group);
    panel = a->AddComponent<Panel>();
    panel->calls = &calls;
    // At the default 0.1 s a frame, hiding takes about five frames.
    panel->hideTime = 0.5f;
    auto* b = world.CreateObjectUnderConstruction("B", group);
    b->SetActive(false);
    other = b->AddComponent<Panel>();
    other->calls = &calls;
    world.FinishConstruction(root);
  }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.Step(dt);
  }
  rf::World world;
  rf::GameObject* root = nullptr;
  Panel* panel = nullptr;
  Panel* other = nullptr;
  std::vector<std::string> calls;
};

TEST_F(PanelTest, ManagerSubscribesAndHidesEveryPanel) {
  EXPECT_EQ(panel->subscribed, 1);
  EXPECT_EQ(other->subscribed, 1);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_FALSE(other->gameObject()->activeSelf());
  // The first hiding by the manager bypasses the hooks: the panels are inactive, yet no startHide
  // or finishHide was logged.
  EXPECT_TRUE(calls.empty());
}

TEST_F(PanelTest, ManagerOnlyActivatesPanels) {
  // The active panel is not switched off and on before it subscribes; the inactive one is
  // created by the activation. Both end hidden.
  const std::vector<std::string> once = {"awake", "enable", "subscribe", "disable"};
  EXPECT_EQ(panel->lifecycle, once);
  EXPECT_EQ(other->lifecycle, once);
  // A manager added to a canvas whose panel already runs leaves it running until it hides it.
  auto* canvas = world.CreateObject("Late Canvas");
  // The canvas is already live, so awake and enable are logged here; subscribe and disable follow
  // once the manager is added.
  auto* running = world.CreateObject("Running", canvas)->AddComponent<Panel>();
  running->calls = &calls;
  canvas->AddComponent<CanvasManager>();
  EXPECT_EQ(running->lifecycle, once);
  EXPECT_EQ(running->subscribed, 1);
}

TEST_F(PanelTest, TwoPhaseShowAndHideOnRealTimeTimers) {
  Frames(1);
  world.time().timeScale = 0;  // panel timers run while the game is paused
  // Each Show runs the start hook again but replaces the pending timer, so two calls give two
  // startShow entries and a single finishShow.
  panel->Show();
  panel->Show();
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_EQ(calls, (std::vector<std::string>{"startShow", "startShow"}));
  Frames(1);
  EXPECT_EQ(calls.back(), "finishShow");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "finishShow"), 1);
  calls.clear();
  panel->Hide();
  // 0.3 s of the 0.5 s hide time.
  Frames(3);
  EXPECT_TRUE(panel->gameObject()->activeSelf());  // still hiding
  panel->Show();                                   // cancels the pending finish of hiding
  // A full second, well past the moment the first Hide would have finished; had its timer
  // survived, the panel would be inactive and finishHide logged.
  Frames(10);
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_EQ(calls, (std::vector<std::string>{"startHide", "startShow", "finishShow"}));
  calls.clear();
  panel->Hide();
  // 0.6 s, just past the hide time. The time scale is still 0, so the timer counts unscaled time.
  Frames(6);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_EQ(calls, (std::vector<std::string>{"startHide", "finishHide"}));
  calls.clear();
  panel->Hide();  // hidden: no hook, no timer
  panel->InstantHide();
  EXPECT_TRUE(calls.empty());
}

TEST_F(PanelTest, HideDuringShowingSkipsTheFinishOfShowing) {
  // The show timer (1 s) outlasts the hide timer (0.5 s) and the instant hide: a finish of
  // showing left pending would run after the panel is hidden or while it hides.
  for (bool instant : {false, true}) {
    SCOPED_TRACE(instant ? "InstantHide" : "Hide");
    calls.clear();
    // Traced: Show starts the 1 s timer and 0.2 s pass before hiding begins. After 0.3 s more,
    // Hide has 0.2 s left and has logged only startHide, while InstantHide has logged both of its
    // hooks at once. The last 2 s run past the end of either timer, so a stray finishShow would
    // appear in the list.
    panel->showTime = 1;
    panel->Show();
    Frames(2);
    if (instant)
      panel->InstantHide();
    else
      panel->Hide();
    Frames(3);
    EXPECT_EQ(calls.back(), instant ? "finishHide" : "startHide");
    Frames(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"startShow", "startHide", "finishHide"}));
    EXPECT_FALSE(panel->gameObject()->activeSelf());
  }
}

}  // namespace
}  // namespace rimfire

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/core/entry_points.h"
#include "engine/core/log.h"
#include "game/ui/hud/flow_panels.h"

namespace rimfire {
namespace {

// Builds the real panels with a GameManager under one canvas, so the tests cover the whole way
// from a request to what is on screen.
class FlowPanelsTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterFlowPanels();
    TweenManager::Setup(world);
    root = world.CreateObjectUnderConstruction("Canvas");
    root->AddComponent<CanvasManager>();
    pause = world.CreateObjectUnderConstruction("Pause", root)->AddComponent<Pause>();
    finish = world.CreateObjectUnderConstruction("Finish", root)->AddComponent<Finish>();
    auto* d = world.CreateObjectUnderConstruction("Downloading", root);
    loading = d->AddComponent<Downloading>();
    auto* bar = world.CreateObjectUnderConstruction("Bar", d);
    // The bar, holder and label are wired up before FinishConstruction, so the panel has its
    // references when it is created.
    loading->foreground = bar->AddComponent<rf::Image>();
    auto* holder = world.CreateObjectUnderConstruction("Holder", d);
    holder->AddComponent<rf::RectTransform>();
    loading->progressTextHolder = holder->AddComponent<Base>();
    auto* label = world.CreateObjectUnderConstruction("Label", holder);
    // The plain text component sits on the same object as the BaseText the panel writes through,
    // which lets the tests read the string shown.
    text = label->AddComponent<rf::Text>();
    loading->progressText = label->AddComponent<BaseText>();
    world.CreateObjectUnderConstruction("GameManager", root)->AddComponent<GameManager>();
    world.FinishConstruction(root);
    world.Step(0.1f);
  }
  void TearDown() override { world.Clear(); }
  rf::World world;
  rf::GameObject* root = nullptr;
  Pause* pause = nullptr;
  Finish* finish = nullptr;
  Downloading* loading = nullptr;
  rf::Text* text = nullptr;
};

TEST_F(FlowPanelsTest, PauseShowsOnPauseAndHidesOnResume) {
  pause->OnResume();  // not paused: ignored, the panel stays hidden
  EXPECT_FALSE(pause->gameObject()->activeSelf());
  Events::GamePauseRequested.Call();
  // No frame lies between the request and this check: the panel must be active by the time the
  // call returns.
  EXPECT_TRUE(pause->gameObject()->activeSelf());
  pause->OnResume();
  world.Step(0.1f);
  EXPECT_FALSE(pause->gameObject()->activeSelf());
}

TEST_F(FlowPanelsTest, AReplayThatCannotLoadGivesTheMatchBack) {
  // No scene manager here: the load cannot start. The loading bar comes up at 0% and stays
  // there (it follows the load, not the clock); after the 0.1 s wait the failure is logged and
  // the match comes back: the finish panel after a death, play after a pause.
  struct Case {
    const char* name;
    bool died;
  };
  for (const Case& c : {Case{"after death", true}, Case{"from the pause panel", false}}) {
    SCOPED_TRACE(c.name);
    // A finished match ignores pause requests, so the second case could not start with the first
    // one's manager. The old one is destroyed, a frame passes, and a new one resets the paused and
    // finished flags.
    for (GameManager* m : world.FindComponents<GameManager>()) world.Destroy(m->gameObject());
    world.Step(0.05f);
    world.CreateObject("GameManager")->AddComponent<GameManager>();  // a fresh match
    if (c.died)
      Events::PlayerDied.Call();
    else
      Events::GamePauseRequested.Call();
    // Capturing starts only now, so the error expected at the end comes from the replay and not
    // from the preparation.
    rf::LogCapture log;
    if (c.died)
      finish->OnReplay();
    else
      pause->OnReplay();
    // Half of the 0.1 s wait: the bar is up and the failure has not yet been handled.
    world.Step(0.05f);
    EXPECT_FALSE(finish->gameObject()->activeSelf());
    EXPECT_FALSE(pause->gameObject()->activeSelf());
    EXPECT_TRUE(loading->gameObject()->activeSelf());
    EXPECT_EQ(text->text, "0%");
    // Another 0.2 s, which takes the total to 0.25 s and past the wait.
    for (int i = 0; i < 4; ++i) world.Step(0.05f);
    EXPECT_FALSE(loading->gameObject()->activeSelf());
    EXPECT_EQ(finish->gameObject()->activeSelf(), c.died);
    // In the pause case time had been stopped, so the cleared flag and a scale of 1 show that play
    // goes on and not just that the panel has gone.
    EXPECT_FALSE(GameManager::IsGamePaused);
    EXPECT_EQ(world.time().timeScale, 1);
    EXPECT_FALSE(log.Messages(rf::LogLevel::Error).empty());
  }
}

TEST_F(FlowPanelsTest, ShowAndHideAreEntryPointsForSceneControls) {
  // Entry points are found by string at run time, so a missing or renamed one shows up here and
  // not when compiling.
  for (const char* name : {"Show", "Hide", "InstantShow", "InstantHide"}) EXPECT_TRUE(rf::EntryPoints::Has(*pause, name)) << name;
  EXPECT_TRUE(rf::EntryPoints::Invoke(*finish, "InstantShow"));
  EXPECT_TRUE(finish->gameObject()->activeSelf());
  EXPECT_TRUE(rf::EntryPoints::Invoke(*finish, "InstantHide"));
  EXPECT_FALSE(finish->gameObject()->activeSelf());
  EXPECT_TRUE(rf::EntryPoints::Invoke(*loading, "Show"));
  EXPECT_TRUE(loading->gameObject()->activeSelf());
}

TEST_F(FlowPanelsTest, LoadingBarStandsStillWhileTimeIsStopped) {
  world.time().timeScale = 0;
  loading->Show();
  // Half a second of frames passes while scaled time stands still, and the label must not move.
  for (int i = 0; i < 5; ++i) world.Step(0.1f);
  EXPECT_EQ(text->text, "0%");
}

}  // namespace
}  // namespace rimfire
