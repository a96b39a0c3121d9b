/*
 * Turns per-frame mouse and touch state into handler calls on UI objects. Process gathers the
 * graphics once, then finds the top hit for each pointer and runs Press, Release, EnterExit and
 * Drag as needed, in an order that lets a press and release within one frame still click. Pointer
 * records persist between frames and hold handles, not raw pointers, to the pressed, dragged and
 * hovered objects, since handlers run in between. Fill copies the hit, press and drag objects into
 * the event before handlers see it.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <set>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace rf {
namespace {
template <class H>
bool HasHandler(const GameObject* o) {
  for (auto& c : o->components())
    if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
  return false;
}

// The search starts at the object itself, so a hit on a plain child goes to the nearest ancestor
// with an active handler.
template <class H>
GameObject* HandlerInHierarchy(GameObject* o) {
  for (; o; o = o->parent())
    if (HasHandler<H>(o)) return o;
  return nullptr;
}

// Calls every handler of the object; handlers may add, remove or disable components.
template <class H, class F>
void Execute(GameObject* o, F&& f) {
  if (!o) return;
  std::vector<Handle<Component>> list;
  for (auto& c : o->components())
    if (dynamic_cast<H*>(c.get())) list.emplace_back(c.get());
  // Enabled state is tested at call time: a handler switched off by an earlier one is skipped, and
  // one switched on is called. Components added meanwhile are not in the list.
  for (auto& h : list) {
    Component* c = h.Get();
    if (c && c->isActiveAndEnabled()) f(*dynamic_cast<H*>(c));
  }
}

GameObject* CommonRoot(GameObject* a, GameObject* b) {
  if (!a || !b) return nullptr;
  std::set<GameObject*> up;
  for (GameObject* t = a; t; t = t->parent()) up.insert(t);
  for (GameObject* t = b; t; t = t->parent())
    if (up.count(t)) return t;
  return nullptr;
}
}  // namespace

void EventSystem::Collect(const std::vector<Canvas*>& canvases, std::vector<CanvasGraphics>& out) {
  out.resize(canvases.size());
  for (size_t i = 0; i < canvases.size(); ++i) {
    CanvasGraphics& c = out[i];
    // The order is reversed: of three canvases, the last one given lands in slot 0 and is tested
    // first.
    c.canvas = canvases[canvases.size() - 1 - i];
    c.graphics.clear();
    UiSystem::GraphicsOf(*c.canvas, c.graphics);
  }
}

GameObject* EventSystem::TopHit(const std::vector<CanvasGraphics>& targets, Vec2 point) {
  for (auto& [canvas, graphics] : targets)
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
      if (!(*g)->raycastTarget) continue;
      RectTransform* rt = (*g)->rectTransform();
      if (rt && rt->ContainsScreenPoint(point, false)) return (*g)->gameObject();
    }
  return nullptr;
}

std::vector<RaycastResult> EventSystem::Raycast(const std::vector<CanvasGraphics>& targets, Vec2 point, bool all) {
  std::vector<RaycastResult> hits;
  for (auto& [canvas, graphics] : targets)
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
      if (!(*g)->raycastTarget) continue;
      RectTransform* rt = (*g)->rectTransform();
      if (!rt || !rt->ContainsScreenPoint(point, false)) continue;
      hits.push_back({*g, (*g)->gameObject(), canvas});
      if (!all) return hits;
    }
  return hits;
}

std::vector<RaycastResult> EventSystem::RaycastAll(const std::vector<Canvas*>& canvases, Vec2 point) const {
  std::vector<CanvasGraphics> targets;
  Collect(canvases, targets);
  return Raycast(targets, point, true);
}

void EventSystem::Fill(Pointer& p, GameObject* hit) {
  p.event.hit = hit;
  p.event.pointerPress = p.press.Get();
  p.event.pointerDrag = p.drag.Get();
}

void EventSystem::Process(const std::vector<Canvas*>& canvases, const InputState& input) {
  _lastOverUi.clear();
  // The targets are gathered before any handler runs, and only when some pointer is tested.
  const bool mouseTests = !input.mouseAsTouch && !input.cursorLocked();
  if (mouseTests || !input.touches().empty()) Collect(canvases, _targets);
  else _targets.clear();
  auto topHit = [&](Vec2 pos) { return TopHit(_targets, pos); };
  if (!input.mouseAsTouch) {
    auto [it, fresh] = _pointers.try_emplace(kMousePointer);
    Pointer& m = it->second;
    if (fresh) {
      m.event.pointerId = kMousePointer;
      m.event.position = input.mousePosition();
    }
    bool pressed = input.GetMouseButtonDown(0);
    // The down flag is still false when the button went down in this same frame, hence the extra
    // test; a release without a known press is ignored.
    bool released = input.GetMouseButtonUp(0) && (m.down || pressed);
    Vec2 pos = input.mousePosition();
    GameObject* hit = input.cursorLocked() ? nullptr : topHit(pos);
    m.event.delta = pos - m.event.position;
    m.event.position = pos;
    m.overUi = hit != nullptr;
    if (pressed) Press(m, hit);
    if (released) Release(m, hit);
    EnterExit(m, hit);
    Drag(m);
  }

  std::set<int> present;
  for (const Touch& t : input.touches()) {
    present.insert(t.id);
    auto [it, fresh] = _pointers.try_emplace(t.id);
    Pointer& p = it->second;
    if (fresh) {
      p.event.pointerId = t.id;
      p.event.position = t.position;
    }
    // A touch that began and ended between two frames arrives already ended: press it first.
    bool pressed = t.phase == TouchPhase::Began || !p.down;
    bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    GameObject* hit = topHit(t.position);
    p.event.delta = t.position - p.event.position;
    p.event.position = t.position;
    p.overUi = hit != nullptr;
    if (pressed) Press(p, hit);
    if (released) {
      // Press may just have set this flag, so it is cleared here; the pressed object still gets
      // its up event.
      if (t.phase == TouchPhase::Canceled) p.event.eligibleForClick = false;
      Release(p, hit);
      EnterExit(p, nullptr);  // after the click: a tap's handlers still see the hover
      // Must come before the erase, which destroys the record p refers to.
      _lastOverUi[t.id] = p.overUi;
      _pointers.erase(it);
      continue;
    }
    EnterExit(p, hit);
    Drag(p);
  }
  // Touches that vanished without an end (focus loss): let them go without a click.
  for (auto it = _pointers.begin(); it != _pointers.end();) {
    if (it->first == kMousePointer || present.count(it->first)) {
      ++it;
      continue;
    }
    it->second.event.eligibleForClick = false;
    Release(it->second, nullptr);
    EnterExit(it->second, nullptr);
    it = _pointers.erase(it);
  }
}

void EventSystem::Press(Pointer& p, GameObject* hit) {
  PointerEvent& e = p.event;
  e.eligibleForClick = true;
  e.dragging = false;
  // The zero delta also makes a Drag call later in this frame return early, so dragging starts in
  // a later frame at the soonest.
  e.delta = Vec2(0);
  e.pressPosition = e.position;
  // A finger has no hover before it lands, so it enters here; the mouse gets its EnterExit after
  // the press, in Process.
  if (e.isTouch()) EnterExit(p, hit);
  GameObject* target = HandlerInHierarchy<IPointerDownHandler>(hit);
  p.press = target;
  p.drag = HandlerInHierarchy<IDragHandler>(hit);
  p.down = true;
  Fill(p, hit);
  if (target) Execute<IPointerDownHandler>(target, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  else p.press = HandlerInHierarchy<IPointerClickHandler>(hit);
}

void EventSystem::Release(Pointer& p, GameObject* hit) {
  PointerEvent& e = p.event;
  GameObject* press = p.press.Get();
  Fill(p, hit);
  Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  // A click needs the same object at both ends: the nearest click handler under the release point
  // must be the one recorded by Press. Sliding off a button and letting go sends it the up but no
  // click.
  if (press && e.eligibleForClick && HandlerInHierarchy<IPointerClickHandler>(hit) == press)
    Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  if (GameObject* drag = p.drag.Get(); drag && e.dragging)
    Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  p.press = nullptr;
  p.drag = nullptr;
  p.down = false;
  e.dragging = false;
  e.eligibleForClick = false;
  Fill(p, hit);
}

void EventSystem::Drag(Pointer& p) {
  PointerEvent& e = p.event;
  GameObject* drag = p.drag.Get();
  if (!p.down || !drag || e.delta == Vec2(0)) return;
  Fill(p, e.hit);
  // Distance is measured from the press point, not per frame: with a threshold of 10, moves of 6
  // and then 5 pixels the same way start the drag on the second.
  if (!e.dragging && glm::length(e.position - e.pressPosition) >= dragThreshold) {
    e.dragging = true;
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
  }
  if (!e.dragging) return;
  // Dragging something other than what took the press cancels the press.
  if (GameObject* press = p.press.Get(); press != drag) {
    // When press and drag are the same object this block is skipped, so letting go over it can
    // still click after a drag.
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    e.eligibleForClick = false;
    p.press = nullptr;
    Fill(p, e.hit);
  }
  if (GameObject* d = p.drag.Get()) Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(e); });
}

void EventSystem::EnterExit(Pointer& p, GameObject* target) {
  PointerEvent& e = p.event;
  GameObject* current = p.enter.Get();
  // Both can be null while hovered is not empty, when the entered object no longer resolves; its
  // recorded ancestors still need their exit.
  if (current == target && (target || p.hovered.empty())) return;
  Fill(p, e.hit);
  if (!target || !current) {
    // Leave everything hovered, deepest first.
    auto hovered = std::move(p.hovered);
    p.hovered.clear();
    p.enter = nullptr;
    for (auto& h : hovered)
      Execute<IPointerExitHandler>(h.Get(), [&](IPointerExitHandler& x) { x.OnPointerExit(e); });
    if (!target) return;
    current = nullptr;
  }
  // Shared ancestors get neither exit nor enter: moving from one child of a panel to its sibling
  // exits the first and enters the second, and the panel hears nothing. With no current object the
  // result is null, so the target's whole chain is entered.
  GameObject* common = CommonRoot(current, target);
  for (GameObject* t = current; t && t != common; t = t->parent())
    Execute<IPointerExitHandler>(t, [&](IPointerExitHandler& x) { x.OnPointerExit(e); });
  p.enter = target;
  p.hovered.clear();
  for (GameObject* t = target; t; t = t->parent()) p.hovered.emplace_back(t);
  for (GameObject* t = target; t && t != common; t = t->parent())
    Execute<IPointerEnterHandler>(t, [&](IPointerEnterHandler& x) { x.OnPointerEnter(e); });
}

bool EventSystem::IsPointerOverUi(int pointerId) const {
  // A live record wins; otherwise a finger lifted in the latest Process call answers, and unknown
  // ids give false.
  if (auto it = _pointers.find(pointerId); it != _pointers.end()) return it->second.overUi;
  auto last = _lastOverUi.find(pointerId);
  return last != _lastOverUi.end() && last->second;
}

GameObject* EventSystem::PointerEnterObject(int pointerId) const {
  auto it = _pointers.find(pointerId);
  return it == _pointers.end() ? nullptr : it->second.enter.Get();
}

}  // namespace rf
