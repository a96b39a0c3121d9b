#pragma once
// The UI service of a world: the live canvases, the layout pass, the event system and the
// gamepad navigation. It runs after the physics steps of a frame and before the components'
// updates, so panels read this frame's pointer events and presses.
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_navigation.h"

namespace rf {

class App;
class Canvas;
class Graphic;

class UiSystem : public WorldSystem {
 public:
  /// The world's UI system (added on first use).
  static UiSystem& Of(World& world);

  int order() const override { return -100; }
  void AfterPhysics() override;
  void OnObjectDestroyed(GameObject& object) override;

  EventSystem& events() { return _events; }
  UiNavigation& navigation() { return _navigation; }
  /// Live canvases, bottom-most first (sort order, then the order they were enabled in).
  std::vector<Canvas*> SortedCanvases() const;
  /// The same into `out` (its buffer is reused).
  void SortCanvases(std::vector<Canvas*>& out) const;
  /// Brings every canvas's rectangles up to date with the screen size and anchored positions.
  void Layout();
  /// The enabled graphics of a canvas in draw order (hierarchy order, depth first).
  static std::vector<Graphic*> GraphicsOf(Canvas& canvas);
  /// The same, appended to `out`.
  static void GraphicsOf(Canvas& canvas, std::vector<Graphic*>& out);

  void Register(Canvas* c);
  void Unregister(Canvas* c);

 private:
  std::vector<Canvas*> _canvases;  // in enable order
  std::vector<Canvas*> _sorted;    // this frame's order, kept so that frames do not allocate
  EventSystem _events;
  UiNavigation _navigation;
};

namespace ui {
/// Objects made by the UI helpers live on this layer ("UI").
int Layer();
}  // namespace ui

/// Sets up the UI for the app: its scene-file types, pointer events every frame and, with a
/// window, the UI pass as the renderer's last overlay. Call it after InstallRenderer (without a
/// renderer it draws over whatever `app.render` draws).
void InstallUi(App& app);

}  // namespace rf
