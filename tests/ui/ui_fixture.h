#pragma once
// A world with a screen of a given size, fed through the real input state one frame at a time.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"

namespace rf::test {

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override { SetScreen(1920, 1080); }
  void TearDown() override { Input() = InputState{}; }

  void SetScreen(float w, float h) {
    Input() = InputState{};
    Input().screenSize = {w, h};
  }
  /// One frame: new input edges, `feed` writes this frame's device events, then the world steps.
  void Frame(const std::function<void(InputState&)>& feed = {}) {
    Input().BeginFrame();
    if (feed) feed(Input());
    world.Step(1 / 60.0f);
  }
  void MouseTo(Vec2 p) {
    Frame([p](InputState& in) {
      in.OnMouseMove(p - in.mousePosition());
      in.OnMousePosition(p);
    });
  }
  void MouseButton(bool down) {
    Frame([down](InputState& in) { in.OnMouseButton(0, down); });
  }
  static Vec2 Center(Component* c) {
    auto corners = c->GetComponent<RectTransform>()->GetWorldCorners();
    return Vec2(corners[0] + corners[2]) * 0.5f;
  }

  World world;
};

}  // namespace rf::test
