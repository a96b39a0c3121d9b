/*
 * Keeps a world's list of live canvases and runs the UI's step of each frame. AfterPhysics lays
 * out the canvases first, then sorts them into a reused list and hands it to pointer events and
 * after that to navigation, so both see current rectangles. The list holds raw pointers, which is
 * why a canvas is dropped on Unregister and also when its object is destroyed.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/layers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace rf {
namespace {
// An inactive object cuts off its whole subtree, while a disabled graphic leaves out only itself.
void CollectGraphics(GameObject* o, std::vector<Graphic*>& out) {
  if (!o->activeInHierarchy()) return;
  for (auto& c : o->components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) out.push_back(g);
  for (GameObject* child : o->children()) CollectGraphics(child, out);
}

// Refreshes the parent before its children, whose rectangles are anchored to it.
void RefreshTree(GameObject* o) {
  if (!o->activeInHierarchy()) return;
  if (auto* r = o->GetComponent<RectTransform>()) r->Refresh();
  for (GameObject* child : o->children()) RefreshTree(child);
}
}  // namespace

UiSystem& UiSystem::Of(World& world) {
  if (auto* s = world.GetSystem<UiSystem>()) return *s;
  auto s = std::make_unique<UiSystem>();
  UiSystem* raw = s.get();
  world.AddSystem(std::move(s));
  return *raw;
}

// Ignores a canvas already listed, which would otherwise be processed twice a frame.
void UiSystem::Register(Canvas* c) {
  if (std::find(_canvases.begin(), _canvases.end(), c) == _canvases.end()) _canvases.push_back(c);
}

void UiSystem::Unregister(Canvas* c) { std::erase(_canvases, c); }

void UiSystem::OnObjectDestroyed(GameObject& object) {
  std::erase_if(_canvases, [&object](Canvas* c) { return c->gameObject() == &object; });
}

std::vector<Canvas*> UiSystem::SortedCanvases() const {
  std::vector<Canvas*> out;
  SortCanvases(out);
  return out;
}

void UiSystem::SortCanvases(std::vector<Canvas*>& out) const {
  // Sort orders 2, 0, 2 become 0, 2, 2, with the two equal canvases still in enable order.
  out.assign(_canvases.begin(), _canvases.end());
  // Insertion sort: stable, and a handful of canvases needs no scratch buffer.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j]->sortOrder < out[j - 1]->sortOrder; --j) std::swap(out[j], out[j - 1]);
}

std::vector<Graphic*> UiSystem::GraphicsOf(Canvas& canvas) {
  std::vector<Graphic*> out;
  CollectGraphics(canvas.gameObject(), out);
  return out;
}

void UiSystem::GraphicsOf(Canvas& canvas, std::vector<Graphic*>& out) { CollectGraphics(canvas.gameObject(), out); }

void UiSystem::Layout() {
  for (Canvas* c : _canvases) {
    c->Refresh();
    RefreshTree(c->gameObject());
  }
}

void UiSystem::AfterPhysics() {
  Layout();
  SortCanvases(_sorted);
  _events.Process(_sorted, Input());
  // Unscaled time keeps navigation timing independent of the game's time scale.
  _navigation.Process(_sorted, Input(), Time().unscaledDeltaTime);
}

namespace ui {
int Layer() { return layers::kUI; }
}  // namespace ui

}  // namespace rf
