#pragma once
// Keyboard and mouse: writes the continuous input values every frame and raises the player's
// requests. Locks the cursor while playing, frees it while paused, after death and while the
// weapon wheel is open. The pause key pauses, and pressed again while paused resumes.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input.h"

namespace rimfire {

class DesktopInput : public rf::Component {
 public:
  static constexpr const char* kTypeName = "DesktopInput";

  float mouseSensitivity = 4;
  bool invertY = false;  // mouse up looks down
  bool isCursorLocked = true;
  rf::Key runKeyCode = rf::Key::LeftShift;
  rf::Key jumpKeyCode = rf::Key::Space;
  rf::Key crouchKeyCode = rf::Key::C;
  rf::Key reloadKeyCode = rf::Key::R;
  rf::Key dropWeaponKeyCode = rf::Key::K;
  rf::Key grenadeKeyCode = rf::Key::G;
  rf::Key chooseWeaponKeyCode = rf::Key::P;
  std::vector<rf::Key> swapWeaponKeyCodes = {rf::Key::Num0, rf::Key::Num1, rf::Key::Num2, rf::Key::Num3,
                                             rf::Key::Num4, rf::Key::Num5, rf::Key::Num6, rf::Key::Num7,
                                             rf::Key::Num8, rf::Key::Num9};
  rf::Key carBrakeKeyCode = rf::Key::Space;
  rf::Key useVehicleKeyCode = rf::Key::F;
  rf::Key pauseGameKeyCode = rf::Key::Escape;
  bool isWeaponChoose = false;  // the weapon wheel is open

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void OnGamePaused();
  void OnGameResumed();
  void OnPlayerDied();
  void LockCursor();
  void UnlockCursor();

  /// Registers the tuning fields (keys by their names: "Left Shift", "Space", "1" ...).
  static void Register();

 private:
  void Wire(bool on);

  bool _fireHeldFromBefore = false;  // the fire button went down before this level started
  // The frame the game resumed in: a pad's A or B that pressed Resume on the pause panel also
  // holds Space or C, which must not jump or crouch as play comes back.
  uint64_t _resumedInFrame = ~uint64_t(0);
};

}  // namespace rimfire
