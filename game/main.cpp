// Rimfire: the game's entry point.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/scene/scene_list.h"
#include "game/boot.h"

namespace {
int Main(int argc, char** argv) {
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
  auto app = std::make_unique<rf::App>(*parsed.options);
  rimfire::Boot(*app);
  return rf::App::RunOwned(std::move(app));
}
}  // namespace

int main(int argc, char** argv) {
  // An error that escapes a thread of its own ends the run the same plain way.
  std::set_terminate([] {
    std::string what = "unknown";
    try {
      if (auto e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = ex.what();
    } catch (...) {
    }
    std::fprintf(stderr, "rimfire: unexpected error: %s\n", what.c_str());
    std::_Exit(1);
  });
  // The last safety net: an error nothing else caught is reported plainly, not as an abort.
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rimfire: unexpected error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "rimfire: unexpected error\n");
  }
  return 1;
}
