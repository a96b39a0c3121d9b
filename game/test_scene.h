#pragma once
// The start scene until the level files arrive: a lit, shadowed yard under a sky, with a
// camera to fly around in.
#include "engine/core/world.h"

namespace rimfire {

/// Builds the yard into `world`.
void BuildTestScene(rf::World& world);

}  // namespace rimfire
