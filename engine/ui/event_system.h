#pragma once
// Pointer input for the UI: the mouse is one pointer and every touch its own. Each frame the
// event system hit-tests every pointer against the raycast targets, top-most first (canvases by
// sort order, then the later-drawn graphic within a canvas), and sends enter, exit, down, up,
// click, begin-drag, drag and end-drag to the handler interfaces of pointer_events.h.
//
// Order within a frame, per pointer: a press (touches enter first), then a release (up, click,
// end of drag; a lifted finger then exits, so click comes before exit), then, for a pointer
// still present, enter/exit for what it is over now and a drag when it moved.
#include <map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/input.h"
#include "engine/ui/pointer_events.h"

namespace rf {

class Canvas;
class Graphic;
class GameObject;

/// A graphic under a screen point (scene casts report rf::RaycastHit of the physics layer).
struct RaycastResult {
  Graphic* graphic = nullptr;
  GameObject* object = nullptr;
  Canvas* canvas = nullptr;
};

class EventSystem {
 public:
  /// Pixels a pressed pointer must travel before a drag begins.
  float dragThreshold = 10;

  /// Every raycast target under the screen point, top-most first (run after UiSystem::Layout).
  std::vector<RaycastResult> RaycastAll(const std::vector<Canvas*>& canvases, Vec2 screenPoint) const;
  /// Reads the input state's mouse and touches and sends this frame's events.
  void Process(const std::vector<Canvas*>& canvases, const InputState& input);

  /// True when the pointer is over a raycast target (game input ignores such presses); a finger
  /// lifted this frame still reports where it was.
  bool IsPointerOverUi(int pointerId) const;
  /// The object the pointer is over (its hovered target), or null.
  GameObject* PointerEnterObject(int pointerId) const;
  /// Forgets every pointer (a scene switch); hovered objects get no exit.
  void Reset() {
    _pointers.clear();
    _lastOverUi.clear();
  }

 private:
  struct Pointer {
    PointerEvent event;
    Handle<GameObject> enter, press, drag;
    std::vector<Handle<GameObject>> hovered;  // the enter target and its ancestors, deepest first
    bool down = false;
    bool overUi = false;
  };
  struct CanvasGraphics {
    Canvas* canvas;
    std::vector<Graphic*> graphics;  // draw order
  };
  /// Top canvas first; reuses the buffers already in `out`.
  static void Collect(const std::vector<Canvas*>& canvases, std::vector<CanvasGraphics>& out);
  static std::vector<RaycastResult> Raycast(const std::vector<CanvasGraphics>& targets, Vec2 point, bool all);
  /// The object of the top-most raycast target under the point, or null.
  static GameObject* TopHit(const std::vector<CanvasGraphics>& targets, Vec2 point);
  void Press(Pointer& p, GameObject* hit);
  void Release(Pointer& p, GameObject* hit);
  void Drag(Pointer& p);
  void EnterExit(Pointer& p, GameObject* target);
  void Fill(Pointer& p, GameObject* hit);

  std::vector<CanvasGraphics> _targets;  // this frame's, kept so that frames do not allocate
  std::map<int, Pointer> _pointers;
  std::map<int, bool> _lastOverUi;  // touches lifted this frame
};

}  // namespace rf
