#pragma once
// Scene-file field tables of the physics components and records.

namespace rf {
/// Registers colliders, rigid bodies, the character mover, wheels and joints with the scene
/// reflection (idempotent; call before loading scenes).
void RegisterPhysicsTypes();
}  // namespace rf
