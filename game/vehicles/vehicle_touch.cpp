/*
 * Connects the vehicle prompts and the touch driving pad to the event hub and to the shared input
 * state. Get-in, get-out and detection events switch the two prompts, while the prompt button only
 * raises a request and waits for those events to change what is shown. The pad's press and release
 * handlers write plain values into InputController, which WheelDrive reads in its Update. Each
 * panel keeps its hub links in one Wire method, used for both connecting and disconnecting.
 */
#include "game/vehicles/vehicle_touch.h"

#include "engine/core/entry_points.h"
#include "engine/core/object.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

// ---------------------------------------------------------------- prompts

void VehicleDetection::SetActive(rf::Handle<rf::GameObject>& o, bool on) {
  if (rf::GameObject* g = o.Get()) g->SetActive(on);
}

// One list serves both directions, so a link added here is also removed on Unsubscribe. A handler
// linked elsewhere would need its own removal.
void VehicleDetection::Wire(bool on) {
  Link(Events::SceneLoaded, Bind<&VehicleDetection::Show>(this), on);
  Link(Events::PlayerDetectVehicle, Bind<&VehicleDetection::OnPlayerDetectVehicle>(this), on);
  Link(Events::PlayerUndetectVehicle, Bind<&VehicleDetection::OnPlayerUndetectVehicle>(this), on);
  Link(Events::PlayerGetInVehicle, Bind<&VehicleDetection::OnPlayerGetInVehicle>(this), on);
  Link(Events::PlayerGetOutVehicle, Bind<&VehicleDetection::OnPlayerGetOutVehicle>(this), on);
  Link(Events::GameFinished, Bind<&VehicleDetection::Hide>(this), on);
}

void VehicleDetection::Subscribe() {
  CanvasElement::Subscribe();
  Wire(true);
}

void VehicleDetection::Unsubscribe() {
  CanvasElement::Unsubscribe();
  Wire(false);
}

// Both prompts start hidden, whatever state the scene saved them in; a later event brings up the
// right one.
void VehicleDetection::OnStartShowing() {
  CanvasElement::OnStartShowing();
  SetActive(getInVehichleUI, false);
  SetActive(getOutVehicleUI, false);
}

// The get-in prompt is hidden here as well, so the change does not depend on an undetect event
// arriving when the player gets in.
void VehicleDetection::OnPlayerGetInVehicle() {
  SetActive(getInVehichleUI, false);
  SetActive(getOutVehicleUI, true);
}

// Changes no prompt itself: if the request leads to nothing, the display stays as it was.
void VehicleDetection::OnUseVehicleClick() { Events::UseVehicleRequested.Call(); }

// ---------------------------------------------------------------- the driving pad

void VehicleMobileInput::Wire(bool on) {
  Link(Events::PlayerGetInVehicle, Bind<&VehicleMobileInput::Show>(this), on);
  Link(Events::PlayerGetOutVehicle, Bind<&VehicleMobileInput::Hide>(this), on);
  Link(Events::GamePaused, Bind<&VehicleMobileInput::Hide>(this), on);
  Link(Events::GameResumed, Bind<&VehicleMobileInput::OnGameResumed>(this), on);
  Link(Events::GameFinished, Bind<&VehicleMobileInput::Hide>(this), on);
}

// Pausing hides the pad for everyone, so resuming has to check whether the player is driving; on
// foot, or with no player, it stays hidden.
void VehicleMobileInput::OnGameResumed() {
  PlayerBehaviour* p = PlayerBehaviour::GetInstance();
  if (p && p->IsDrivingVehicle) Show();
}

// Forward and backward share one value, as do right and left, so the latest press or release
// decides it. WheelDrive multiplies it by its tuning: with the defaults, -1 gives -500
// newton-metres of motor torque or -30 degrees of steering.
void VehicleMobileInput::OnVehicleFwdDown() { InputController::VerticalMovement = 1; }
void VehicleMobileInput::OnVehicleFwdUp() { InputController::VerticalMovement = 0; }
void VehicleMobileInput::OnVehicleBwdDown() { InputController::VerticalMovement = -1; }
void VehicleMobileInput::OnVehicleBwdUp() { InputController::VerticalMovement = 0; }
void VehicleMobileInput::OnVehicleRightDown() { InputController::HorizontalMovement = 1; }
void VehicleMobileInput::OnVehicleRightUp() { InputController::HorizontalMovement = 0; }
void VehicleMobileInput::OnVehicleLeftDown() { InputController::HorizontalMovement = -1; }
void VehicleMobileInput::OnVehicleLeftUp() { InputController::HorizontalMovement = 0; }
void VehicleMobileInput::OnBrakeDown() { InputController::IsBrakePressed = true; }
void VehicleMobileInput::OnBrakeUp() { InputController::IsBrakePressed = false; }

void RegisterVehicleTouch() {
  RegisterPanel<VehicleDetection>()
      .Field("getInVehichleUI", &VehicleDetection::getInVehichleUI)
      .Field("getOutVehicleUI", &VehicleDetection::getOutVehicleUI);
  rf::EntryPoints::Register<VehicleDetection>("OnUseVehicleClick", &VehicleDetection::OnUseVehicleClick);
  RegisterPanel<VehicleMobileInput>();
  using V = VehicleMobileInput;
  for (auto [name, fn] : {std::pair{"OnVehicleFwdDown", &V::OnVehicleFwdDown}, {"OnVehicleFwdUp", &V::OnVehicleFwdUp},
                          {"OnVehicleBwdDown", &V::OnVehicleBwdDown}, {"OnVehicleBwdUp", &V::OnVehicleBwdUp},
                          {"OnVehicleRightDown", &V::OnVehicleRightDown}, {"OnVehicleRightUp", &V::OnVehicleRightUp},
                          {"OnVehicleLeftDown", &V::OnVehicleLeftDown}, {"OnVehicleLeftUp", &V::OnVehicleLeftUp},
                          {"OnBrakeDown", &V::OnBrakeDown}, {"OnBrakeUp", &V::OnBrakeUp}})
    rf::EntryPoints::Register<V>(name, fn);
}

}  // namespace rimfire
