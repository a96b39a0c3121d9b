/*
 * Switches whole objects on and off for getting in and out of a car, steps through cameras and
 * canvases, and puts a car or character at fixed spots. The scripts reach their objects through
 * two shared helpers: SetActive, which skips a handle that resolves to nothing, and PutAt, which
 * also stops the object's motion. Start has to run before the get-in and get-out buttons are used,
 * because it fills the tagged handles they switch.
 */
#include "game/vehicles/vehicle_switches.h"

#include "engine/core/entry_points.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/reflect.h"

namespace rimfire {
using rf::Vec3;

namespace {
void SetActive(const rf::Handle<rf::GameObject>& h, bool on) {
  if (rf::GameObject* o = h.Get()) o->SetActive(on);
}

// The tag is tested on the object the collider reports; its parents are not searched.
bool IsPlayer(const rf::Collider& other) {
  const rf::GameObject* o = other.gameObject();
  return o && o->CompareTag(SwitchTags::Player);
}

// A moved car keeps no speed from where it was, or it would carry on into the level.
void PutAt(rf::GameObject& o, Vec3 position) {
  o.transform().SetPosition(position);
  if (auto* rb = o.GetComponent<rf::Rigidbody>()) {
    rb->SetVelocity(Vec3(0));
    rb->SetAngularVelocity(Vec3(0));
  }
}
}  // namespace

// These lookups replace whatever the scene stored in the three fields, while CarCamera and
// CarCanvas keep their stored values. The handles are taken before EnterCar switches the objects
// off, since a tag lookup finds active objects only.
void Entercarextcar::Start() {
  Player = world().FindWithTag(SwitchTags::Player);
  PlayerCamera = world().FindWithTag(SwitchTags::MainCamera);
  PlayerCanvas = world().FindWithTag(SwitchTags::PlayerCanvas);
}

void Entercarextcar::EnterCar() {
  SetActive(Player, false);
  SetActive(PlayerCamera, false);
  SetActive(PlayerCanvas, false);
  SetActive(CarCamera, true);
  SetActive(CarCanvas, true);
}

// player is not looked up here, so it has to be set through its registered field.
void exitCar::Start() {
  playercamera = world().FindWithTag(SwitchTags::MainCamera);
  playercanvas = world().FindWithTag(SwitchTags::PlayerCanvas);
  carcamera = world().FindWithTag(SwitchTags::CarCamera);
  carcanvas = world().FindWithTag(SwitchTags::CarCanvas);
}

void exitCar::Exitcar() {
  SetActive(player, true);
  SetActive(playercamera, true);
  SetActive(playercanvas, true);
  SetActive(carcamera, false);
  SetActive(carcanvas, false);
}

// Switches on the starting camera only; the others keep their state until ChangeCam runs. An
// arraypos outside the list changes nothing.
void EnterExitMG::Start() {
  if (arraypos >= 0 && arraypos < int(cams.size())) SetActive(cams[size_t(arraypos)], true);
}

// Wraps at the end of the list: with three cameras, position 2 becomes 3 and then 0. All cameras
// go off before one goes on, so the chosen one ends up active even if the list holds it twice.
void EnterExitMG::ChangeCam() {
  if (cams.empty()) return;
  ++arraypos;
  if (arraypos >= int(cams.size()) || arraypos < 0) arraypos = 0;
  for (auto& c : cams) SetActive(c, false);
  SetActive(cams[size_t(arraypos)], true);
}

// Start does not touch the canvases, so the first call from index 0 shows canvas 1. With a single
// canvas the index wraps back to 0 and that canvas stays on.
void EnterExitMG::NextCamera() {
  if (canvas.empty()) return;
  int next = m_CurrentActiveObject + 1;
  if (next >= int(canvas.size()) || next < 0) next = 0;
  for (size_t i = 0; i < canvas.size(); ++i) SetActive(canvas[i], int(i) == next);
  m_CurrentActiveObject = next;
}

// Odd counts move the character, even ones do nothing more: from 0, calls 1 and 3 move it and call
// 2 does not.
void EnterExitMG::showhidepanel() {
  ++counter;
  if (counter % 2 == 1)
    if (rf::GameObject* c = character.Get()) PutAt(*c, {0, -0.3496323f, 0});
}

// Uses the target's position at the moment of the call and leaves the character's rotation alone.
// Both objects must exist or nothing moves.
void EnterExitMG::PutCharacterAt(const rf::Handle<rf::GameObject>& target) {
  rf::GameObject* c = character.Get();
  const rf::GameObject* t = target.Get();
  if (c && t) PutAt(*c, t->transform().position());
}

void EnterExitMG::City1() { PutCharacterAt(ExitPoint); }
void EnterExitMG::City2() { PutCharacterAt(Teleport); }
void EnterExitMG::City3() { PutCharacterAt(VehicleSwamp); }

void EnterexitPoint::showhidepanel() {
  ++counter;
  SetActive(exitpoint, counter % 2 == 0);
}

void EnterexitPoint::OnTriggerEnter(rf::Collider& other) {
  if (IsPlayer(other)) SetActive(Enterpoint, true);
}

void EnterexitPoint::OnTriggerExit(rf::Collider& other) {
  if (IsPlayer(other)) SetActive(Enterpoint, false);
}

// Repeats on each frame that this object is at or below the limit, so a separate car is held at
// the drop point with no speed until this object rises again.
void carypos::Update() {
  if (transform().position().y > DropHeight) return;
  if (rf::GameObject* c = car.Get()) PutAt(*c, {60, 100, 1});
}

void setcarpos::OnTriggerEnter(rf::Collider& other) {
  if (!IsPlayer(other)) return;
  if (rf::GameObject* c = playercar.Get()) PutAt(*c, {90, 97, 0});
}

void RegisterVehicleSwitches() {
  rf::RegisterComponent<Entercarextcar>()
      .Field("Player", &Entercarextcar::Player)
      .Field("PlayerCamera", &Entercarextcar::PlayerCamera)
      .Field("PlayerCanvas", &Entercarextcar::PlayerCanvas)
      .Field("CarCamera", &Entercarextcar::CarCamera)
      .Field("CarCanvas", &Entercarextcar::CarCanvas);
  rf::EntryPoints::Register<Entercarextcar>("EnterCar", &Entercarextcar::EnterCar);
  rf::RegisterComponent<exitCar>()
      .Field("player", &exitCar::player)
      .Field("playercamera", &exitCar::playercamera)
      .Field("playercanvas", &exitCar::playercanvas)
      .Field("hi", &exitCar::hi)
      .Field("carcamera", &exitCar::carcamera)
      .Field("carcanvas", &exitCar::carcanvas);
  rf::EntryPoints::Register<exitCar>("Exitcar", &exitCar::Exitcar);
  rf::RegisterComponent<EnterExitMG>()
      .Field("cams", &EnterExitMG::cams)
      .Field("carpos", &EnterExitMG::carpos)
      .Field("arraypos", &EnterExitMG::arraypos)
      .Field("Character", &EnterExitMG::Character)
      .Field("counter", &EnterExitMG::counter)
      .Field("character", &EnterExitMG::character)
      .Field("ExitPoint", &EnterExitMG::ExitPoint)
      .Field("Teleport", &EnterExitMG::Teleport)
      .Field("VehicleSwamp", &EnterExitMG::VehicleSwamp)
      .Field("canvas", &EnterExitMG::canvas)
      .Field("m_CurrentActiveObject", &EnterExitMG::m_CurrentActiveObject);
  // The first entry spells out std::pair because it alone fixes the element type; the plain braces
  // after it convert to that type.
  for (auto [name, fn] : {std::pair{"ChangeCam", &EnterExitMG::ChangeCam},
                          {"NextCamera", &EnterExitMG::NextCamera},
                          {"showhidepanel", &EnterExitMG::showhidepanel},
                          {"City1", &EnterExitMG::City1},
                          {"City2", &EnterExitMG::City2},
                          {"City3", &EnterExitMG::City3}})
    rf::EntryPoints::Register<EnterExitMG>(name, fn);
  rf::RegisterComponent<EnterexitPoint>()
      .Field("exitpoint", &EnterexitPoint::exitpoint)
      .Field("counter", &EnterexitPoint::counter)
      .Field("Enterpoint", &EnterexitPoint::Enterpoint);
  rf::EntryPoints::Register<EnterexitPoint>("showhidepanel", &EnterexitPoint::showhidepanel);
  rf::RegisterComponent<carypos>().Field("car", &carypos::car);
  rf::RegisterComponent<setcarpos>().Field("playercar", &setcarpos::playercar);
}

}  // namespace rimfire
