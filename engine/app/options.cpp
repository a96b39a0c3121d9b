/*
 * Turns the command line into an AppOptions value and lets the program find its asset folder.
 * ParseArgs walks the arguments once, checking each value as it goes, then checks combinations and
 * fills in the headless defaults when all options are known. It returns either the options or an
 * error text. EnterAssetRoot takes those options along because changing the working directory
 * would otherwise alter what their relative paths mean.
 */
#include "engine/app/options.h"

#include <charconv>
#include <cstdlib>

namespace rf {
namespace {
// The end pointer must reach the end of the text, so "12x" fails; an empty string and a number too
// large for long long fail through ec.
bool ToInt(const std::string& s, long long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
bool ToFloat(const std::string& s, float& out) {
  // With no text, end would equal the start, which is also the end of the string, and the check
  // below would pass it as 0.
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return end == s.c_str() + s.size();
}
}  // namespace

std::string Usage() {
  return R"(usage: rimfire [options]
  --help                 show this text
  --headless             no window, GL or sound device (600 frames unless --frames)
  --offscreen            render without a display (SDL's offscreen driver)
  --touch                the mouse acts as a touch (test touch controls on a desktop)
  --frames N             stop after N frames
  --dt SECONDS           fixed frame time (default: real time; 1/60 headless)
  --scene NAME|INDEX     start in this scene of the scene list (default: build index 0)
  --scene-file PATH      start in this scene file
  --input FILE           replay an input script (JSON)
  --trace FILE           write hub events and state samples as JSON lines
  --state-every K        a state sample every K frames (with --trace)
  --screenshot FILE      save a PNG of the frame given by --at-frame (default: the last)
  --at-frame N           the frame to save with --screenshot
  --prefs DIR            keep settings in DIR instead of the per-user data folder
  --seed N               seed of the game's random generator (default 1)
  --size WxH             window size (default 1280x720)
  --fullscreen           start fullscreen (F11 toggles)
  --offline              act as if no network were up (shows the offline notice)
  --check-scenes         load and validate every scene and template, then exit
  --agents N             agents in a stress scene (1..400)
  --variant NAME         what stress agents do: full, move or soldier
)";
}

ParseResult ParseArgs(const std::vector<std::string>& args) {
  AppOptions o;
  auto fail = [](std::string why) { return ParseResult{std::nullopt, std::move(why)}; };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Stepping i here makes the loop skip the value on its next turn. The next argument is taken
    // whatever it looks like, even if it starts with dashes.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--offscreen") o.offscreen = true;
    else if (a == "--touch") o.touch = true;
    else if (a == "--check-scenes") o.checkScenes = true;
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--offline") o.offline = true;
    else if (a == "--frames") {
      if (!value(v) || !ToInt(v, n) || n < 0 || n > 100000000) return fail("--frames needs a whole number >= 0");
      o.frames = int(n);
    } else if (a == "--dt") {
      // Written as a negated range so that NaN, which strtof accepts, is refused too: comparing
      // with NaN gives false.
      if (!value(v) || !ToFloat(v, o.dt) || !(o.dt > 0 && o.dt <= 1)) return fail("--dt needs seconds in (0, 1]");
    } else if (a == "--scene") {
      // An empty text is refused because it stands for an option that was not given, as in the
      // --screenshot check after the loop.
      if (!value(o.scene) || o.scene.empty()) return fail("--scene needs a name or build index");
    } else if (a == "--scene-file") {
      if (!value(o.sceneFile) || o.sceneFile.empty()) return fail("--scene-file needs a path");
    } else if (a == "--input") {
      if (!value(o.input) || o.input.empty()) return fail("--input needs a file");
    } else if (a == "--trace") {
      if (!value(o.trace) || o.trace.empty()) return fail("--trace needs a file");
    } else if (a == "--state-every") {
      if (!value(v) || !ToInt(v, n) || n < 1 || n > 1000000) return fail("--state-every needs a whole number >= 1");
      o.stateEvery = int(n);
    } else if (a == "--screenshot") {
      if (!value(o.screenshot) || o.screenshot.empty()) return fail("--screenshot needs a file");
    } else if (a == "--at-frame") {
      if (!value(v) || !ToInt(v, n) || n < 1 || n > 100000000) return fail("--at-frame needs a whole number >= 1");
      o.atFrame = int(n);
    } else if (a == "--prefs") {
      if (!value(o.prefs) || o.prefs.empty()) return fail("--prefs needs a folder");
    } else if (a == "--seed") {
      if (!value(v) || !ToInt(v, n) || n < 0) return fail("--seed needs a whole number >= 0");
      o.seed = uint64_t(n);
    } else if (a == "--size") {
      if (!value(v)) return fail("--size needs WxH");
      auto x = v.find('x');
      long long w = 0, h = 0;
      // "1280x720" splits at the first x into 1280 and 720; "x720" and "1x2x3" fail in ToInt, on
      // an empty part and on "2x3".
      if (x == std::string::npos || !ToInt(v.substr(0, x), w) || !ToInt(v.substr(x + 1), h) || w < 64 ||
          h < 64 || w > 8192 || h > 8192)
        return fail("--size needs WxH, each 64..8192");
      o.width = int(w);
      o.height = int(h);
    } else if (a == "--agents") {
      if (!value(v) || !ToInt(v, n) || n < 1 || n > 100000) return fail("--agents needs a whole number >= 1");
      o.agents = int(n);
    } else if (a == "--variant") {
      if (!value(o.variant) || o.variant.empty()) return fail("--variant needs a name");
    } else {
      return fail("unknown option " + a);
    }
  }
  // Tested after the loop so that the order of the options doesn't matter.
  if (o.headless && o.offscreen) return fail("--headless and --offscreen exclude each other");
  if (o.headless && !o.screenshot.empty()) return fail("--screenshot needs rendering: use --offscreen, not --headless");
  // A negative count means --frames was not given; an explicit 0 stays 0. With both defaults a
  // headless run covers 600 / 60 = 10 seconds of frame time.
  if (o.headless && o.frames < 0) o.frames = 600;
  if (o.headless && o.dt == 0) o.dt = 1.0f / 60.0f;
  return {o, ""};
}

bool EnterAssetRoot(AppOptions& options, const std::filesystem::path& executable, const std::filesystem::path& marker) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(marker, ec)) return false;
  fs::path exe = fs::absolute(executable, ec);
  if (ec) return false;
  fs::path root;
  // From /opt/game/bin/rimfire this tries /opt/game/bin, /opt/game, /opt and /, stopping at the
  // first match.
  for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / marker, ec)) {
      root = dir;
      break;
    }
    // The parent of a root folder is that folder itself, so the loop would not end without this.
    if (dir == dir.root_path()) break;
  }
  if (root.empty()) return false;
  // Must run before the working directory changes, because fs::absolute resolves against it.
  // options.scene is left out: it is a name or an index, not a path.
  for (std::string* path : {&options.sceneFile, &options.input, &options.trace, &options.screenshot, &options.prefs})
    if (!path->empty()) *path = fs::absolute(*path, ec).lexically_normal().string();
  fs::current_path(root, ec);
  return !ec;
}

}  // namespace rf
