#pragma once
// The sample canvas: one of every UI element, wired so that clicks, drags and toggles show in a
// status line. Used by the UI tests and by `rimfire --scene ui_sample` (add `--touch` to drive
// it as a touch screen).
#include <string>

#include "engine/core/component.h"

namespace rf {

class World;
class GameObject;
class Image;
class Text;
class Slider;
class Toggle;
class Button;

/// Counts what the sample's controls report; its entry points are the configured callbacks.
class UiSampleStatus : public Component {
 public:
  static constexpr const char* kTypeName = "UiSampleStatus";
  Handle<Text> status;
  int clicks = 0;
  float sliderValue = 0;
  bool toggleOn = false;

  void OnButtonClicked();
  void OnSliderChanged(float value);
  void OnToggleChanged(bool on);
  void Refresh();
  bool WriteState(nlohmann::json& out) const override;
};

struct UiSample {
  GameObject* canvas = nullptr;
  Image* image = nullptr;
  Image* bar = nullptr;
  Image* radial = nullptr;
  Text* title = nullptr;
  Slider* slider = nullptr;
  Toggle* toggle = nullptr;
  Button* button = nullptr;
  UiSampleStatus* status = nullptr;
};

/// Builds the sample canvas in the world.
UiSample BuildUiSample(World& world);

/// Builds the sample canvas when created (the sample scene file holds just this).
class UiSampleBuilder : public Component {
 public:
  static constexpr const char* kTypeName = "UiSampleBuilder";
  void Awake() override { BuildUiSample(world()); }
};

}  // namespace rf
