#pragma once
// Building UI in code (samples, tests, panels made at run time). Every object made here lives
// on the "UI" layer and carries a RectTransform.
//
//   GameObject* canvas = ui::CreateCanvas(world, "Hud");
//   Image* bar = ui::CreateImage(canvas, "Health", {.anchorMin = {0, 1}, .anchorMax = {0, 1},
//                                .pivot = {0, 1}, .position = {40, -40}, .size = {400, 36}});
#include <string>

#include "engine/core/math.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace rf {

class World;
class GameObject;
class Canvas;

struct RectSpec {
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 position{0};  // anchored position, canvas units
  Vec2 size{100, 100};  // size delta, canvas units
};

namespace ui {
/// A root object with a Canvas (reference 1920 x 1080).
GameObject* CreateCanvas(World& world, std::string name, int sortOrder = 0, float matchWidthOrHeight = 0.5f);
/// An empty rectangle under `parent`.
GameObject* CreateRect(GameObject* parent, std::string name, const RectSpec& layout);
Image* CreateImage(GameObject* parent, std::string name, const RectSpec& layout, Color color = {1, 1, 1, 1},
                   std::string sprite = "");
/// A text stretched over its rectangle.
Text* CreateText(GameObject* parent, std::string name, const RectSpec& layout, std::string text, int fontSize = 32,
                 TextAnchor alignment = TextAnchor::MiddleCenter, Color color = {1, 1, 1, 1});
/// A button: an image with a centred label.
Button* CreateButton(GameObject* parent, std::string name, const RectSpec& layout, std::string label,
                     Color color = {0.2f, 0.45f, 0.85f, 1});
/// A horizontal slider: background, fill and a round handle.
Slider* CreateSlider(GameObject* parent, std::string name, const RectSpec& layout, float min, float max, float value,
                     bool wholeNumbers = false);
/// A check box with a label to its right.
Toggle* CreateToggle(GameObject* parent, std::string name, const RectSpec& layout, std::string label, bool isOn);
/// Applies a layout to an existing rectangle.
void Place(RectTransform& rect, const RectSpec& layout);
}  // namespace ui

}  // namespace rf
