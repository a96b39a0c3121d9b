#pragma once
// The fuse of the grenade in the hand, under the crosshair: a ring that empties and the seconds
// left. The panel lends its ring and text to each grenade the player takes out, and hides once
// that grenade has gone off.
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/ui/hud/canvas_element.h"

namespace rimfire {

class GrenadeFuse : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "GrenadeFuse";
  rf::Handle<rf::Image> fillImage;
  rf::Handle<rf::Text> infoText;

  void Update() override;
  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnPlayerStartGrenadeThrow();

  static void Register();

 private:
  void Wire(bool on);
  rf::Handle<rf::GameObject> _grenade;
};

}  // namespace rimfire
