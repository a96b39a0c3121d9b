/*
 * Turns the totals of a run into two lines of text and shows them on a timed panel. Hub events
 * only hide it; showing needs a call to ShowResults. Its buttons just raise requests, and the
 * panel goes away when the hub announces the replay or the trip home.
 */
#include "game/ui/hud/cleared_panel.h"

#include <cmath>
#include <cstdio>

#include "engine/core/entry_points.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"

namespace rimfire {

void Cleared::Wire(bool on) {
  Link(Events::GameLoadHomeScene, Bind<&Cleared::Hide>(this), on);
  Link(Events::GameReplay, Bind<&Cleared::Hide>(this), on);
}

void Cleared::Subscribe() {
  // Set here because the canvas manager subscribes each panel before hiding it, which lets
  // GetInstance find a panel not yet shown.
  instance = this;
  Wire(true);
}

std::string Cleared::Summary(const ClearStats& s) {
  // Negative times count as 0. Rounding comes before the split, so 124.6 becomes 125 and reads
  // 2:05.
  const int total = int(std::lround(std::max(0.0f, s.seconds)));
  char accuracy[16] = "-";
  // The check avoids dividing by zero and leaves "-". 7 hits of 17 shots give 41%.
  if (s.shots > 0) std::snprintf(accuracy, sizeof accuracy, "%d%%", int(std::lround(100.0 * s.hits / s.shots)));
  char text[160];
  std::snprintf(text, sizeof text, "Time %d:%02d     Kills %d\nHead shots %d     Accuracy %s", total / 60, total % 60,
                s.kills, s.headshots, accuracy);
  return text;
}

void Cleared::ShowResults(const ClearStats& stats) {
  if (BaseText* t = statsText.Get()) t->SetText(Summary(stats));
  Show();
}

void Cleared::OnReplay() { Events::GameReplayRequested.Call(); }
void Cleared::OnLoadHome() { Events::GameLoadHomeSceneRequested.Call(); }

void Cleared::Register() {
  rf::RegisterComponent<Cleared>()
      .Field("showTime", &CanvasElement::showTime)
      .Field("hideTime", &CanvasElement::hideTime)
      .Field("statsText", &Cleared::statsText);
  rf::EntryPoints::Register<Cleared>("OnReplay", &Cleared::OnReplay);
  rf::EntryPoints::Register<Cleared>("OnLoadHome", &Cleared::OnLoadHome);
}

}  // namespace rimfire
