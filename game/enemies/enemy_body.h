#pragma once
// What the soldiers and the zombies do alike with their bodies: their movers pass through their
// own parts, sink rather than fall while airborne and keep off the player, and a trace sample
// of where they are and where they head.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace rf {
class CharacterController;
class GameObject;
}  // namespace rf

namespace rimfire {

/// The character's mover never bumps into the colliders on its own parts (bones, held items):
/// the layers of those parts stop colliding with the character's own layer.
void IgnoreOwnColliders(rf::GameObject& character);

/// While the mover is enabled and airborne it sinks slowly rather than falling: its downward
/// speed is taken off the pull.
void SinkWhileAirborne(rf::CharacterController* mover);

/// Moves the character out to `clearance` (horizontally) from `other`; straight back, against
/// `forward`, when it stands right on it.
void KeepClearOf(rf::CharacterController& mover, rf::Vec3 position, rf::Vec3 forward, rf::Vec3 other, float clearance);

/// Trace sample: state, hp, position and the point the character heads for.
void WriteBodyState(nlohmann::json& out, const char* state, float hp, rf::Vec3 position, rf::Vec3 target);

}  // namespace rimfire
