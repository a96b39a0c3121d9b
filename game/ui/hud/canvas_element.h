#pragma once
// The base of every UI panel: a two-phase show and a two-phase hide, each pair separated by a
// real-time timer, six hooks for subclasses, and the pair of hooks through which a panel
// subscribes to the hub (called by its canvas manager).
#include "engine/core/entry_points.h"
#include "engine/scene/reflect.h"
#include "game/core/base.h"

namespace rimfire {

class CanvasElement : public Base {
 public:
  float showTime = 0;  // seconds between the start and the finish of showing
  float hideTime = 0;  // seconds between the start and the finish of hiding

  /// Activates the panel and starts the timed finish of showing.
  void Show();
  /// Activates the panel and runs both showing hooks at once.
  void InstantShow();
  /// Starts the timed hide of a visible panel; it deactivates when the timer fires.
  void Hide();
  /// Hides a visible panel at once, running both hiding hooks.
  void InstantHide();

  virtual void Subscribe() {}
  virtual void Unsubscribe() {}
  virtual void OnStartShowing() {}
  virtual void OnFinishShowing() {}
  virtual void OnStartHiding() {}
  virtual void OnFinishHiding() {}

 protected:
  rf::RoutineHandle showRoutine;
  rf::RoutineHandle hideRoutine;

 private:
  void StopTimer(rf::RoutineHandle& h);
};

/// Sits on a canvas root and owns every panel beneath it: subscribes and hides them all when it
/// is created, unsubscribes them when it is destroyed.
class CanvasManager : public Base {
 public:
  std::vector<rf::Handle<CanvasElement>> canvasElements;
  void Awake() override;
  void OnDestroy() override;
};

/// Registers a panel type: its show and hide times, and Show, Hide, InstantShow and InstantHide
/// as entry points, so that controls configured in a scene can call them. Chain the panel's own
/// fields on the result.
template <class T>
rf::RecordBuilder<T> RegisterPanel() {
  rf::EntryPoints::Register<T>("Show", &T::Show);
  rf::EntryPoints::Register<T>("Hide", &T::Hide);
  rf::EntryPoints::Register<T>("InstantShow", &T::InstantShow);
  rf::EntryPoints::Register<T>("InstantHide", &T::InstantHide);
  return rf::RegisterComponent<T>().Field("showTime", &CanvasElement::showTime).Field("hideTime", &CanvasElement::hideTime);
}

}  // namespace rimfire
