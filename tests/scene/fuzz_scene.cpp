// libFuzzer target: any bytes as a scene file, read with the game's whole component set (and
// one more type that uses every kind of field). The reader must refuse bad input with errors,
// never crash, hang or leak; what it accepts must bake its navmesh as a level load does, then
// build, run a frame and tear down in a real world with physics, navigation and sound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics.h"
#include "engine/scene/reflect.h"
#include "engine/scene/scene_desc.h"
#include "game/boot.h"

namespace {
enum class Kind { Small, Large };

struct Part {
  float weight = 1;
  std::vector<rf::Handle<rf::GameObject>> links;
  Kind kind = Kind::Small;
};

class Gadget : public rf::Component {
 public:
  static constexpr const char* kTypeName = "Gadget";
  bool on = true;
  int count = 0;
  float speed = 1;
  std::string label;
  Kind kind = Kind::Small;
  rf::Vec3 offset{0};
  rf::Quat turn{1, 0, 0, 0};
  rf::Color tint;
  rf::LayerMask mask = 1;
  int layer = 0;
  Part part;
  std::vector<Part> parts;
  rf::Handle<rf::GameObject> target;
  rf::Handle<Gadget> peer;
  rf::TemplateRef spawn;
};

bool Setup() {
  rf::log::SetPrintLevel(rf::LogLevel::Error);
  rimfire::RegisterTypes();
  rf::RegisterEnum<Kind>("Kind", {{"Small", Kind::Small}, {"Large", Kind::Large}});
  rf::RegisterRecord<Part>("Part").Field("weight", &Part::weight).Field("links", &Part::links).Field("kind", &Part::kind);
  rf::RegisterComponent<Gadget>()
      .Field("on", &Gadget::on)
      .Field("count", &Gadget::count)
      .Field("speed", &Gadget::speed)
      .Field("label", &Gadget::label)
      .Field("kind", &Gadget::kind)
      .Field("offset", &Gadget::offset)
      .Field("turn", &Gadget::turn)
      .Field("tint", &Gadget::tint)
      .Field("mask", &Gadget::mask)
      .LayerField("layer", &Gadget::layer)
      .Field("part", &Gadget::part)
      .Field("parts", &Gadget::parts)
      .Field("target", &Gadget::target)
      .Field("peer", &Gadget::peer)
      .Field("spawn", &Gadget::spawn)
      .Validate([](Gadget& g, rf::Validation& v) {
        if (g.count < 0) v.Error("count", "must not be negative");
      });
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  (void)ready;
  static rf::World& world = [] () -> rf::World& {
    static rf::World w;
    rf::Physics::Install(w);
    rf::NavSystem::Of(w);
    w.AddSystem(std::make_unique<rf::AudioSystem>(w, rf::AudioDevice::Open(rf::AudioDeviceKind::Null)));
    return w;
  }();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  rf::SceneDesc desc = rf::ReadSceneText(text, "fuzz.json");
  if (desc.ok()) {
    // The bake a level load runs, with the file's own settings; coarser cells keep one input
    // quick (the extent check and the tiling are the same).
    rf::NavMeshSettings settings;
    std::shared_ptr<rf::NavMesh> mesh;
    if (rf::SceneBakeSettings(desc, settings)) {
      rf::NavGeometry geometry = rf::CollectNavGeometry(desc, settings.layers);
      settings.cellSize = std::max(settings.cellSize, 1.0f);
      settings.threads = 1;
      std::string error;
      if (!geometry.empty()) mesh = rf::NavMesh::Bake(geometry, settings, &error);
    }
    rf::BuildScene(world, desc);
    rf::NavSystem::Of(world).SetNavMesh(mesh);
    world.Step(1.0f / 60);
    world.Clear();
    rf::NavSystem::Of(world).SetNavMesh(nullptr);
  }
  return 0;
}
