#pragma once
// The vehicle prompts and the driving pad. `VehicleDetection` shows the get-in prompt while a car
// is within reach and the get-out button while driving; both ask the vehicle ability through the
// hub. `VehicleMobileInput` is the touch driving pad, shown while driving: digital throttle,
// reverse, steering and the hand brake straight into the shared input state.
#include "game/ui/hud/canvas_element.h"

namespace rimfire {

class VehicleDetection : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "VehicleDetection";
  rf::Handle<rf::GameObject> getInVehichleUI;
  rf::Handle<rf::GameObject> getOutVehicleUI;

  void Subscribe() override;
  void Unsubscribe() override;
  void OnStartShowing() override;
  void OnPlayerDetectVehicle() { SetActive(getInVehichleUI, true); }
  void OnPlayerUndetectVehicle() { SetActive(getInVehichleUI, false); }
  void OnPlayerGetInVehicle();
  void OnPlayerGetOutVehicle() { SetActive(getOutVehicleUI, false); }
  void OnUseVehicleClick();

 private:
  void Wire(bool on);
  static void SetActive(rf::Handle<rf::GameObject>& o, bool on);
};

class VehicleMobileInput : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "VehicleMobileInput";
  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  virtual void OnGameResumed();

  void OnVehicleFwdDown();
  void OnVehicleFwdUp();
  void OnVehicleBwdDown();
  void OnVehicleBwdUp();
  void OnVehicleRightDown();
  void OnVehicleRightUp();
  void OnVehicleLeftDown();
  void OnVehicleLeftUp();
  void OnBrakeDown();
  void OnBrakeUp();

 private:
  void Wire(bool on);
};

void RegisterVehicleTouch();

}  // namespace rimfire
