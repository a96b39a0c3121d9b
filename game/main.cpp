// Rimfire: the game's entry point.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/scene/scene_list.h"
#include "game/boot.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  rf::ParseResult parsed = rf::ParseArgs(args);
  if (!parsed.options) {
    std::fprintf(stderr, "rimfire: %s\n\n%s", parsed.error.c_str(), rf::Usage().c_str());
    return 2;
  }
  if (parsed.options->help) {
    std::printf("%s", rf::Usage().c_str());
    return 0;
  }
  // Asset paths are relative to the repository root; a run from elsewhere finds it above
  // the executable.
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  rf::EnterAssetRoot(*parsed.options, ec ? std::filesystem::path(argv[0]) : exe, rf::SceneList::kDefaultPath);
  if (parsed.options->checkScenes) return rimfire::CheckScenes(*parsed.options);
  rf::App app(*parsed.options);
  rimfire::Boot(app);
  return app.Run();
}
