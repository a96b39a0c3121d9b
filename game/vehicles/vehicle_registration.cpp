/*
 * Gathers the registration of the vehicle components, switches and touch controls behind one call;
 * a new vehicle component needs its own Register call added to the list here.
 */
#include "game/vehicles/vehicle_registration.h"

#include "game/vehicles/helicopter.h"
#include "game/vehicles/player_vehicle_ability.h"
#include "game/vehicles/vehicle.h"
#include "game/vehicles/vehicle_hp.h"
#include "game/vehicles/vehicle_switches.h"
#include "game/vehicles/vehicle_touch.h"
#include "game/vehicles/wheel_drive.h"

namespace rimfire {

void RegisterVehicleTypes() {
  Vehicle::Register();
  WheelDrive::Register();
  VehicleHP::Register();
  PlayerVehicleAbility::Register();
  Helicopter::Register();
  RegisterVehicleSwitches();
  RegisterVehicleTouch();
}

}  // namespace rimfire
