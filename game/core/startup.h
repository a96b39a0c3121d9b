#pragma once
// The game's start-up step: runs once when the application starts and prepares every
// auto-started service (the application manager and the tween service).
#include "engine/app/app.h"

namespace rimfire {
class ApplicationManager;
/// Creates the persistent ApplicationManager, sets up the tween service and installs physics
/// and animation.
ApplicationManager* StartServices(rf::App& app);
}  // namespace rimfire
