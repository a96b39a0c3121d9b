/*
 * Assembles UI controls as small object trees. MakeObject puts an object on the UI layer,
 * CreateRect gives it a placed RectTransform, and the image, text and control builders stack on
 * top of that. Composite controls build their child graphics first, then add the Button, Slider or
 * Toggle to the control's root object and point it at those graphics. Child sizes derive from the
 * height in the RectSpec, and the decorative parts ignore pointers so that the root takes them.
 */
#include "engine/ui/ui_builder.h"

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace rf::ui {
namespace {
GameObject* MakeObject(World& world, std::string name, GameObject* parent) {
  GameObject* o = world.CreateObject(std::move(name), parent);
  o->SetLayer(layers::kUI);
  return o;
}
}  // namespace

// Overwrites all five values, so a field left out of the RectSpec goes back to its default: giving
// just a size also recentres the anchors and the pivot at 0.5.
void Place(RectTransform& rect, const RectSpec& layout) {
  rect.anchorMin = layout.anchorMin;
  rect.anchorMax = layout.anchorMax;
  rect.pivot = layout.pivot;
  rect.sizeDelta = layout.size;
  rect.SetAnchoredPosition(layout.position);
}

GameObject* CreateCanvas(World& world, std::string name, int sortOrder, float match) {
  GameObject* o = MakeObject(world, std::move(name), nullptr);
  o->AddComponent<RectTransform>();
  auto* c = o->AddComponent<Canvas>();
  c->sortOrder = sortOrder;
  c->matchWidthOrHeight = match;
  return o;
}

// The world comes from the parent, so `parent` must not be null; CreateCanvas is the way to make a
// root.
GameObject* CreateRect(GameObject* parent, std::string name, const RectSpec& layout) {
  GameObject* o = MakeObject(parent->world(), std::move(name), parent);
  Place(*o->AddComponent<RectTransform>(), layout);
  return o;
}

Image* CreateImage(GameObject* parent, std::string name, const RectSpec& layout, Color color, std::string sprite) {
  GameObject* o = CreateRect(parent, std::move(name), layout);
  auto* img = o->AddComponent<Image>();
  img->color = color;
  img->sprite.texture = std::move(sprite);
  return img;
}

Text* CreateText(GameObject* parent, std::string name, const RectSpec& layout, std::string text, int fontSize,
                 TextAnchor alignment, Color color) {
  GameObject* o = CreateRect(parent, std::move(name), layout);
  auto* t = o->AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = fontSize;
  t->alignment = alignment;
  t->color = color;
  return t;
}

// The label's font size is 45% of the size delta's height, cut to a whole number: 50 gives 22.
// That delta is the real height only when both anchors share the same y.
Button* CreateButton(GameObject* parent, std::string name, const RectSpec& layout, std::string label, Color color) {
  Image* img = CreateImage(parent, std::move(name), layout, color);
  auto* b = img->gameObject()->AddComponent<Button>();
  b->targetGraphic = img;
  CreateText(img->gameObject(), "Label", {.anchorMin = Vec2(0), .anchorMax = Vec2(1), .size = Vec2(0)},
             std::move(label), int(layout.size.y * 0.45f), TextAnchor::MiddleCenter);
  return b;
}

Slider* CreateSlider(GameObject* parent, std::string name, const RectSpec& layout, float min, float max, float value,
                     bool wholeNumbers) {
  GameObject* root = CreateRect(parent, std::move(name), layout);
  float h = layout.size.y;
  // A transparent catch area the full height of the handle, so the whole control takes pointers.
  root->AddComponent<Image>()->color = {1, 1, 1, 0};
  // The bar spans 30% to 70% of the height, so a slider 40 high gets a bar 16 high.
  CreateImage(root, "Background", {.anchorMin = {0, 0.3f}, .anchorMax = {1, 0.7f}, .size = Vec2(0)},
              {0.16f, 0.18f, 0.22f, 1})->raycastTarget = false;
  GameObject* fillArea = CreateRect(root, "Fill Area", {.anchorMin = {0, 0.3f}, .anchorMax = {1, 0.7f}, .size = Vec2(0)});
  Image* fill = CreateImage(fillArea, "Fill", {.anchorMin = Vec2(0), .anchorMax = {0, 1}, .size = Vec2(0)},
                            {0.3f, 0.75f, 0.95f, 1});
  fill->raycastTarget = false;
  // Narrower than the slider by one handle width, so a handle centred at either end stays inside.
  // At 300 x 40 the area runs from 20 to 280.
  GameObject* handleArea =
      CreateRect(root, "Handle Slide Area", {.anchorMin = Vec2(0), .anchorMax = Vec2(1), .size = {-h, 0}});
  // Width h with the height stretched makes a square, which keeps the circle sprite round.
  Image* handle = CreateImage(handleArea, "Handle", {.anchorMin = Vec2(0), .anchorMax = {0, 1}, .size = {h, 0}},
                              {0.95f, 0.95f, 0.97f, 1}, "builtin:circle");
  handle->raycastTarget = false;
  auto* s = root->AddComponent<Slider>();
  s->minValue = min;
  s->maxValue = max;
  s->wholeNumbers = wholeNumbers;
  s->fillRect = fill->rectTransform();
  s->handleRect = handle->rectTransform();
  s->targetGraphic = handle;
  // Comes after the range, rounding and rectangles are set, so the starting value is applied to
  // the finished control.
  s->SetValueWithoutNotify(value);
  return s;
}

Toggle* CreateToggle(GameObject* parent, std::string name, const RectSpec& layout, std::string label, bool isOn) {
  GameObject* root = CreateRect(parent, std::move(name), layout);
  root->AddComponent<Image>()->color = {1, 1, 1, 0};
  float h = layout.size.y;
  // A square box, h on a side, held to the left edge and centred vertically.
  Image* box = CreateImage(root, "Background", {.anchorMin = {0, 0.5f}, .anchorMax = {0, 0.5f}, .pivot = {0, 0.5f},
                                                .size = {h, h}},
                           {0.9f, 0.92f, 0.95f, 1});
  box->raycastTarget = false;
  // The negative size insets the mark by a fifth of the box on each side: a box of 40 holds a mark
  // of 24.
  Image* check = CreateImage(box->gameObject(), "Checkmark", {.anchorMin = Vec2(0), .anchorMax = Vec2(1),
                                                              .size = {-h * 0.4f, -h * 0.4f}},
                             {0.15f, 0.6f, 0.3f, 1});
  check->raycastTarget = false;
  // Shifting by 0.6h while shrinking by 1.2h moves the left edge alone. At 200 x 40 the label runs
  // from 48 to 200, leaving a gap of 8 after the box.
  CreateText(root, "Label", {.anchorMin = Vec2(0), .anchorMax = Vec2(1), .position = {h * 0.6f, 0},
                             .size = {-h * 1.2f, 0}},
             std::move(label), int(h * 0.6f), TextAnchor::MiddleLeft);
  auto* t = root->AddComponent<Toggle>();
  t->targetGraphic = box;
  t->graphic = check;
  t->SetIsOnWithoutNotify(isOn);
  return t;
}

}  // namespace rf::ui
