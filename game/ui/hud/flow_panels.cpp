/*
 * Connects the full-screen panels to the game flow in two directions. Buttons raise request events
 * and change nothing themselves; the panels show or hide when the hub announces that the change
 * has happened. Leaving the level therefore hides the menus and shows the loading bar from the
 * same events. While up, the bar polls the pending load once a frame.
 */
#include "game/ui/hud/flow_panels.h"

#include <algorithm>
#include <string>

#include "engine/core/entry_points.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/core/scene_loading.h"

namespace rimfire {

void BaseText::SetText(const std::string& text) {
  // Does nothing when the object carries no text component.
  if (auto* t = GetComponent<rf::Text>()) t->SetText(text);
}

void Pause::Wire(bool on) {
  Link(Events::GamePaused, Bind<&Pause::Show>(this), on);
  Link(Events::GameResumed, Bind<&Pause::Hide>(this), on);
  Link(Events::GameLoadHomeScene, Bind<&Pause::Hide>(this), on);
  Link(Events::GameReplay, Bind<&Pause::Hide>(this), on);
}
// Only asks. The panel stays up until GameResumed arrives, so a refused request leaves it usable.
void Pause::OnResume() { Events::GameResumeRequested.Call(); }
void Pause::OnReplay() { Events::GameReplayRequested.Call(); }
void Pause::OnLoadHome() { Events::GameLoadHomeSceneRequested.Call(); }

void Finish::Wire(bool on) {
  Link(Events::GameFinished, Bind<&Finish::Show>(this), on);
  Link(Events::GameLoadHomeScene, Bind<&Finish::Hide>(this), on);
  Link(Events::GameReplay, Bind<&Finish::Hide>(this), on);
}
void Finish::OnReplay() { Events::GameReplayRequested.Call(); }
void Finish::OnLoadHome() { Events::GameLoadHomeSceneRequested.Call(); }

void Downloading::Wire(bool on) {
  // The same two events hide Pause and Finish, so the bar takes their place.
  Link(Events::GameLoadHomeScene, Bind<&Downloading::Show>(this), on);
  Link(Events::GameReplay, Bind<&Downloading::Show>(this), on);
  // A load that failed gives the match back: play again, or the finish panel after a death.
  Link(Events::GameResumed, Bind<&Downloading::Hide>(this), on);
  Link(Events::GameFinished, Bind<&Downloading::Hide>(this), on);
}

void Downloading::OnStartShowing() {
  CanvasElement::OnStartShowing();
  // Show activates the panel before this hook, so the routine starts on an active object.
  FillProgress();
}

void Downloading::FillProgress() { StartRoutine(FillRoutine()); }

rf::Routine Downloading::FillRoutine() {
  // The bar follows the load: reading and preparing the scene fill it to 0.9, where the load
  // waits to be let in, so that mark reads as full. Before the load starts it stands at 0.
  for (;;) {
    // No pending load counts as 0. A progress of 0.45 gives 0.5, and anything from 0.9 up is held
    // at 1.
    float t = std::clamp(PendingLoadProgress().value_or(0.0f) / 0.9f, 0.0f, 1.0f);
    if (rf::Image* f = foreground.Get()) f->SetFillAmount(t);
    // The cast drops the fraction, so 0.999 reads 99% and 100% appears only at a full bar.
    if (BaseText* label = progressText.Get()) label->SetText(std::to_string(int(t * 100)) + "%");
    // The label travels with the edge of the bar: half full with a width of 550 puts it at 275.
    if (Base* holder = progressTextHolder.Get()) holder->SetPositionX(t * progressWidth);
    // The loop has no exit of its own; without this wait it would never give the frame back.
    co_await rf::WaitNextFrame();
  }
}

void RegisterFlowPanels() {
  // These two aren't panels and have no show or hide times, so they bypass RegisterPanel.
  rf::RegisterComponent<BaseText>();
  rf::RegisterComponent<UiElement>();
  RegisterPanel<Pause>();
  RegisterPanel<Finish>();
  RegisterPanel<Downloading>()
      .Field("progressWidth", &Downloading::progressWidth)
      .Field("foreground", &Downloading::foreground)
      .Field("progressTextHolder", &Downloading::progressTextHolder)
      .Field("progressText", &Downloading::progressText);
  // Added to the four entry points RegisterPanel sets up, so scene buttons can call them by name.
  rf::EntryPoints::Register<Pause>("OnResume", &Pause::OnResume);
  rf::EntryPoints::Register<Pause>("OnReplay", &Pause::OnReplay);
  rf::EntryPoints::Register<Pause>("OnLoadHome", &Pause::OnLoadHome);
  rf::EntryPoints::Register<Finish>("OnReplay", &Finish::OnReplay);
  rf::EntryPoints::Register<Finish>("OnLoadHome", &Finish::OnLoadHome);
}

}  // namespace rimfire
