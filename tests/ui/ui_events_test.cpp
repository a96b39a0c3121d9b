// Pointer events and controls: the mouse and touches, event order, drags with deltas, buttons,
// toggles, sliders and their configured callbacks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/app/app.h"
#include "engine/app/options.h"
#include "engine/core/entry_points.h"
#include "engine/core/log.h"
#include "engine/scene/reflect.h"
#include "engine/scene/scene_desc.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_sample.h"
#include "engine/ui/ui_types.h"
#include "tests/ui/ui_fixture.h"

namespace rf::test {
namespace {

std::string Id(const PointerEvent& e) { return e.isTouch() ? "(" + std::to_string(e.pointerId) + ")" : ""; }

// Records taps: enter, exit, down, up, click.
class TapRecorder : public Component,
                    public IPointerEnterHandler,
                    public IPointerExitHandler,
                    public IPointerDownHandler,
                    public IPointerUpHandler,
                    public IPointerClickHandler {
 public:
  std::vector<std::string>* log = nullptr;
  void OnPointerEnter(const PointerEvent& e) override { Add("enter", e); }
  void OnPointerExit(const PointerEvent& e) override { Add("exit", e); }
  void OnPointerDown(const PointerEvent& e) override { Add("down", e); }
  void OnPointerUp(const PointerEvent& e) override { Add("up", e); }
  void OnPointerClick(const PointerEvent& e) override { Add("click", e); }

 protected:
  void Add(const std::string& what, const PointerEvent& e, const std::string& extra = "") {
    log->push_back(what + " " + gameObject()->name + Id(e) + extra);
  }
};

// Records drags too, with their deltas.
class DragRecorder : public TapRecorder, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  void OnBeginDrag(const PointerEvent& e) override { Add("beginDrag", e); }
  void OnDrag(const PointerEvent& e) override {
    std::ostringstream d;
    d << " " << e.delta.x << "," << e.delta.y;
    Add("drag", e, d.str());
  }
  void OnEndDrag(const PointerEvent& e) override { Add("endDrag", e); }
};

class UiEvents : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    GameObject* canvas = ui::CreateCanvas(world, "Canvas");
    // Stick on the left, button on the right, empty screen elsewhere.
    stick = ui::CreateImage(canvas, "Stick", {.position = {-500, 0}, .size = {400, 400}})->gameObject();
    stick->AddComponent<DragRecorder>()->log = &log;
    button = ui::CreateImage(canvas, "Button", {.position = {500, 0}, .size = {400, 400}})->gameObject();
    button->AddComponent<TapRecorder>()->log = &log;
    world.Step(1 / 60.0f);
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  void Touch(int id, Vec2 p, TouchPhase phase) {
    Frame([&](InputState& in) { in.OnTouch(id, p, phase); });
  }

  std::vector<std::string> log;
  GameObject* stick = nullptr;
  GameObject* button = nullptr;
  const Vec2 stickAt{460, 540}, buttonAt{1460, 540}, nowhere{960, 1000};
};

using Events = std::vector<std::string>;

TEST_F(UiEvents, MouseHoversPressesDragsAndClicks) {
  MouseTo(stickAt);
  EXPECT_EQ(Take(), (Events{"enter Stick"}));
  MouseTo(buttonAt);
  EXPECT_EQ(Take(), (Events{"exit Stick", "enter Button"}));
  MouseButton(true);
  MouseButton(false);
  EXPECT_EQ(Take(), (Events{"down Button", "up Button", "click Button"}));

  // Press on the stick, a move below the drag threshold, then real drags.
  MouseTo(stickAt);
  MouseButton(true);
  MouseTo(stickAt + Vec2(4, 0));
  MouseTo(stickAt + Vec2(16, 3));
  MouseTo(stickAt + Vec2(16, 3));  // resting: no drag
  MouseTo(stickAt + Vec2(6, 3));
  EXPECT_EQ(Take(), (Events{"exit Button", "enter Stick", "down Stick", "beginDrag Stick", "drag Stick 12,3",
                            "drag Stick -10,0"}));
  MouseButton(false);
  EXPECT_EQ(Take(), (Events{"up Stick", "click Stick", "endDrag Stick"}));

  // Pressed on the button, released off it: no click.
  MouseTo(buttonAt);
  MouseButton(true);
  MouseTo(nowhere);
  MouseButton(false);
  EXPECT_EQ(Take(), (Events{"exit Stick", "enter Button", "down Button", "exit Button", "up Button"}));
  // Both at once in one frame still make a click.
  MouseTo(buttonAt);
  Frame([](InputState& in) {
    in.OnMouseButton(0, true);
    in.OnMouseButton(0, false);
  });
  EXPECT_EQ(Take(), (Events{"enter Button", "down Button", "up Button", "click Button"}));
}

TEST_F(UiEvents, TwoTouchesAreSeparatePointersAndLiftedFingersClickBeforeExit) {
  Touch(0, stickAt, TouchPhase::Began);
  EXPECT_EQ(Take(), (Events{"enter Stick(0)", "down Stick(0)"}));
  // A second finger lands on the button while the first drags the stick.
  Frame([&](InputState& in) {
    in.OnTouch(0, stickAt + Vec2(15, 0), TouchPhase::Moved);
    in.OnTouch(3, buttonAt, TouchPhase::Began);
  });
  EXPECT_EQ(Take(), (Events{"beginDrag Stick(0)", "drag Stick(0) 15,0", "enter Button(3)", "down Button(3)"}));
  // The second finger lifts on the button while the first keeps dragging.
  Frame([&](InputState& in) {
    in.OnTouch(0, stickAt + Vec2(15, -5), TouchPhase::Moved);
    in.OnTouch(3, buttonAt, TouchPhase::Ended);
  });
  EXPECT_EQ(Take(), (Events{"drag Stick(0) 0,-5", "up Button(3)", "click Button(3)", "exit Button(3)"}));
  EventSystem& events = UiSystem::Of(world).events();
  EXPECT_TRUE(events.IsPointerOverUi(0));
  EXPECT_TRUE(events.IsPointerOverUi(3));  // lifted this frame, on the button
  Frame();  // the first finger rests
  EXPECT_EQ(Take(), Events{});
  EXPECT_FALSE(events.IsPointerOverUi(3));
  Touch(0, stickAt + Vec2(15, -5), TouchPhase::Ended);
  EXPECT_EQ(Take(), (Events{"up Stick(0)", "click Stick(0)", "endDrag Stick(0)", "exit Stick(0)"}));

  // A tap that begins and ends between two frames reads as a press, then a lift next frame.
  Frame([&](InputState& in) {
    in.OnTouch(1, buttonAt, TouchPhase::Began);
    in.OnTouch(1, buttonAt, TouchPhase::Ended);
  });
  EXPECT_EQ(Take(), (Events{"enter Button(1)", "down Button(1)"}));
  Frame();
  EXPECT_EQ(Take(), (Events{"up Button(1)", "click Button(1)", "exit Button(1)"}));

  // A finger that slides off the button leaves it at once and lifts without a click.
  Touch(2, buttonAt, TouchPhase::Began);
  Frame([&](InputState& in) { in.OnTouch(2, nowhere, TouchPhase::Moved); });
  Touch(2, nowhere, TouchPhase::Ended);
  EXPECT_EQ(Take(), (Events{"enter Button(2)", "down Button(2)", "exit Button(2)", "up Button(2)"}));
  EXPECT_FALSE(events.IsPointerOverUi(2));
}

TEST_F(UiEvents, PressesGoToTheNearestHandlerUpTheHierarchy) {
  // A label (its own raycast target) on the button: presses reach the button.
  Image* label = ui::CreateImage(button, "Label", {.size = {100, 50}});
  world.Step(1 / 60.0f);
  Touch(0, buttonAt, TouchPhase::Began);
  Touch(0, buttonAt, TouchPhase::Ended);
  EXPECT_EQ(Take(), (Events{"enter Button(0)", "down Button(0)", "up Button(0)", "click Button(0)", "exit Button(0)"}));
  EXPECT_EQ(label->gameObject()->parent(), button);
  // The mouse moving from the button onto its label exits nothing: the button is still hovered.
  MouseTo(buttonAt + Vec2(150, 150));
  MouseTo(buttonAt);
  EXPECT_EQ(Take(), (Events{"enter Button"}));
}

// Receives configured callbacks by name, as scene files wire them.
class Receiver : public Component {
 public:
  std::vector<std::string> got;
  void OnClicked() { got.push_back("clicked"); }
  void OnValue(float v) { got.push_back("value " + std::to_string(int(v))); }
  void OnFlag(bool b) { got.push_back(b ? "on" : "off"); }
};

TEST_F(UiEvents, ControlsReportThroughConfiguredCallsAndListeners) {
  EntryPoints::Register<Receiver>("OnClicked", &Receiver::OnClicked);
  EntryPoints::Register<Receiver>("OnValue", &Receiver::OnValue);
  EntryPoints::Register<Receiver>("OnFlag", &Receiver::OnFlag);
  GameObject* canvas = world.FindByName("Canvas");
  Receiver* r = world.CreateObject("Receiver")->AddComponent<Receiver>();

  Button* b = ui::CreateButton(canvas, "Fire", {.position = {0, 300}, .size = {300, 100}}, "Fire");
  b->onClick.AddCall(r->gameObject(), "Receiver", "OnClicked");
  int heard = 0;
  int id = b->onClick.AddListener([&heard] { ++heard; });
  Slider* s = ui::CreateSlider(canvas, "Volume", {.position = {0, -300}, .size = {1000, 60}}, 0, 10, 0, true);
  s->onValueChanged.AddCall(r->gameObject(), "Receiver", "OnValue");
  s->onValueChanged.AddCall(r->gameObject(), "Receiver", "OnValue", 7.0f);  // a fixed argument
  Toggle* t = ui::CreateToggle(canvas, "Auto", {.position = {0, -450}, .size = {400, 60}}, "Auto", false);
  t->onValueChanged.AddCall(r->gameObject(), "", "OnFlag");
  world.Step(1 / 60.0f);

  // Tint while pressed, click on release.
  Graphic* face = b->targetGraphic.Get();
  MouseTo(Center(b));
  EXPECT_EQ(face->tint, b->colors.highlighted);
  MouseButton(true);
  EXPECT_EQ(face->tint, b->colors.pressed);
  MouseButton(false);
  EXPECT_EQ(face->tint, b->colors.highlighted);
  EXPECT_EQ(r->got, (std::vector<std::string>{"clicked"}));
  EXPECT_EQ(heard, 1);
  // Not interactable: greyed out and deaf.
  b->SetInteractable(false);
  EXPECT_EQ(face->tint, b->colors.disabled);
  MouseButton(true);
  MouseButton(false);
  b->SetInteractable(true);
  EXPECT_TRUE(b->onClick.RemoveListener(id));
  MouseButton(true);
  MouseButton(false);
  EXPECT_EQ(r->got, (std::vector<std::string>{"clicked", "clicked"}));
  EXPECT_EQ(heard, 1);

  // Slider: pressing at 30% of the track, then dragging to the far end and beyond.
  r->got.clear();
  auto corners = s->handleRect->parentRect()->GetWorldCorners();
  Vec2 left(corners[0].x, Center(s).y), right(corners[2].x, Center(s).y);
  MouseTo(glm::mix(left, right, 0.3f));
  MouseButton(true);
  EXPECT_FLOAT_EQ(s->GetValue(), 3);
  MouseTo(glm::mix(left, right, 0.52f));
  MouseTo(right + Vec2(200, 40));
  MouseButton(false);
  EXPECT_FLOAT_EQ(s->GetValue(), 10);
  EXPECT_EQ(r->got, (std::vector<std::string>{"value 3", "value 7", "value 5", "value 7", "value 10", "value 7"}));
  // The fill reaches the value; the handle sits on it.
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 1);
  EXPECT_FLOAT_EQ(s->handleRect->anchorMin.x, 1);
  s->SetValue(10);  // unchanged: no callback
  s->SetValue(2.6f);
  EXPECT_FLOAT_EQ(s->GetValue(), 3);  // whole numbers
  EXPECT_EQ(r->got.size(), 8u);

  // Toggle: a click flips it and shows its check mark.
  r->got.clear();
  MouseTo(Center(t));
  MouseButton(true);
  MouseButton(false);
  EXPECT_TRUE(t->isOn);
  EXPECT_TRUE(t->graphic->enabled());
  t->SetIsOn(false);
  EXPECT_FALSE(t->graphic->enabled());
  EXPECT_EQ(r->got, (std::vector<std::string>{"on", "off"}));

  // A call to an entry point nobody has is reported, not fatal.
  LogCapture capture;
  b->onClick.AddCall(r->gameObject(), "Receiver", "OnMissing");
  b->Press();
  EXPECT_TRUE(capture.Contains("UI callback: Receiver has no entry point OnMissing"));
}

TEST_F(UiEvents, CopiedControlsCallIntoTheirOwnCopy) {
  EntryPoints::Register<Receiver>("OnClicked", &Receiver::OnClicked);
  GameObject* canvas = world.FindByName("Canvas");
  GameObject* panel = ui::CreateRect(canvas, "Panel", {.size = {600, 300}});
  Receiver* r = panel->AddComponent<Receiver>();
  Button* b = ui::CreateButton(panel, "Ok", {.size = {200, 100}}, "Ok");
  b->onClick.AddCall(panel, "Receiver", "OnClicked");
  GameObject* copy = world.Instantiate(*panel, canvas);
  copy->GetComponentInChildren<Button>()->Press();
  EXPECT_TRUE(r->got.empty());
  EXPECT_EQ(copy->GetComponent<Receiver>()->got, (std::vector<std::string>{"clicked"}));
}

TEST_F(UiEvents, BoundListenersAreRemovedByTargetAndMethodAndOutliveNoTarget) {
  GameObject* canvas = world.FindByName("Canvas");
  Slider* s = ui::CreateSlider(canvas, "Volume", {.size = {400, 40}}, 0, 10, 0, true);
  Receiver* first = world.CreateObject("First")->AddComponent<Receiver>();
  Receiver* second = world.CreateObject("Second")->AddComponent<Receiver>();
  s->onValueChanged.AddListener(first, &Receiver::OnValue);
  s->onValueChanged.AddListener(second, &Receiver::OnValue);
  s->onValueChanged.AddListener(second, &Receiver::OnValue);
  EXPECT_TRUE(s->onValueChanged.RemoveListener(first, &Receiver::OnValue));
  EXPECT_FALSE(s->onValueChanged.RemoveListener(first, &Receiver::OnValue));
  EXPECT_TRUE(s->onValueChanged.RemoveListener(second, &Receiver::OnValue));  // one of its two
  s->SetValue(4);
  EXPECT_TRUE(first->got.empty());
  EXPECT_EQ(second->got, (std::vector<std::string>{"value 4"}));
  // A listener whose component is gone is skipped.
  world.Destroy(second->gameObject());
  world.Step(1 / 60.0f);
  s->SetValue(6);
  EXPECT_EQ(s->onValueChanged.listenerCount(), 1u);
}

// Controls wired in a scene file reach the entry points the file names.
TEST_F(UiEvents, SceneFileControlsCallTheirConfiguredEntryPoints) {
  RegisterUiTypes();
  RegisterComponent<Receiver>();
  EntryPoints::Register<Receiver>("OnClicked", &Receiver::OnClicked);
  EntryPoints::Register<Receiver>("OnValue", &Receiver::OnValue);
  EntryPoints::Register<Receiver>("OnFlag", &Receiver::OnFlag);
  world.Clear();
  SceneDesc desc = ReadSceneText(R"({"objects": [
    {"id": 1, "name": "Menu", "layer": "UI",
     "components": [{"type": "RectTransform"}, {"type": "Canvas", "matchWidthOrHeight": 0.5, "sortOrder": 2}],
     "children": [
      {"name": "Play", "layer": "UI", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
         "sizeDelta": [400, 120], "anchoredPosition": [0, -100]},
        {"type": "Image", "color": "#3366cc"},
        {"type": "Button", "onClick": {"calls": [{"target": 9, "component": "Receiver", "method": "OnClicked"}]}}]},
      {"name": "Sensitivity", "layer": "UI", "components": [
        {"type": "RectTransform", "sizeDelta": [800, 60]},
        {"type": "Image", "color": [1, 1, 1, 0]},
        {"type": "Slider", "minValue": 10, "maxValue": 50, "value": 30, "wholeNumbers": true, "fillRect": 4,
         "onValueChanged": {"calls": [{"target": 9, "method": "OnValue"}]}}],
       "children": [{"id": 4, "name": "Fill", "layer": "UI", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1], "sizeDelta": [0, 0]},
         {"type": "Image", "raycastTarget": false}]}]},
      {"name": "Auto Shot", "layer": "UI", "components": [
        {"type": "RectTransform", "sizeDelta": [80, 80], "anchoredPosition": [0, -200]},
        {"type": "Image"},
        {"type": "Toggle", "graphic": 6, "onValueChanged": {"calls": [
          {"target": 9, "method": "OnFlag"},
          {"target": 9, "method": "OnValue", "argument": "Int", "intArgument": 7}]}}],
       "children": [{"id": 6, "name": "Check", "layer": "UI", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]},
         {"type": "Image", "raycastTarget": false}]}]},
      {"name": "Brake", "layer": "UI", "components": [
        {"type": "RectTransform", "sizeDelta": [120, 120], "anchoredPosition": [600, -300]},
        {"type": "Image"},
        {"type": "EventTrigger",
         "onPointerDown": {"calls": [{"target": 9, "method": "OnFlag", "argument": "Bool", "boolArgument": true}]},
         "onPointerUp": {"calls": [{"target": 9, "method": "OnFlag", "argument": "Bool", "boolArgument": false}]}}]}]},
    {"id": 9, "name": "Settings", "components": [{"type": "Receiver"}]}]})",
                                 "menu.json");
  ASSERT_TRUE(desc.ok()) << desc.errors[0];
  BuildScene(world, desc);
  world.Step(1 / 60.0f);
  Receiver* r = world.FindByName("Settings")->GetComponent<Receiver>();
  auto* slider = world.FindByName("Menu")->Find("Sensitivity")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, 0.5f);  // the fill shows the value from the file

  auto click = [&](const char* path, Vec2 f) {
    auto k = world.FindByName("Menu")->Find(path)->GetComponent<RectTransform>()->GetWorldCorners();
    MouseTo(glm::mix(Vec2(k[0]), Vec2(k[2]), f));
    MouseButton(true);
    MouseButton(false);
  };
  click("Play", {0.5f, 0.5f});
  click("Sensitivity", {0.75f, 0.5f});
  click("Auto Shot", {0.5f, 0.5f});
  EXPECT_EQ(r->got, (std::vector<std::string>{"clicked", "value 40", "on", "value 7"}));
  // A pad button: its press and its release each call with their own fixed argument.
  r->got.clear();
  auto k = world.FindByName("Menu")->Find("Brake")->GetComponent<RectTransform>()->GetWorldCorners();
  MouseTo((Vec2(k[0]) + Vec2(k[2])) * 0.5f);
  MouseButton(true);
  EXPECT_EQ(r->got, (std::vector<std::string>{"on"}));
  MouseButton(false);
  EXPECT_EQ(r->got, (std::vector<std::string>{"on", "off"}));
}

class SampleCanvas : public ::testing::TestWithParam<bool> {};

// The sample canvas run by the app with a scripted mouse: clicks, a drag and a toggle land with
// the mouse and, with `--touch`, with the mouse acting as a finger.
TEST_P(SampleCanvas, ClicksDragsAndTogglesInTheApp) {
  // Where the controls are on the app's 1280 x 720 screen, as fractions of it.
  Vec2 button, toggle, handle, trackEnd;
  {
    Input() = InputState{};
    Input().screenSize = {1280, 720};
    World layout;
    UiSample s = BuildUiSample(layout);
    layout.Step(1 / 60.0f);
    auto at = [](Component* c) {
      auto k = c->GetComponent<RectTransform>()->GetWorldCorners();
      return (Vec2(k[0]) + Vec2(k[2])) * 0.5f / Vec2(1280, 720);
    };
    button = at(s.button);
    toggle = at(s.toggle->targetGraphic.Get());
    handle = at(s.slider->handleRect.Get());
    auto k = s.slider->handleRect->parentRect()->GetWorldCorners();
    trackEnd = Vec2(k[2].x + 30, (k[0].y + k[2].y) * 0.5f) / Vec2(1280, 720);
  }
  nlohmann::json events = nlohmann::json::array();
  long frame = 2;
  auto add = [&](nlohmann::json e) {
    e["frame"] = frame++;
    events.push_back(e);
  };
  auto clickAt = [&](Vec2 p) {
    add({{"mouse_at", {p.x, p.y}}});
    add({{"mouse_button", "left"}, {"down", true}});
    add({{"mouse_button", "left"}, {"down", false}});
  };
  clickAt(button);
  clickAt(button);
  clickAt(toggle);
  add({{"mouse_at", {handle.x, handle.y}}});
  add({{"mouse_button", "left"}, {"down", true}});
  add({{"mouse_at", {(handle.x + trackEnd.x) * 0.5f, handle.y}}});
  add({{"mouse_at", {trackEnd.x, trackEnd.y}}});
  add({{"mouse_button", "left"}, {"down", false}});
  namespace fs = std::filesystem;
  fs::path script = fs::temp_directory_path() / ("rimfire_ui_" + std::to_string(::getpid()) + ".json");
  std::ofstream(script) << nlohmann::json{{"events", events}}.dump();

  std::vector<std::string> args{"--headless", "--frames", std::to_string(frame + 2), "--input", script.string()};
  if (GetParam()) args.push_back("--touch");
  auto parsed = ParseArgs(args);
  ASSERT_TRUE(parsed.options);
  UiSampleStatus* status = nullptr;
  {
    App app(*parsed.options);
    InstallUi(app);
    app.startScene = [&status](App& a) {
      status = BuildUiSample(a.world()).status;
      return true;
    };
    EXPECT_EQ(app.Run(), 0);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->clicks, 2);
    EXPECT_TRUE(status->toggleOn);
    EXPECT_FLOAT_EQ(status->sliderValue, 10);
    EXPECT_EQ(status->status->text, "Clicks 2   Volume 10   Auto fire on");
  }
  fs::remove(script);
  Input() = InputState{};
}

INSTANTIATE_TEST_SUITE_P(MouseAndTouch, SampleCanvas, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Touch" : "Mouse"; });

}  // namespace
}  // namespace rf::test
