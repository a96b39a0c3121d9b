#pragma once
// Registers the player's components, settings records and animation entry points with the
// scene files; call once at start-up, before any scene loads.
namespace rimfire {
void RegisterPlayerTypes();
}  // namespace rimfire
