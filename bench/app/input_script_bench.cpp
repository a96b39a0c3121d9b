// Input replay: a second of frames with half a million events still waiting for later. Each
// frame looks only at the events that fall due, so the cost does not grow with the waiting ones
// (scanning them all every frame once turned a one-second run into 31 s).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "engine/app/input_script.h"

namespace {

std::string Script(int waiting) {
  std::string text = R"({"events": [{"frame": 1, "key": "W"}, {"frame": 30, "key": "W", "down": false})";
  for (int i = 0; i < waiting; ++i) text += R"(, {"frame": )" + std::to_string(1000000 + i) + R"(, "key": "Space"})";
  return text + "]}";
}

void BM_ReplayASecondWithEventsWaiting(benchmark::State& state) {
  std::string error;
  const auto parsed = rf::InputScript::Parse(Script(int(state.range(0))), error);
  if (!parsed) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::optional<rf::InputScript> script;
  rf::InputState input;
  for (auto _ : state) {
    state.PauseTiming();  // a fresh copy each time; copying and freeing it are not timed
    script = *parsed;
    input = rf::InputState();
    state.ResumeTiming();
    for (long frame = 1; frame <= 60; ++frame) {
      input.BeginFrame();
      script->Apply(frame, double(frame) / 60, input);
    }
    benchmark::DoNotOptimize(input.GetKey(rf::Key::W));
  }
}
BENCHMARK(BM_ReplayASecondWithEventsWaiting)->Arg(1000)->Arg(500000)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
