#pragma once
// Start-up of the game: registers its components and services with the engine and chooses
// the first scene.
#include "engine/app/app.h"

namespace rimfire {
/// Fills the app's hooks; call before App::Run.
void Boot(rf::App& app);
/// `--check-scenes`: loads and validates every scene and template; returns the exit code.
int CheckScenes(const rf::AppOptions& options);
}  // namespace rimfire
