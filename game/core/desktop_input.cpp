#include "game/core/desktop_input.h"

#include "game/core/game_settings.h"

#include "engine/scene/reflect.h"

#include "game/core/events.h"
#include "game/core/game_manager.h"
#include "game/player/player_behaviour.h"

namespace rimfire {
using rf::Input;

void DesktopInput::Wire(bool on) {
  Link(Events::GamePaused, Bind<&DesktopInput::OnGamePaused>(this), on);
  Link(Events::GameResumed, Bind<&DesktopInput::OnGameResumed>(this), on);
  Link(Events::PlayerDied, Bind<&DesktopInput::OnPlayerDied>(this), on);
}

void DesktopInput::Awake() {
  // The player's settings (look speed, invert, rebound keys) win over the scene's defaults.
  GameSettings::Load().ApplyTo(*this);
  // A button still held from the screen before (the click on Play) is not a shot.
  _fireHeldFromBefore = Input().GetMouseButton(0);
  if (isCursorLocked) LockCursor();
  Wire(true);
}

void DesktopInput::OnDestroy() { Wire(false); }

void DesktopInput::Update() {
  auto& in = Input();
  if (GameManager::IsGamePaused) {
    InputController::VerticalRotation = 0;
    InputController::HorizontalRotation = 0;
    // The pause key (a pad's Start holds it too) toggles: pressed again it resumes.
    if (in.GetKeyDown(pauseGameKeyCode)) Events::GameResumeRequested.Call();
    return;
  }
  // The wheel key holds the level still only where a weapon wheel answers it; without one
  // it would freeze the view and every key and show nothing.
  if (in.GetKeyDown(chooseWeaponKeyCode) && Events::WeaponChooseStartRequest.subscriberCount() > 0) {
    isWeaponChoose = true;
    UnlockCursor();
    Events::WeaponChooseStartRequest.Call();
  } else if (isWeaponChoose && in.GetKeyUp(chooseWeaponKeyCode)) {
    isWeaponChoose = false;
    LockCursor();
    Events::WeaponChooseFinishRequest.Call();
  }
  InputController::VerticalMovement = in.GetAxis("Vertical");
  InputController::HorizontalMovement = in.GetAxis("Horizontal");
  PlayerBehaviour* driver = PlayerBehaviour::GetInstance();
  if (driver && driver->IsDrivingVehicle) {
    // At the wheel the pad's triggers are the pedals: right drives on, left backs up.
    float pedals = float(in.GetGamepadButton(rf::GamepadButton::RightTrigger)) -
                   float(in.GetGamepadButton(rf::GamepadButton::LeftTrigger));
    if (pedals != 0) InputController::VerticalMovement = pedals;
  }
  InputController::VerticalRotation = isWeaponChoose ? 0 : in.GetAxis("Mouse Y") * mouseSensitivity * (invertY ? -1 : 1);
  InputController::HorizontalRotation = isWeaponChoose ? 0 : in.GetAxis("Mouse X") * mouseSensitivity;
  if (isWeaponChoose) return;  // no other key acts while choosing a weapon
  if (rf::Time().frameCount == _resumedInFrame) return;  // the press that resumed is the menu's
  if (in.GetKeyDown(pauseGameKeyCode)) Events::GamePauseRequested.Call();
  InputController::IsRun = in.GetKey(runKeyCode);
  InputController::IsBrakePressed = in.GetKey(carBrakeKeyCode);
  if (in.GetKeyDown(jumpKeyCode)) Events::JumpRequested.Call();
  if (in.GetKeyDown(crouchKeyCode)) Events::CrouchRequested.Call();
  if (!in.GetMouseButton(0)) _fireHeldFromBefore = false;
  if (in.GetMouseButton(0) && !_fireHeldFromBefore) Events::FireRequested.Call();
  if (in.GetKeyDown(reloadKeyCode)) Events::ReloadRequested.Call();
  if (in.GetKeyDown(dropWeaponKeyCode)) {
    PlayerBehaviour* player = PlayerBehaviour::GetInstance();
    Events::DropWeaponRequested.Call(player ? player->CurrentWeaponIndex : -1);
  }
  if (in.GetMouseButtonDown(1)) Events::AimActivateRequested.Call();
  for (size_t i = 0; i < swapWeaponKeyCodes.size(); ++i)
    if (in.GetKeyDown(swapWeaponKeyCodes[i])) Events::SwapWeaponRequested.Call(int(i) - 1);
  if (in.GetKeyDown(grenadeKeyCode))
    Events::GrenadeStartThrowRequest.Call();
  else if (in.GetKeyUp(grenadeKeyCode))
    Events::GrenadeFinishThrowRequest.Call();
  if (in.GetKeyDown(useVehicleKeyCode)) Events::UseVehicleRequested.Call();
}

void DesktopInput::OnGamePaused() {
  if (isCursorLocked) UnlockCursor();
}
void DesktopInput::OnGameResumed() {
  _resumedInFrame = rf::Time().frameCount;
  if (isCursorLocked) LockCursor();
}
void DesktopInput::OnPlayerDied() {
  if (isCursorLocked) UnlockCursor();
}

void DesktopInput::LockCursor() {
  Input().SetCursorLocked(true);
  Input().SetCursorVisible(false);
}
void DesktopInput::UnlockCursor() {
  Input().SetCursorLocked(false);
  Input().SetCursorVisible(true);
}

void DesktopInput::Register() {
  if (!rf::detail::FindEnum(typeid(rf::Key))) {
    rf::detail::EnumInfo keys{"Key", {}};
    for (uint16_t k = 0; k < uint16_t(rf::Key::Count); ++k)
      keys.values.push_back({k == 0 ? std::string("None") : std::string(rf::KeyName(rf::Key(k))), k});
    rf::detail::AddEnum(typeid(rf::Key), std::move(keys));
  }
  rf::RegisterComponent<DesktopInput>()
      .Field("mouseSensitivity", &DesktopInput::mouseSensitivity)
      .Field("invertY", &DesktopInput::invertY)
      .Field("isCursorLocked", &DesktopInput::isCursorLocked)
      .Field("runKeyCode", &DesktopInput::runKeyCode)
      .Field("jumpKeyCode", &DesktopInput::jumpKeyCode)
      .Field("crouchKeyCode", &DesktopInput::crouchKeyCode)
      .Field("reloadKeyCode", &DesktopInput::reloadKeyCode)
      .Field("dropWeaponKeyCode", &DesktopInput::dropWeaponKeyCode)
      .Field("grenadeKeyCode", &DesktopInput::grenadeKeyCode)
      .Field("chooseWeaponKeyCode", &DesktopInput::chooseWeaponKeyCode)
      .Field("swapWeaponKeyCodes", &DesktopInput::swapWeaponKeyCodes)
      .Field("carBrakeKeyCode", &DesktopInput::carBrakeKeyCode)
      .Field("useVehicleKeyCode", &DesktopInput::useVehicleKeyCode)
      .Field("pauseGameKeyCode", &DesktopInput::pauseGameKeyCode);
}

}  // namespace rimfire
