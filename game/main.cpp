// Rimfire: the game's entry point.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/log.h"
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
  if (parsed.options->checkScenes) return rimfire::CheckScenes(*parsed.options);
  rf::App app(*parsed.options);
  rimfire::Boot(app);
  return app.Run();
}
