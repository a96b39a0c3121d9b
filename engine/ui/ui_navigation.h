#pragma once
// Gamepad navigation of the UI's controls, for menus and panels. While the cursor is free (a
// menu, a pause or finish panel) and a pad is in use, one control has the focus and is drawn
// with a frame: the d-pad or the left stick moves the focus to the nearest control in that
// direction (held, it repeats), A presses it (a button clicks, a toggle flips) and B asks the
// nearest cancel handler above it to back out. The focus goes to the top-most canvas that has
// controls, first control in hierarchy order; moving or clicking the mouse drops it.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/input.h"
#include "engine/core/math.h"

namespace rf {

class Canvas;
class Selectable;
struct UiMesh;

/// A panel's back action, called by B while one of its controls has the focus (or, with no
/// focus, while its canvas is the one that takes it).
struct ICancelHandler {
  virtual ~ICancelHandler() = default;
  virtual void OnCancel() = 0;
};

class UiNavigation {
 public:
  /// Stick deflection that counts as a push.
  float stickThreshold = 0.5f;
  /// Real seconds a held direction waits before it repeats, and between repeats.
  float repeatDelay = 0.4f;
  float repeatInterval = 0.15f;
  /// The focus frame: its colour, thickness and gap around the control, canvas units.
  Color frameColor{1, 1, 1, 1};
  float frameThickness = 6;
  float frameGap = 6;

  /// Reads the pad and moves, presses or cancels (run after the pointer events, `dt` real seconds).
  void Process(const std::vector<Canvas*>& canvases, const InputState& input, float dt);
  /// The control with the focus, or null (no pad in use, or nothing to focus).
  Selectable* focused() const;
  void SetFocus(Selectable* s);
  /// Forgets the focus (a scene switch).
  void Reset();
  /// The focus frame when the focus is on this canvas: quads in the focused control's local
  /// space (canvas units) and the matrix that takes them to the screen. False otherwise.
  bool BuildFrame(Canvas& canvas, UiMesh& out, Mat4& toScreen) const;

  /// Controls that can take the focus on a canvas, in hierarchy order.
  static std::vector<Selectable*> Candidates(Canvas& canvas);
  /// The candidate nearest `from` in `direction` (screen pixels, y up), or null.
  static Selectable* FindInDirection(const std::vector<Selectable*>& candidates, const Selectable& from, Vec2 direction);

 private:
  Vec2 HeldDirection(const InputState& input) const;
  void Move(const std::vector<Selectable*>& candidates, Vec2 direction);

  Handle<Selectable> _focused;
  bool _padInUse = false;
  Vec2 _held{0};
  float _repeatIn = 0;
};

}  // namespace rf
