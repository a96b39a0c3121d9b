#pragma once
// Pointer events straight to callback lists configured in the scene: a driving pad's button
// that writes an input on press and clears it on release, a grenade button that starts the
// throw on press and finishes it on release.
#include "engine/core/component.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_event.h"

namespace rf {

class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
 public:
  static constexpr const char* kTypeName = "EventTrigger";
  UiEvent<> onPointerEnter, onPointerExit, onPointerDown, onPointerUp, onPointerClick;
  UiEvent<> onBeginDrag, onDrag, onEndDrag;

  void OnPointerEnter(const PointerEvent&) override { onPointerEnter.Invoke(); }
  void OnPointerExit(const PointerEvent&) override { onPointerExit.Invoke(); }
  void OnPointerDown(const PointerEvent&) override { onPointerDown.Invoke(); }
  void OnPointerUp(const PointerEvent&) override { onPointerUp.Invoke(); }
  void OnPointerClick(const PointerEvent&) override { onPointerClick.Invoke(); }
  void OnBeginDrag(const PointerEvent&) override { onBeginDrag.Invoke(); }
  void OnDrag(const PointerEvent&) override { onDrag.Invoke(); }
  void OnEndDrag(const PointerEvent&) override { onEndDrag.Invoke(); }
  void RemapReferences(const RefRemap& remap) override {
    for (UiEvent<>* e : {&onPointerEnter, &onPointerExit, &onPointerDown, &onPointerUp, &onPointerClick,
                         &onBeginDrag, &onDrag, &onEndDrag})
      e->Remap(remap);
  }
};

}  // namespace rf
