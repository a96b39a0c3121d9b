#pragma once
// Pointer events and the handler interfaces UI components implement. A component receives an
// event by deriving from the handler for it, next to rf::Component:
//
//   class Touchpad : public rf::Component, public rf::IPointerDownHandler, public rf::IDragHandler
//
// A press goes to the nearest object, from the hit one up through its ancestors, that has a
// pointer-down (or failing that a click) handler; drags to the nearest with a drag handler;
// enter and exit to every object on the hovered chain.
#include "engine/core/math.h"

namespace rf {

class GameObject;

/// The mouse is pointer kMousePointer; every touch is its own pointer with its finger id.
inline constexpr int kMousePointer = -1;

struct PointerEvent {
  int pointerId = kMousePointer;
  /// Screen pixels, origin bottom-left.
  Vec2 position{0};
  /// Pixels moved since the pointer's previous event.
  Vec2 delta{0};
  Vec2 pressPosition{0};
  /// The object under the pointer (the top raycast target), or null.
  GameObject* hit = nullptr;
  /// The object that took the press (pointer-down or click handler), or null.
  GameObject* pointerPress = nullptr;
  /// The object that receives drags, or null.
  GameObject* pointerDrag = nullptr;
  bool dragging = false;
  /// A release on the pressed object still counts as a click.
  bool eligibleForClick = false;
  bool isTouch() const { return pointerId != kMousePointer; }
};

struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(const PointerEvent& e) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(const PointerEvent& e) = 0;
};
struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEvent& e) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEvent& e) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEvent& e) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(const PointerEvent& e) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEvent& e) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(const PointerEvent& e) = 0;
};

}  // namespace rf
