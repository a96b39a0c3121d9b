#pragma once
// Start-up of the game: registers its components and services with the engine and chooses
// the first scene.
#include "engine/app/app.h"

namespace rimfire {
/// Registers the field tables and asset loaders of every component type scenes may use
/// (Boot and CheckScenes both call it).
void RegisterTypes();
/// Fills the app's hooks; call before App::Run.
void Boot(rf::App& app);
/// `--check-scenes`: loads and validates every scene and template; returns the exit code.
int CheckScenes(const rf::AppOptions& options);
}  // namespace rimfire
