/*
 * Builds a demonstration canvas in code, together with a small component that turns control
 * callbacks into one line of text. BuildUiSample registers that component's callbacks by name,
 * creates the panel and its elements, and last adds calls that refer to the callbacks by the same
 * names on the canvas object. A click, drag or toggle then changes one stored field and ends in
 * Refresh, which rewrites the whole line from the stored fields.
 */
#include "engine/ui/ui_sample.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/entry_points.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"

namespace rf {

void UiSampleStatus::OnButtonClicked() {
  ++clicks;
  Refresh();
}
// Keeps the reported value instead of reading it back from the slider, so Refresh needs no link to
// the control.
void UiSampleStatus::OnSliderChanged(float value) {
  sliderValue = value;
  Refresh();
}
void UiSampleStatus::OnToggleChanged(bool on) {
  toggleOn = on;
  Refresh();
}

// Works from the stored fields alone, so a handler must store its value before calling this. With
// no clicks, a value of 3.6 and the toggle off, the line reads "Clicks 0   Volume 4   Auto fire
// off".
void UiSampleStatus::Refresh() {
  // The handle is resolved on every call; if it yields null, the fields still keep their new
  // values and only the text is skipped.
  if (Text* t = status.Get())
    t->text = "Clicks " + std::to_string(clicks) + "   Volume " + std::to_string(int(std::lround(sliderValue))) +
              "   Auto fire " + (toggleOn ? "on" : "off");
}

// Writes the slider value unrounded, unlike the whole number shown in the status line.
bool UiSampleStatus::WriteState(nlohmann::json& out) const {
  out["clicks"] = clicks;
  out["slider"] = sliderValue;
  out["toggle"] = toggleOn;
  return true;
}

// The returned struct holds plain pointers and owns nothing, so its members are usable only while
// the objects in the world exist.
UiSample BuildUiSample(World& world) {
  // A local static runs its initialiser once per process, so building the sample again, even in
  // another world, does not register the names twice.
  static const bool registered = [] {
    EntryPoints::Register<UiSampleStatus>("OnButtonClicked", &UiSampleStatus::OnButtonClicked);
    EntryPoints::Register<UiSampleStatus>("OnSliderChanged", &UiSampleStatus::OnSliderChanged);
    EntryPoints::Register<UiSampleStatus>("OnToggleChanged", &UiSampleStatus::OnToggleChanged);
    return true;
  }();
  (void)registered;

  UiSample s;
  s.canvas = ui::CreateCanvas(world, "Sample Canvas");
  Image* panel = ui::CreateImage(s.canvas, "Panel", {.size = {1120, 800}}, {0.11f, 0.13f, 0.17f, 0.94f},
                                 "builtin:rounded");
  panel->type = ImageType::Sliced;
  // Matches the corner radius of "builtin:rounded", a quarter of its 64-pixel side, so slicing
  // keeps the corners whole while the middle stretches.
  panel->sprite.border = Vec4(16);
  GameObject* p = panel->gameObject();
  // The anchors span the parent's full width, so the x size is a difference from it: 1120 - 60
  // gives a box 1060 wide, with its top edge 30 below the panel's.
  s.title = ui::CreateText(p, "Title", {.anchorMin = {0, 1}, .anchorMax = {1, 1}, .pivot = {0.5f, 1},
                                       .position = {0, -30}, .size = {-60, 80}},
                           "Rimfire UI sample", 60, TextAnchor::UpperCenter);
  s.title->font = "bold";
  s.title->shadowColor = {0, 0, 0, 0.6f};
  s.title->shadowOffset = {3, -3};

  s.image = ui::CreateImage(p, "Emblem", {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1},
                                         .position = {70, -150}, .size = {170, 170}},
                            {0.96f, 0.55f, 0.15f, 1}, "builtin:circle");
  s.radial = ui::CreateImage(p, "Cooldown", {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1},
                                            .position = {280, -150}, .size = {170, 170}},
                             {0.35f, 0.85f, 0.45f, 1}, "builtin:circle");
  s.radial->type = ImageType::Filled;
  s.radial->fillMethod = FillMethod::Radial360;
  s.radial->fillOrigin = fill_origin::kRadialTop;
  // 0.7 of a full turn is 252 of 360 degrees, measured from the top.
  s.radial->fillAmount = 0.7f;

  ui::CreateText(p, "Health Label", {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1},
                                     .position = {500, -150}, .size = {560, 50}},
                 "Health 65%", 38, TextAnchor::MiddleLeft);
  Image* barBack = ui::CreateImage(p, "Health Back", {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1},
                                                      .position = {500, -215}, .size = {550, 44}},
                                   {0.25f, 0.08f, 0.08f, 1});
  // Stretched over the back image and 8 smaller each way, so 550 by 44 becomes 542 by 36 and a
  // dark rim stays visible.
  s.bar = ui::CreateImage(barBack->gameObject(), "Health Fill", {.anchorMin = Vec2(0), .anchorMax = Vec2(1),
                                                                 .size = {-8, -8}},
                          {0.86f, 0.2f, 0.18f, 1});
  s.bar->type = ImageType::Filled;
  s.bar->fillMethod = FillMethod::Horizontal;
  // The label above is fixed text saying 65%, so the two have to be changed together.
  s.bar->fillAmount = 0.65f;
  s.bar->raycastTarget = false;

  ui::CreateText(p, "Wrapped", {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1},
                                .position = {500, -280}, .size = {550, 90}},
                 "Long lines wrap at spaces to fit the width of their box.", 30, TextAnchor::UpperLeft,
                 {0.8f, 0.84f, 0.9f, 1});

  ui::CreateText(p, "Volume Label", {.anchorMin = {0, 0.5f}, .anchorMax = {0, 0.5f}, .pivot = {0, 0.5f},
                                     .position = {70, -40}, .size = {260, 60}},
                 "Volume", 38, TextAnchor::MiddleLeft);
  s.slider = ui::CreateSlider(p, "Volume", {.anchorMin = {0, 0.5f}, .anchorMax = {0, 0.5f}, .pivot = {0, 0.5f},
                                            .position = {330, -40}, .size = {700, 60}},
                              0, 10, 4, true);
  s.toggle = ui::CreateToggle(p, "Auto Fire", {.anchorMin = {0, 0.5f}, .anchorMax = {0, 0.5f}, .pivot = {0, 0.5f},
                                               .position = {70, -150}, .size = {420, 64}},
                              "Auto fire", false);
  s.button = ui::CreateButton(p, "Fire", {.anchorMin = {1, 0.5f}, .anchorMax = {1, 0.5f}, .pivot = {1, 0.5f},
                                          .position = {-90, -150}, .size = {340, 100}},
                              "Fire");
  // The cast is unchecked: it relies on CreateButton having given the button an Image as its
  // target graphic.
  auto* face = static_cast<Image*>(s.button->targetGraphic.Get());
  face->sprite = {"builtin:rounded", Vec4(0), Vec4(16)};
  face->type = ImageType::Sliced;

  Text* statusText = ui::CreateText(p, "Status", {.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0},
                                                  .position = {0, 40}, .size = {-80, 60}},
                                    "", 34, TextAnchor::MiddleCenter, {0.95f, 0.85f, 0.4f, 1});
  // Sits on the canvas object because the calls added below name that object as their target.
  s.status = s.canvas->AddComponent<UiSampleStatus>();
  s.status->status = statusText;
  // The slider's callback is not attached yet, so its starting value is copied by hand; without
  // this the line would show Volume 0 until the first change.
  s.status->sliderValue = s.slider->GetValue();
  s.status->Refresh();
  // Wired the way scene files wire them: named entry points on a target object.
  s.button->onClick.AddCall(s.canvas, "UiSampleStatus", "OnButtonClicked");
  // The component and method strings must match the registered type and entry point names exactly,
  // as the compiler cannot check them.
  s.slider->onValueChanged.AddCall(s.canvas, "UiSampleStatus", "OnSliderChanged");
  s.toggle->onValueChanged.AddCall(s.canvas, "UiSampleStatus", "OnToggleChanged");
  return s;
}

}  // namespace rf
