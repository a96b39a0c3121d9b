#pragma once

namespace rimfire {

/// Registers the zombie, its hit zones and its health bar with the scene reflection and its
/// strike with the animation events.
void RegisterZombieTypes();

}  // namespace rimfire
