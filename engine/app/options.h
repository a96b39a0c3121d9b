#pragma once
// The command line of the `rimfire` executable.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rf {

struct AppOptions {
  bool headless = false;    // no window, GL or sound device
  bool offscreen = false;   // render with SDL's offscreen driver (no display needed)
  bool touch = false;       // the mouse acts as touch 0
  int frames = -1;          // stop after this many frames (-1: until quit; 600 headless)
  float dt = 0;             // fixed frame time in seconds (0: real time; 1/60 headless)
  std::string scene;        // scene name or build index
  std::string sceneFile;    // a scene file to load directly
  std::string input;        // input script
  std::string trace;        // trace file (JSON lines)
  int stateEvery = 0;       // state sample every K frames (0: none)
  std::string screenshot;   // PNG written after frame `atFrame`
  int atFrame = -1;
  std::string prefs;        // settings folder
  uint64_t seed = 1;
  bool checkScenes = false;
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool offline = false;  // the game acts as if no network were up
  bool help = false;
  int agents = 0;           // agents a stress scene spawns (0: the scene's own count)
  std::string variant;      // what a stress scene's agents do (empty: the scene's own choice)
};

struct ParseResult {
  std::optional<AppOptions> options;
  std::string error;  // set when options is empty
};

ParseResult ParseArgs(const std::vector<std::string>& args);
std::string Usage();

/// Lets the game start from any folder: when `marker` (a file path relative to the asset root,
/// such as the scene list) is missing from the working directory, the nearest folder above
/// `executable` that has it becomes the working directory, after the options' file and folder
/// paths are made absolute so they still mean what they meant. False (nothing changed) when
/// the working directory already has the marker or no folder above the executable has it.
bool EnterAssetRoot(AppOptions& options, const std::filesystem::path& executable, const std::filesystem::path& marker);

}  // namespace rf
