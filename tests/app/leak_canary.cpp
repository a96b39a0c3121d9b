// Sanitizer builds: proof that leak checking still catches a leak of our own while the
// system libraries' allocations are suppressed. It opens a GL window the way the game does
// (so SDL and Mesa make their usual never-freed allocations), closes it, then loses one block
// of its own; the LeakCanary test expects exactly that block in the report.
#include <cstdio>
#include <string>

#include "engine/app/window.h"

namespace {
__attribute__((noinline)) void LoseABlockOfOurOwn() {
  static int* volatile block;
  block = new int[64];
  block[0] = 1;
  block = nullptr;
}
}  // namespace

int main() {
  {
    rf::Window window;
    std::string error;
    if (!window.Open("leak canary", 64, 64, true, false, error)) std::fprintf(stderr, "no window: %s\n", error.c_str());
  }
  LoseABlockOfOurOwn();
  return 0;
}
