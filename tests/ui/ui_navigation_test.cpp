// Gamepad navigation of UI controls through the real input state: focus, moves, presses, the
// back action and the focus frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_navigation.h"
#include "tests/ui/ui_fixture.h"

namespace rf::test {
namespace {
using B = GamepadButton;

struct Back : Component, ICancelHandler {
  static constexpr const char* kTypeName = "Back";
  int cancels = 0;
  void OnCancel() override { ++cancels; }
};

class UiNavigationTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // A panel of three buttons in a column and one to the right of the middle one, over a
    // lower canvas with a button of its own.
    GameObject* low = ui::CreateCanvas(world, "Low", 0);
    lowButton = ui::CreateButton(low, "Low Button", {.position = {0, 0}, .size = {200, 80}}, "LOW");
    canvas = ui::CreateCanvas(world, "Panel", 1);
    panel = ui::CreateRect(canvas, "Panel", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    back = panel->AddComponent<Back>();
    const char* names[] = {"Resume", "Replay", "Home"};
    for (int i = 0; i < 3; ++i) {
      Button* b = ui::CreateButton(panel, names[i], {.position = {0, 150.0f - 150 * i}, .size = {400, 100}}, names[i]);
      b->onClick.AddListener([this, i] { pressed.push_back(i); });
      column.push_back(b);
    }
    side = ui::CreateButton(panel, "Side", {.position = {500, 10}, .size = {200, 100}}, "SIDE");
    side->onClick.AddListener([this] { pressed.push_back(9); });
  }
  void Pad(B b) {
    Frame([b](InputState& in) {
      in.OnGamepadConnected(true);
      in.OnGamepadButton(b, true);
    });
    Frame([b](InputState& in) { in.OnGamepadButton(b, false); });
  }
  Selectable* Focus() { return UiSystem::Of(world).navigation().focused(); }

  GameObject* canvas = nullptr;
  GameObject* panel = nullptr;
  Back* back = nullptr;
  Button* lowButton = nullptr;
  Button* side = nullptr;
  std::vector<Button*> column;
  std::vector<int> pressed;
};

TEST_F(UiNavigationTest, NoFocusUntilThePadIsUsed) {
  Frame();
  EXPECT_EQ(Focus(), nullptr);
  Frame([](InputState& in) { in.OnGamepadConnected(true); });
  EXPECT_EQ(Focus(), nullptr);
}

TEST_F(UiNavigationTest, DPadMovesAPressesAndBBacksOut) {
  // The first push focuses the top canvas's first control without moving.
  Pad(B::DPadDown);
  EXPECT_EQ(Focus(), column[0]);
  EXPECT_TRUE(column[0]->isFocused());
  EXPECT_TRUE(column[0]->isHighlighted());
  struct Step {
    B button;
    Selectable* focus;
  };
  const Step steps[] = {{B::DPadDown, column[1]}, {B::DPadDown, column[2]}, {B::DPadDown, column[2]},  // the end
                        {B::DPadUp, column[1]},   {B::DPadRight, side},     {B::DPadLeft, column[1]}};
  for (const Step& s : steps) {
    Pad(s.button);
    EXPECT_EQ(Focus(), s.focus) << GamepadButtonName(s.button);
  }
  EXPECT_FALSE(column[0]->isFocused());
  Pad(B::A);
  EXPECT_EQ(pressed, std::vector<int>{1});
  Pad(B::B);
  EXPECT_EQ(back->cancels, 1);
}

TEST_F(UiNavigationTest, HeldStickRepeatsAfterADelay) {
  Pad(B::DPadUp);  // focus the first
  ASSERT_EQ(Focus(), column[0]);
  for (int i = 0; i < 60; ++i) Frame([](InputState& in) { in.gamepadMove = {0, -1}; });
  // One step at once, the next after 0.4 s: a second of holding reaches the end of the column.
  EXPECT_EQ(Focus(), column[2]);
  Frame([](InputState& in) { in.gamepadMove = {0, 0}; });
  Frame([](InputState& in) { in.gamepadMove = {0, 0.2f}; });  // inside the threshold
  EXPECT_EQ(Focus(), column[2]);
}

TEST_F(UiNavigationTest, FocusSkipsWhatCannotBePressedAndLeavesWithThePanel) {
  column[1]->SetInteractable(false);
  Pad(B::DPadDown);
  Pad(B::DPadDown);
  EXPECT_EQ(Focus(), column[2]);  // past the disabled one
  panel->SetActive(false);  // the panel hides: the lower canvas takes the focus
  Frame();
  EXPECT_EQ(Focus(), lowButton);
  Pad(B::A);
  EXPECT_TRUE(pressed.empty());
  // The mouse takes over: the focus goes.
  Frame([](InputState& in) { in.OnMouseMove({5, 0}); });
  EXPECT_EQ(Focus(), nullptr);
  // While the cursor is locked (play) the pad belongs to the game.
  panel->SetActive(true);
  Input().SetCursorLocked(true);
  Pad(B::A);
  EXPECT_EQ(Focus(), nullptr);
  EXPECT_TRUE(pressed.empty());
}

TEST_F(UiNavigationTest, TheFocusFrameSurroundsTheFocusedControl) {
  Pad(B::DPadDown);
  UiMesh mesh;
  Mat4 toScreen{1};
  ASSERT_TRUE(UiSystem::Of(world).navigation().BuildFrame(*canvas->GetComponent<Canvas>(), mesh, toScreen));
  EXPECT_EQ(mesh.vertices.size(), 16u);  // four bars
  Vec2 lo{1e9f}, hi{-1e9f};
  for (auto& v : mesh.vertices) {
    Vec4 p = toScreen * Vec4(v.position, 0, 1);
    lo = glm::min(lo, Vec2(p));
    hi = glm::max(hi, Vec2(p));
  }
  // The 400 x 100 button at the screen's centre plus 150 up (1920 x 1080: scale 1), framed
  // 6 units out with 6-unit bars.
  EXPECT_NEAR(lo.x, 960 - 200 - 12, 1e-3);
  EXPECT_NEAR(hi.x, 960 + 200 + 12, 1e-3);
  EXPECT_NEAR(lo.y, 540 + 150 - 50 - 12, 1e-3);
  EXPECT_NEAR(hi.y, 540 + 150 + 50 + 12, 1e-3);
  UiMesh none;
  EXPECT_FALSE(UiSystem::Of(world).navigation().BuildFrame(*lowButton->GetComponent<RectTransform>()->canvas(), none,
                                                          toScreen));
}

}  // namespace
}  // namespace rf::test
