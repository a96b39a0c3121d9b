// Scene loading cost: a generated scene of 5,000 objects and 20,000 components (aim: under
// 100 ms to read and build on one core), and template instancing as the game spawns shots.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "engine/scene/scene_desc.h"

namespace {
using nlohmann::json;

// Registered as a record, not a component, because it only appears nested in Glow. The generated
// scenes give just its end value.
struct Falloff {
  float start = 1, end = 10;
};

class Mover : public rf::Component {
 public:
  float speed = 1;
  rf::Vec3 direction{0, 0, 1};
  bool loop = false;
  std::string path;
};
class Health : public rf::Component {
 public:
  int hitPoints = 100;
  float armour = 0;
  rf::LayerMask hurtBy = 1;
  rf::Handle<rf::GameObject> owner;
};
class Glow : public rf::Component {
 public:
  rf::Color color;
  float intensity = 1;
  Falloff falloff;
};
class Tags : public rf::Component {
 public:
  std::vector<std::string> names;
  std::vector<float> weights;
};

// Must bear being run again: three benchmarks call it, and the library may enter each benchmark
// function several times while it settles on an iteration count.
void Register() {
  rf::RegisterRecord<Falloff>("Falloff").Field("start", &Falloff::start).Field("end", &Falloff::end);
  rf::RegisterComponent<Mover>()
      .Field("speed", &Mover::speed)
      .Field("direction", &Mover::direction)
      .Field("loop", &Mover::loop)
      .Field("path", &Mover::path);
  rf::RegisterComponent<Health>()
      .Field("hitPoints", &Health::hitPoints)
      .Field("armour", &Health::armour)
      .Field("hurtBy", &Health::hurtBy)
      .Field("owner", &Health::owner);
  rf::RegisterComponent<Glow>()
      .Field("color", &Glow::color)
      .Field("intensity", &Glow::intensity)
      .Field("falloff", &Glow::falloff);
  rf::RegisterComponent<Tags>().Field("names", &Tags::names).Field("weights", &Tags::weights);
}

// Varies the values by id while keeping the shape fixed at four components. Id 123 stands at (23,
// 0, 2), is turned 123 about y and has 50 + 23 = 73 hit points. The owner is an object id, written
// as a plain number in the JSON.
json Object(int id, int owner) {
  return {{"id", id},
          {"name", "Object " + std::to_string(id)},
          {"transform", {{"position", {id % 50, 0, id / 50}}, {"rotation", {0, id % 360, 0}}}},
          {"components",
           {{{"type", "Mover"}, {"speed", 2.5}, {"direction", {1, 0, 0}}, {"path", "loop"}},
            {{"type", "Health"}, {"hitPoints", 50 + id % 50}, {"hurtBy", {"Default", "UI"}}, {"owner", owner}},
            {{"type", "Glow"}, {"color", "#ffcc00"}, {"falloff", {{"end", 20}}}},
            {{"type", "Tags"}, {"names", {"a", "b"}}, {"weights", {0.5, 0.25}}}}}};
}

// 1,000 roots with 4 children each: 5,000 objects, 20,000 components.
const std::string& SceneText() {
  // Built on the first call and then shared. The benchmarks call this before their loops, so
  // generating the text is never timed.
  static const std::string text = [] {
    json objects = json::array();
    int id = 1;
    for (int r = 0; r < 1000; ++r) {
      int rootId = id++;
      json root = Object(rootId, rootId);
      // Indexing a missing "children" key makes a null value, which push_back turns into an array.
      // The first root takes id 1 and its children 2 to 5, so the next root is 6; all five name
      // the root as owner.
      for (int c = 0; c < 4; ++c) root["children"].push_back(Object(id++, rootId));
      objects.push_back(std::move(root));
    }
    return json{{"objects", objects}}.dump();
  }();
  return text;
}

void BM_ReadScene(benchmark::State& state) {
  Register();
  const std::string& text = SceneText();
  for (auto _ : state) {
    rf::SceneDesc desc = rf::ReadSceneText(text, "generated.json");
    // 5,000 objects of four components each give 20,000, so a scene read only in part is reported
    // as an error, not as a fast time.
    if (!desc.ok() || desc.componentCount != 20000) state.SkipWithError("the generated scene did not load");
    benchmark::DoNotOptimize(desc.roots.data());
  }
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ReadScene)->Unit(benchmark::kMillisecond);

// The JSON parse alone, the floor under BM_ReadScene.
void BM_ParseJsonOnly(benchmark::State& state) {
  const std::string& text = SceneText();
  for (auto _ : state) {
    // The parsed tree dies at the end of each pass, so the time includes freeing it.
    json j = json::parse(text);
    benchmark::DoNotOptimize(j);
  }
}
BENCHMARK(BM_ParseJsonOnly)->Unit(benchmark::kMillisecond);

void BM_ReadAndBuildScene(benchmark::State& state) {
  Register();
  const std::string& text = SceneText();
  rf::World world;
  for (auto _ : state) {
    rf::SceneDesc desc = rf::ReadSceneText(text, "generated.json");
    auto roots = rf::BuildScene(world, desc);
    // The world is shared by all iterations, so this count holds only because each one ends by
    // clearing it; without that the second would find 10,000.
    if (world.objectCount() != 5000) state.SkipWithError("the generated scene did not build");
    // Clearing the world is kept out of the time, but desc and roots are destroyed after timing
    // resumes and do count.
    state.PauseTiming();
    world.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadAndBuildScene)->Unit(benchmark::kMillisecond);

void BM_InstantiateTemplate(benchmark::State& state) {
  Register();
  json shot = Object(1, 1);
  shot["children"].push_back(Object(2, 1));
  rf::World world;
  // A template read from text the way a file would be.
  rf::SceneDesc desc = rf::ReadSceneText(json{{"objects", {shot}}}.dump(), "shot.json");
  rf::Template t;
  // Only the root is moved out of the description; the template then owns it.
  t.root = std::move(desc.roots.front());
  auto ref = rf::TemplateRef("shot.json", std::make_shared<rf::Template>(std::move(t)));
  for (auto _ : state) {
    rf::GameObject* o = ref.Instantiate(world, rf::Vec3(0), rf::Quat(1, 0, 0, 0));
    benchmark::DoNotOptimize(o);
    // Each shot is two objects, a root and one child, so the world is emptied every 1,000 shots.
    // This bounds its size, and clearing is not timed.
    if (world.objectCount() >= 2000) {
      state.PauseTiming();
      world.Clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMicrosecond);
}  // namespace
