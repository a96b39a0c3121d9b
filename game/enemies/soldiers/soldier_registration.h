#pragma once

namespace rimfire {

/// Registers the soldier's components, records and enumerations with the scene files.
void RegisterSoldierTypes();

}  // namespace rimfire
