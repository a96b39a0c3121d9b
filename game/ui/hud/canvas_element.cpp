#include "game/ui/hud/canvas_element.h"

#include "engine/core/world.h"

namespace rimfire {

void CanvasElement::StopTimer(rf::RoutineHandle& h) {
  if (!h) return;
  StopRoutine(h);
  h = {};
}

void CanvasElement::Show() {
  StopTimer(showRoutine);
  StopTimer(hideRoutine);
  Activate();
  OnStartShowing();
  showRoutine = DelayAction(showTime, [this] { OnFinishShowing(); }, true);
}

void CanvasElement::InstantShow() {
  StopTimer(showRoutine);
  StopTimer(hideRoutine);
  Activate();
  OnStartShowing();
  OnFinishShowing();
}

void CanvasElement::Hide() {
  if (!gameObject()->activeSelf()) return;
  StopTimer(showRoutine);
  StopTimer(hideRoutine);
  OnStartHiding();
  hideRoutine = DelayAction(
      hideTime,
      [this] {
        OnFinishHiding();
        Deactivate();
      },
      true);
}

void CanvasElement::InstantHide() {
  if (!gameObject()->activeSelf()) return;
  StopTimer(showRoutine);
  StopTimer(hideRoutine);
  OnStartHiding();
  OnFinishHiding();
  Deactivate();
}

void CanvasManager::Awake() {
  canvasElements.clear();
  for (auto* e : gameObject()->GetComponentsInChildren<CanvasElement>(true)) canvasElements.emplace_back(e);
  for (auto& h : canvasElements) {
    CanvasElement* e = h.Get();
    if (!e) continue;
    // Activation runs the panel's own creation-time set-up now, before it subscribes (also when
    // the canvas's own creation is still on its way down to it); a panel already running is
    // left alone: switching it off and on would stop what it started.
    e->gameObject()->SetActive(true);
    e->gameObject()->ActivateNow();
    e->Subscribe();
    e->gameObject()->SetActive(false);
  }
}

void CanvasManager::OnDestroy() {
  for (auto& h : canvasElements)
    if (CanvasElement* e = h.Get()) e->Unsubscribe();
  Base::OnDestroy();
}

}  // namespace rimfire
