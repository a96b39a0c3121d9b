#pragma once
// A level designer's view of the soldiers' senses: for every living soldier its view cone
// (coloured by its state), the ring inside which it hears the player now, and its last line of
// sight to the player (green when it reached the player, red up to what blocked it). F3 turns
// it on and off in play; `visible` sets the start.
#include <vector>

#include "engine/core/input.h"
#include "game/core/base.h"

namespace rf {
class LineRenderer;
}

namespace rimfire {

class EnemyBehaviour;

class EnemyDebugDraw : public Base {
 public:
  static constexpr const char* kTypeName = "EnemyDebugDraw";
  bool visible = false;
  rf::Key toggleKey = rf::Key::F3;
  float coneLength = 12;  // metres drawn along the cone's edges

  void Update() override;
  void LateUpdate() override;
  /// The cone colour of a state, by the state's name.
  static Color StateColor(const char* state);
  static void Register();

 private:
  struct Lines {
    rf::Handle<EnemyBehaviour> soldier;
    rf::Handle<rf::LineRenderer> cone, hearing, sight;
  };
  rf::LineRenderer* MakeLine(const char* name, float width);
  void Draw(EnemyBehaviour& soldier, Lines& lines);
  std::vector<Lines> _lines;
};

}  // namespace rimfire
