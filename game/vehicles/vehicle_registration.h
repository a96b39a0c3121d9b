#pragma once
namespace rimfire {
/// Registers the cars, the player's vehicle ability, the helicopter and the scene switches.
void RegisterVehicleTypes();
}  // namespace rimfire
