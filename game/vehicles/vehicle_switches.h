#pragma once
// Small scene scripts that switch between an on-foot set-up and a car set-up by activating and
// deactivating whole objects, cycle cameras and canvases, show enter and exit points and put a
// car or the character back at fixed places. UI buttons call their entry points; the engine
// calls their first frame, every frame and trigger hooks. None of them uses the hub or the
// player component; tagged objects are found among the active ones.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace rimfire {

/// Tags the switches look up.
struct SwitchTags {
  static constexpr const char* Player = "Player";
  static constexpr const char* MainCamera = "MainCamera";
  static constexpr const char* PlayerCanvas = "PlayerCanvas";
  static constexpr const char* CarCamera = "CarCamera";
  static constexpr const char* CarCanvas = "CarCanvas";
};

/// Into the car: the character, its camera and canvas off; the car's camera and canvas on.
class Entercarextcar : public rf::Component {
 public:
  static constexpr const char* kTypeName = "Entercarextcar";
  rf::Handle<rf::GameObject> Player, PlayerCamera, PlayerCanvas, CarCamera, CarCanvas;
  void Start() override;
  void EnterCar();
};

/// Out of the car: the reverse of Entercarextcar.
class exitCar : public rf::Component {
 public:
  static constexpr const char* kTypeName = "exitCar";
  rf::Handle<rf::GameObject> player, playercamera, playercanvas;
  int hi = 0;  // not used
  rf::Handle<rf::GameObject> carcamera, carcanvas;
  void Start() override;
  void Exitcar();
};

/// Cycles cameras and canvases and teleports a character between fixed points.
class EnterExitMG : public rf::Component {
 public:
  static constexpr const char* kTypeName = "EnterExitMG";
  std::vector<rf::Handle<rf::GameObject>> cams;
  rf::Handle<rf::GameObject> carpos;  // not used
  int arraypos = 0;
  rf::Handle<rf::GameObject> Character;  // not used
  int counter = 0;
  rf::Handle<rf::GameObject> character;
  rf::Handle<rf::GameObject> ExitPoint, Teleport, VehicleSwamp;
  std::vector<rf::Handle<rf::GameObject>> canvas;
  int m_CurrentActiveObject = 0;

  void Start() override;
  void ChangeCam();
  void NextCamera();
  void showhidepanel();
  void City1();
  void City2();
  void City3();

 private:
  void PutCharacterAt(const rf::Handle<rf::GameObject>& target);
};

/// A button that toggles an exit point, and an enter point shown while the player is inside
/// this object's trigger volume.
class EnterexitPoint : public rf::Component {
 public:
  static constexpr const char* kTypeName = "EnterexitPoint";
  rf::Handle<rf::GameObject> exitpoint;
  int counter = 0;
  rf::Handle<rf::GameObject> Enterpoint;
  void showhidepanel();
  void OnTriggerEnter(rf::Collider& other) override;
  void OnTriggerExit(rf::Collider& other) override;
};

/// Drops `car` back in from above once this object has fallen to a height of 1 or less.
class carypos : public rf::Component {
 public:
  static constexpr const char* kTypeName = "carypos";
  static constexpr float DropHeight = 1;
  rf::Handle<rf::GameObject> car;
  void Update() override;
};

/// Moves `playercar` to a fixed place when the player walks into this trigger volume.
class setcarpos : public rf::Component {
 public:
  static constexpr const char* kTypeName = "setcarpos";
  rf::Handle<rf::GameObject> playercar;
  void OnTriggerEnter(rf::Collider& other) override;
};

void RegisterVehicleSwitches();

}  // namespace rimfire
