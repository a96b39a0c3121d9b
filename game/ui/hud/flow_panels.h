#pragma once
// The full-screen panels of a level: pause (resume, replay, home), finish (replay, home) and the
// loading bar shown while the game leaves the scene.
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_navigation.h"
#include "game/ui/hud/canvas_element.h"

namespace rimfire {

/// Writes a string into the UI text on its own object.
class BaseText : public Base {
 public:
  static constexpr const char* kTypeName = "BaseText";
  void SetText(const std::string& text);
};

/// A plain behaviour on a UI object that a panel moves or fades (the loading label's holder).
class UiElement : public Base {
 public:
  static constexpr const char* kTypeName = "UiElement";
};

/// B on a gamepad backs out of the pause panel: it resumes.
class Pause : public CanvasElement, public rf::ICancelHandler {
 public:
  static constexpr const char* kTypeName = "Pause";
  void OnCancel() override { OnResume(); }
  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnResume();
  void OnReplay();
  void OnLoadHome();
 private:
  void Wire(bool on);
};

class Finish : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "Finish";
  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnReplay();
  void OnLoadHome();
 private:
  void Wire(bool on);
};

class Downloading : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "Downloading";
  float progressWidth = 550;
  rf::Handle<rf::Image> foreground;
  rf::Handle<Base> progressTextHolder;
  rf::Handle<BaseText> progressText;

  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnStartShowing() override;
  virtual void FillProgress();

 protected:
  virtual rf::Routine FillRoutine();

 private:
  void Wire(bool on);
};

void RegisterFlowPanels();

}  // namespace rimfire
