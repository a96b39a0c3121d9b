// Scene and template files on tiny real scenes: build order, references, template overrides
// and nesting, the table of bad files, the asset registry, and scene switching (at once, at a
// frame boundary, in the background behind the activation gate).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "engine/scene/scene_desc.h"
#include "engine/scene/scene_manager.h"

namespace {
using nlohmann::json;
using rf::GameObject;
using rf::Vec3;

// Single is Probe's default, so a Burst read back from a template instance can only have come from
// the file.
enum class Mode { Single, Burst };

// Used as an asset: probes hold it through an AssetRef. The default kick of 1 differs from the 4
// expected of recoil.json, so a record left at its defaults fails the test.
struct Recoil {
  float kick = 1;
  std::vector<int> pattern;
};

// Held by value inside Probe. It gives the tests a reference that must be resolved within a nested
// record, and error paths one step deeper, such as mount/height.
struct Mount {
  rf::Handle<GameObject> anchor;
  float height = 0;
};

// Shared by every test in the process, so SetUp empties it. Its order is the order in which the
// Awake calls ran.
std::vector<std::string> g_awakes;  // "object: what Awake saw"

// One component with a field of each kind the tests need: plain values, an enum, references, an
// array, a nested record, an asset and a template.
class Probe : public rf::Component {
 public:
  static constexpr const char* kTypeName = "Probe";
  float speed = 1;
  std::string label;
  Mode mode = Mode::Single;
  bool survive = false;
  rf::Handle<GameObject> aim;
  rf::Handle<Probe> target;
  std::vector<rf::Handle<GameObject>> parts;
  Mount mount;
  rf::AssetRef<Recoil> recoil;
  rf::TemplateRef spawn;

  // Writes down what is set at this very moment. A handle still empty leaves its part out, so a
  // reference filled in after Awake would show up here even though later checks of the field would
  // pass.
  void Awake() override {
    // Lets a scene file keep an object through a scene switch by way of a plain bool field.
    if (survive) gameObject()->dontDestroyOnLoad = true;
    std::string seen = gameObject()->name;
    if (aim) seen += " aim=" + aim->name;
    if (target) seen += " target=" + target->gameObject()->name;
    g_awakes.push_back(seen);
  }
};

class Sealed : public rf::Component {  // cannot be copied, so it cannot be in a template
 public:
  // Declaring the deleted copy constructor removes the implicit default one, so it has to be asked
  // for again or the component could not be created.
  Sealed() = default;
  Sealed(const Sealed&) = delete;
};

// Runs before each test and once more in the middle of one, so registering the same names again
// has to work.
void Register() {
  rf::RegisterEnum<Mode>("Mode", {{"Single", Mode::Single}, {"Burst", Mode::Burst}});
  rf::RegisterRecord<Recoil>("Recoil").Field("kick", &Recoil::kick).Field("pattern", &Recoil::pattern);
  rf::RegisterRecord<Mount>("Mount").Field("anchor", &Mount::anchor).Field("height", &Mount::height);
  rf::RegisterComponent<Probe>()
      .Field("speed", &Probe::speed)
      .Field("label", &Probe::label)
      .Field("mode", &Probe::mode)
      .Field("survive", &Probe::survive)
      .Field("aim", &Probe::aim)
      .Field("target", &Probe::target)
      .Field("parts", &Probe::parts)
      .Field("mount", &Probe::mount)
      .Field("recoil", &Probe::recoil)
      .Field("spawn", &Probe::spawn)
      .Validate([](Probe& p, rf::Validation& v) {
        // Zero passes. The field name given here ends up in the error path: a speed of -1 is
        // reported at /objects/0/components/0/speed.
        if (p.speed < 0) v.Error("speed", "must not be negative");
      });
  rf::RegisterComponent<Sealed>();
  // Scene files give a layer by name; "Enemy" in the JSON must come out as layer 9.
  rf::layers::SetName(9, "Enemy");
}

class SceneTest : public ::testing::Test {
 protected:
  // The awake list and the asset registry outlive the fixture, so both are emptied here; leftovers
  // from an earlier test would upset the counts and the load-once checks.
  void SetUp() override {
    Register();
    g_awakes.clear();
    rf::Assets::Clear();
  }
  // Uses EXPECT because gtest's ASSERT macros work only in functions that return void. A bad text
  // is therefore reported, and the build still runs on whatever description came back.
  std::vector<GameObject*> Build(const std::string& text) {
    rf::SceneDesc desc = rf::ReadSceneText(text, "test.json");
    EXPECT_TRUE(desc.ok()) << (desc.errors.empty() ? "" : desc.errors.front());
    return rf::BuildScene(world, desc);
  }
  rf::World world;
  rf::LogCapture log;
};

TEST_F(SceneTest, ObjectsAreBuiltInFileOrderWithReferencesSetBeforeAwake) {
  // Gate refers to its own child (3) and to Post (2), both further on in the text, so references
  // cannot be settled while the objects are being read one by one. Post refers to itself.
  auto roots = Build(R"({"objects": [
    {"id": 1, "name": "Gate", "tag": "Finish", "layer": "Enemy",
     "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
     "components": [{"type": "Probe", "aim": 3, "target": 2, "parts": [3, 1, null],
                     "mount": {"anchor": 2, "height": 4}}],
     "children": [
       {"id": 3, "name": "Hinge", "components": [{"type": "Probe", "enabled": false}]},
       {"name": "Sleeper", "active": false, "components": [{"type": "Probe"}]}
     ]},
    {"id": 2, "name": "Post", "components": [{"type": "Probe", "target": 2}]}
  ]})");
  // Must be fatal, since both roots are indexed below.
  ASSERT_EQ(roots.size(), 2u);
  // Depth first, in file order; the inactive object is not created; references are already
  // set when the first Awake runs.
  EXPECT_EQ(g_awakes, (std::vector<std::string>{"Gate aim=Hinge target=Post", "Hinge", "Post target=Post"}));

  GameObject* gate = roots[0];
  EXPECT_EQ(gate->tag, "Finish");
  EXPECT_EQ(gate->layer(), 9);
  EXPECT_FLOAT_EQ(gate->transform().position().y, 2);
  // A yaw of 90 degrees turns forward from +Z to +X: (sin 90, 0, cos 90) = (1, 0, 0). The
  // tolerance takes up the rounding of the rotation.
  EXPECT_NEAR(gate->transform().forward().x, 1, 1e-5);
  EXPECT_FLOAT_EQ(gate->transform().localScale().z, 2);
  auto* p = gate->GetComponent<Probe>();
  ASSERT_EQ(p->parts.size(), 3u);
  EXPECT_EQ(p->parts[0].Get(), gate->Child(0));
  EXPECT_EQ(p->parts[1].Get(), gate);
  // A null in the array keeps its place as an empty handle, which is why the size is 3 and not 2.
  EXPECT_FALSE(p->parts[2]);
  EXPECT_EQ(p->mount.anchor.Get(), roots[1]);
  // Disabled is not the same as inactive: this component is off, yet "Hinge" is in the awake list.
  // Sleeper, on an inactive object, is not.
  EXPECT_FALSE(gate->Child(0)->GetComponent<Probe>()->enabled());
  EXPECT_FALSE(gate->Child(1)->activeInHierarchy());
}

TEST_F(SceneTest, TemplateInstancesTakeOverridesAndNestedTemplatesKeepTheirOwnIds) {
  // Ids may be numbers or strings. Spotter points into both instances by id and path, and the
  // tower it names comes after it in the file.
  auto roots = Build(R"({"objects": [
    {"id": 5, "template": "tests/scene/data/templates/turret.json", "name": "Left",
     "transform": {"position": [-4, 0, 0]},
     "overrides": [
       {"type": "Probe", "speed": 7},
       {"object": "Barrel", "type": "Probe", "label": "long barrel"},
       {"object": "Light", "active": false}
     ],
     "components": [{"type": "Probe", "label": "added", "aim": 5}],
     "children": [{"name": "Flag"}]},
    {"name": "Spotter", "components": [{"type": "Probe", "aim": {"id": 5, "path": "Barrel"},
                                        "target": {"id": "tower", "path": "Top/Barrel"}}]},
    {"id": "tower", "template": "tests/scene/data/templates/tower.json"}
  ]})");
  ASSERT_EQ(roots.size(), 3u);
  GameObject* left = roots[0];
  EXPECT_EQ(left->name, "Left");
  EXPECT_EQ(left->tag, "Enemy") << "not overridden: the template's value";
  EXPECT_FLOAT_EQ(left->transform().position().x, -4);
  auto probes = left->GetComponents<Probe>();
  // The template's own component comes first and the one added by the instance second; the checks
  // below rely on that order.
  ASSERT_EQ(probes.size(), 2u);
  // An override without an "object" goes to the root of the instance, so the 7 lands here and not
  // on the Barrel.
  EXPECT_EQ(probes[0]->speed, 7);
  EXPECT_EQ(probes[0]->mode, Mode::Burst) << "fields not overridden keep the template's values";
  EXPECT_EQ(probes[0]->aim.Get(), left->Find("Barrel")) << "the template's own reference";
  EXPECT_EQ(probes[1]->aim.Get(), left) << "the instance's id names the instance root";
  EXPECT_EQ(left->Find("Barrel")->GetComponent<Probe>()->label, "long barrel");
  // Only the label was overridden on the Barrel, so its speed is still the template's.
  EXPECT_EQ(left->Find("Barrel")->GetComponent<Probe>()->speed, 9);
  // An override without a "type" changes the object itself, not one of its components.
  EXPECT_FALSE(left->Find("Light")->activeSelf());
  ASSERT_NE(left->Find("Flag"), nullptr);

  // Objects inside an instance are named by the instance's id and a path of child names.
  auto* spotter = roots[1]->GetComponent<Probe>();
  EXPECT_EQ(spotter->aim.Get(), left->Find("Barrel"));
  // The path leads to an object, but the field is a handle to a Probe, so the reference settles on
  // that object's Probe.
  EXPECT_EQ(spotter->target.Get(), roots[2]->Find("Top/Barrel")->GetComponent<Probe>());

  GameObject* tower = roots[2];
  GameObject* top = tower->Find("Top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(tower->GetComponent<Probe>()->target.Get(), top->GetComponent<Probe>());
  // 20 here against 9 under Left: two instances have a child called Barrel, and each keeps its own
  // value.
  EXPECT_EQ(top->Find("Barrel")->GetComponent<Probe>()->speed, 20);
  // References from inside a template stay within their own instance; this one must not land on
  // Left's Barrel.
  EXPECT_EQ(top->GetComponent<Probe>()->aim.Get(), top->Find("Barrel"));
  EXPECT_FLOAT_EQ(top->transform().position().y, 10);
}

TEST_F(SceneTest, InstantiatedTemplatesAreFreshCopiesWithTheirOwnReferences) {
  std::string error;
  rf::TemplateRef turret = rf::LoadTemplate("tests/scene/data/templates/turret.json", error);
  ASSERT_TRUE(turret) << error;
  // The "./" in the middle is a different spelling of the same path, so the path has to be
  // normalised before the lookup for the two pointers to match.
  EXPECT_EQ(rf::LoadTemplate("tests/scene/data/./templates/turret.json", error).get(), turret.get())
      << "each template is read once";

  GameObject* a = turret.Instantiate(world, Vec3(1, 0, 0), rf::math::FromEuler({0, 180, 0}));
  GameObject* b = turret.Instantiate(world);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_FLOAT_EQ(a->transform().position().x, 1);
  // Half a turn: forward becomes (sin 180, 0, cos 180) = (0, 0, -1).
  EXPECT_NEAR(a->transform().forward().z, -1, 1e-5);
  // A plain copy of the field would leave both instances aiming at one Barrel; each aim has to be
  // turned to the Barrel of its own copy.
  EXPECT_EQ(a->GetComponent<Probe>()->aim.Get(), a->Find("Barrel"));
  EXPECT_EQ(b->GetComponent<Probe>()->aim.Get(), b->Find("Barrel"));
  a->GetComponent<Probe>()->speed = 100;
  EXPECT_EQ(b->GetComponent<Probe>()->speed, 2) << "copies share nothing";
  // Two instances with two probes each, root and Barrel, make 4. No frame has been stepped, so
  // every Awake ran inside Instantiate, and loading the template ran none.
  EXPECT_EQ(g_awakes.size(), 4u) << "each instance is created inside the call";

  // Registering the types again (as every test set-up does) leaves templates already read usable.
  Register();
  GameObject* c = turret.Instantiate(world);
  EXPECT_EQ(c->GetComponent<Probe>()->aim.Get(), c->Find("Barrel"));
}

TEST_F(SceneTest, BadFilesFailAsAWholeNamingTheFileAndPath) {
  struct Case {
    std::string text;
    std::string error;
  };
  // One element over the limit. The numbers name no existing object either, yet the expected error
  // is the length, so that has to be reported first.
  const std::string big = json(json::array_t(rf::kMaxArrayLength + 1, 1)).dump();
  std::string deep = R"({"name": "x"})";
  // Each pass wraps the text in one more parent, so 70 passes nest 71 objects, well past the depth
  // where the reader stops.
  for (int i = 0; i < 70; ++i) deep = R"({"children": [)" + deep + "]}";
  // The first two rows quote the JSON parser's own wording and so depend on that library. The
  // second also has an unknown type, but the syntax error wins, as parsing comes first. For
  // templates and assets, each file on the way puts its own path in front of the inner error.
  const Case cases[] = {
      {R"({"objects": [)", "test.json: invalid JSON: parse error at line 1, column 14: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {R"({"objects": [{"components": [{"type": "Rocket"}]}, {]})", "test.json: invalid JSON: parse error at line 1, column 53: syntax error while parsing object key - unexpected ']'; expected string literal"},
      {R"([1, 2])", R"(test.json: expected an object with an "objects" array)"},
      {R"("objects")", R"(test.json: expected an object with an "objects" array)"},
      {R"({"object": []})", R"(test.json: expected an object with an "objects" array)"},
      {R"({"objects": {"name": "A"}})", "test.json: /objects: expected an array"},
      {R"({"objects": [{"components": [{"type": "Probe", "speed": "fast"}]}]})", "test.json: /objects/0/components/0/speed: expected a number"},
      {R"({"objects": [{}, {"components": [{"type": "Rocket"}]}]})", "test.json: /objects/1/components/0/type: unknown component type 'Rocket'"},
      {R"({"objects": [{"components": [{"type": "Probe", "aim": 12}]}]})", "test.json: /objects/0/components/0/aim: no object with id 12 in this file"},
      {R"({"objects": [{"id": 1}, {"components": [{"type": "Probe", "target": 1}]}]})", "test.json: /objects/1/components/0/target: object 1 has no Probe"},
      {R"({"objects": [{"id": 1}, {"components": [{"type": "Probe", "aim": {"id": 1, "path": "Mast"}}]}]})", "test.json: /objects/1/components/0/aim: object 1 has no descendant 'Mast'"},
      {R"({"objects": [{"id": 1}, {"components": [{"type": "Probe", "aim": {"id": 1, "name": "Mast"}}]}]})", "test.json: /objects/1/components/0/aim: expected {\"id\": ..., \"path\": \"child/names\"}"},
      {R"({"objects": [{"id": 1}, {"id": 1}]})", "test.json: /objects/1/id: duplicate id 1 (first at /objects/0)"},
      {R"({"objects": [{"components": [{"type": "Probe", "speed": -1}]}]})", "test.json: /objects/0/components/0/speed: must not be negative"},
      {R"({"objects": [{"components": [{"type": "Probe", "mount": {"height": true}}]}]})", "test.json: /objects/0/components/0/mount/height: expected a number"},
      {R"({"objects": [{"components": [{"type": "Probe", "parts": )" + big + "}]}]}", "test.json: /objects/0/components/0/parts: array of 10001 elements is over the limit of 10000"},
      {R"({"objects": [)" + deep + "]}", "test.json: /objects/0" + [] { std::string p; for (int i = 0; i < 65; ++i) p += "/children/0"; return p; }() + ": objects nested deeper than 64 levels"},
      {R"({"objects": [{"layer": "Sky"}]})", "test.json: /objects/0/layer: unknown layer 'Sky'"},
      {R"({"objects": [{"transform": {"rotation": [0, 90]}}]})", "test.json: /objects/0/transform/rotation: expected an array of 3 numbers"},
      {R"({"objects": [{"template": "tests/scene/data/templates/none.json"}]})", "test.json: /objects/0/template: cannot load template 'tests/scene/data/templates/none.json': tests/scene/data/templates/none.json: cannot open the file"},
      {R"({"objects": [{"template": "tests/scene/data/templates/broken.json"}]})", "test.json: /objects/0/template: cannot load template 'tests/scene/data/templates/broken.json': tests/scene/data/templates/broken.json: /components/0/speed: expected a number"},
      {R"({"objects": [{"template": "tests/scene/data/templates/cycle_a.json"}]})", "test.json: /objects/0/template: cannot load template 'tests/scene/data/templates/cycle_a.json': tests/scene/data/templates/cycle_a.json: /children/0/template: cannot load template 'tests/scene/data/templates/cycle_b.json': tests/scene/data/templates/cycle_b.json: /children/0/template: cannot load template 'tests/scene/data/templates/cycle_a.json': template cycle: tests/scene/data/templates/cycle_a.json -> tests/scene/data/templates/cycle_b.json -> tests/scene/data/templates/cycle_a.json"},
      {R"({"objects": [{"template": "tests/scene/data/templates/turret.json", "overrides": [{"object": "Mast", "type": "Probe"}]}]})", "test.json: /objects/0/overrides/0/object: no object 'Mast' in template 'tests/scene/data/templates/turret.json'"},
      {R"({"objects": [{"template": "tests/scene/data/templates/turret.json", "overrides": [{"type": "Probe", "index": 1}]}]})", "test.json: /objects/0/overrides/0/type: template object the root has no Probe component number 1"},
      {R"({"objects": [{"components": [{"type": "Probe", "recoil": "tests/scene/data/none.json"}]}]})", "test.json: /objects/0/components/0/recoil: cannot load Recoil 'tests/scene/data/none.json': tests/scene/data/none.json: cannot open the file"},
      {R"({"objects": [{"components": [{"type": "Probe", "recoil": "tests/scene/data/bad_recoil.json"}]}]})", "test.json: /objects/0/components/0/recoil: cannot load Recoil 'tests/scene/data/bad_recoil.json': tests/scene/data/bad_recoil.json: /kick: expected a number"},
  };
  for (const Case& c : cases) {
    rf::SceneDesc desc = rf::ReadSceneText(c.text, "test.json");
    // Fatal because front() on an empty error list is undefined behaviour. The message tells which
    // row failed.
    ASSERT_FALSE(desc.ok()) << c.error;
    EXPECT_EQ(desc.errors.front(), c.error);
    EXPECT_TRUE(desc.roots.empty()) << "nothing of a bad file is kept";
  }
  // Reading only makes a description; objects appear in the world when BuildScene is called.
  EXPECT_EQ(world.objectCount(), 0u);

  rf::SceneDesc missing = rf::ReadSceneFile("tests/scene/data/no_such_scene.json");
  EXPECT_EQ(missing.errors, std::vector<std::string>{"tests/scene/data/no_such_scene.json: cannot open the file"});
}

TEST_F(SceneTest, AScenePathThatIsNoRegularFileIsRefusedAtOnce) {
  // A FIFO given as --scene-file used to hang the start-up waiting for a writer.
  std::string dir = std::filesystem::temp_directory_path().string() + "/rimfire_scene_" + std::to_string(::getpid());
  // The process id in the folder name keeps test runs going on at the same time apart.
  std::filesystem::create_directories(dir);
  // Without the FIFO the next check would meet a missing file and get a different message, so a
  // failure here ends the test.
  ASSERT_EQ(::mkfifo((dir + "/level.json").c_str(), 0600), 0);
  EXPECT_EQ(rf::ReadSceneFile(dir + "/level.json").errors, std::vector<std::string>{dir + "/level.json: is not a regular file"});
  EXPECT_EQ(rf::ReadSceneFile(dir).errors, std::vector<std::string>{dir + ": is a folder, not a file"});
  std::filesystem::remove_all(dir);
}

TEST_F(SceneTest, TemplatesThatExpandPastTheObjectCapFailWithoutBuildingThem) {
  // Ten copies a level: level 5 holds 111111 objects, over the cap, and level 6 would hold a
  // million. The read stops at the cap (it once took 43 s and 5.9 GB, with no error).
  rf::SceneDesc desc = rf::ReadSceneFile("tests/scene/data/template_bomb.json");
  ASSERT_FALSE(desc.ok());
  const std::string level = "tests/scene/data/templates/bomb/level";
  std::string expected = "tests/scene/data/template_bomb.json: /objects/0/template: cannot load template '" + level +
                         "6.json': " + level + "6.json: /children/0/template: cannot load template '" + level +
                         "5.json': " + level + "5.json: /children/9/template: template '" + level +
                         "4.json' (11111 objects) would make 111111 objects, more than the 100000 a file may expand to (and 9 more)";
  // The error falls on child 9 because nine copies still fit: 1 + 9 * 11111 = 100000, exactly the
  // cap. The tenth would make 111111.
  EXPECT_EQ(desc.errors.front(), expected);
  // Within the cap, the count is exact.
  rf::SceneDesc fine = rf::ReadSceneText(R"({"objects": [{"template": ")" + level + R"(4.json"}, {"name": "x"}]})", "ok.json");
  ASSERT_TRUE(fine.ok()) << fine.errors.front();
  std::string error;
  // The root counts too: 1 + 10 + 100 + 1000 + 10000 = 11111.
  EXPECT_EQ(rf::LoadTemplate(level + "4.json", error).get()->objects, 11111u);
}

TEST_F(SceneTest, UnknownFieldsAndKeysAreWarningsOnly) {
  rf::SceneDesc desc = rf::ReadSceneText(
      R"({"objects": [{"name": "A", "colour": "red", "components": [{"type": "Probe", "spin": 3, "speed": 2}]}], "fog": 1})",
      "test.json");
  ASSERT_TRUE(desc.ok());
  // The whole list is compared, so the order counts: the object's keys, then its components'
  // fields, then the keys of the scene.
  EXPECT_EQ(desc.warnings, (std::vector<std::string>{"test.json: /objects/0/colour: unknown key of an object (ignored)",
                                                     "test.json: /objects/0/components/0/spin: unknown field of Probe (ignored)",
                                                     "test.json: /fog: unknown key of a scene (ignored)"}));
  auto roots = rf::BuildScene(world, desc);
  // An unknown field does not spoil its neighbours: speed stands after spin in the text and is
  // still applied.
  EXPECT_EQ(roots[0]->GetComponent<Probe>()->speed, 2);

  // A template's warnings reach the file that uses it (once: the template is read once).
  desc = rf::ReadSceneText(R"({"objects": [{"template": "tests/scene/data/templates/old.json"},
                                            {"template": "tests/scene/data/templates/old.json"}]})",
                           "test.json");
  ASSERT_TRUE(desc.ok());
  EXPECT_EQ(desc.warnings, std::vector<std::string>{
                               "tests/scene/data/templates/old.json: /components/0/spin: unknown field of Probe (ignored)"});
}

TEST_F(SceneTest, AssetsLoadOnceThroughTheirLoaderOrAsRecordFiles) {
  int loads = 0;
  // Not registered as a record, so the loader below is the only way to read it.
  struct Clip {
    std::string path;
  };
  rf::Assets::RegisterLoader<Clip>("sound clip", [&loads](const std::string& path, std::string& error) {
    ++loads;
    // A loader fails by returning an empty pointer and setting the error. Load puts the registered
    // name and the path in front of that text.
    if (path == "bad.wav") {
      error = "not a WAV file";
      return std::shared_ptr<Clip>();
    }
    return std::make_shared<Clip>(Clip{path});
  });
  std::string error;
  auto a = rf::Assets::Load<Clip>("shot.wav", error);
  // The path reduces to shot.wav, so the cached clip is returned. Neither file has to exist, as
  // the loader never opens one.
  auto b = rf::Assets::Load<Clip>("./sounds/../shot.wav", error);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(rf::Assets::Load<Clip>("bad.wav", error));
  EXPECT_EQ(error, "cannot load sound clip 'bad.wav': not a WAV file");

  auto roots = Build(R"({"objects": [{"components": [
      {"type": "Probe", "recoil": "tests/scene/data/recoil.json", "spawn": "tests/scene/data/templates/turret.json"},
      {"type": "Probe", "recoil": "tests/scene/data/recoil.json"}]}]})");
  auto probes = roots[0]->GetComponents<Probe>();
  ASSERT_TRUE(probes[0]->recoil);
  EXPECT_EQ(probes[0]->recoil->kick, 4);
  EXPECT_EQ(probes[0]->recoil->pattern, (std::vector<int>{3, 1}));
  // Compares addresses: both probes hold the same record, not two equal ones.
  EXPECT_EQ(probes[0]->recoil.get(), probes[1]->recoil.get());
  // The scene only names the template in a field; the turret comes into the world with this call.
  GameObject* spawned = probes[0]->spawn.Instantiate(world);
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->name, "Turret");
}

TEST_F(SceneTest, TemplatesOfComponentsThatCannotBeCopiedAreRefused) {
  EXPECT_EQ(rf::CheckTemplateFile("tests/scene/data/templates/sealed.json"),
            std::vector<std::string>{"tests/scene/data/templates/sealed.json: component Sealed of Vault cannot be "
                                     "copied, so it cannot be in a template"});
  rf::SceneDesc desc = rf::ReadSceneText(R"({"objects": [{"components": [{"type": "Sealed"}]}]})", "test.json");
  EXPECT_TRUE(desc.ok()) << "a scene builds its components once: no copy needed";
}

// ---------------------------------------------------------------- switching scenes

class SceneSwitchTest : public SceneTest {
 protected:
  void SetUp() override {
    // The base goes first: the types must be registered before the first scene with components is
    // loaded.
    SceneTest::SetUp();
    ASSERT_TRUE(scenes.LoadSceneList("tests/scene/data/scene_list.json"));
    // Added before the first load, so "lobby" is the first name in the list.
    scenes.sceneLoaded.push_back([this](const rf::SceneEntry& e) { loaded.push_back(e.name); });
    ASSERT_TRUE(scenes.LoadNow(*scenes.sceneList().ByIndex(0)));
  }
  // Declared in the derived class, so it is destroyed before the base's world that it works on.
  rf::SceneManager scenes{world};
  std::vector<std::string> loaded;
};

TEST_F(SceneSwitchTest, BackgroundLoadWaitsAtNinetyPercentUntilActivationIsAllowed) {
  bool bakedOnWorker = false, afterBuildSawArena = false;
  scenes.AddPrepareStep([&](const rf::SceneDesc& desc) -> std::function<void(rf::World&)> {
    // Despite its name, the flag records that the step was given a description with two root
    // objects; it does not look at the thread.
    bakedOnWorker = desc.roots.size() == 2;
    // The step itself gets no world. Work that needs the built objects goes into the returned
    // function, which runs during the switch.
    return [&](rf::World& w) { afterBuildSawArena = w.FindByName("Arena") != nullptr; };
  });
  auto load = scenes.LoadSceneAsync("arena");
  // Early enough even if the worker has already finished, since the switch is made in
  // FrameBoundary, which this thread calls later.
  load->allowActivation = false;
  load->WaitPrepared();
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);

  scenes.FrameBoundary();
  EXPECT_FALSE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_NE(world.FindByName("Lobby"), nullptr) << "the old scene runs until the switch";
  EXPECT_EQ(world.FindByName("Arena"), nullptr);

  load->allowActivation = true;
  scenes.FrameBoundary();
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(world.FindByName("Lobby"), nullptr);
  EXPECT_NE(world.FindByName("Keeper"), nullptr) << "dontDestroyOnLoad survives";
  EXPECT_NE(world.FindByName("Arena"), nullptr);
  EXPECT_NE(world.FindByName("Turret A"), nullptr);
  EXPECT_TRUE(bakedOnWorker);
  EXPECT_TRUE(afterBuildSawArena);
  EXPECT_EQ(scenes.activeScene().buildIndex, 1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"lobby", "arena"}));
  // Objects spawned from now on belong to the new scene and go with it.
  EXPECT_EQ(world.CreateObject("Shell")->sceneId, scenes.activeSceneId());
}

TEST_F(SceneSwitchTest, PrepareStepsReportTheirProgressThroughTheLoad) {
  // The objects are read by 0.4; the steps share 0.4..0.9. The step holds the worker until the
  // test has read the load's progress at its half-way report.
  std::promise<void> halfWay, goOn;
  std::shared_future<void> go = goOn.get_future().share();
  scenes.AddPrepareStep(
      [&](const rf::SceneDesc&, const rf::SceneManager::Progress& progress) -> std::function<void(rf::World&)> {
        progress(0.5f);
        progress(0.25f);  // a late report from another worker does not move it back
        // Signalled after both reports, so the test reads the progress only once the lower one has
        // been made as well.
        halfWay.set_value();
        go.wait();
        return {};
      });
  // A second step halves the share of the first: each gets 0.25 of the 0.5 between 0.4 and 0.9.
  scenes.AddPrepareStep([](const rf::SceneDesc&) -> std::function<void(rf::World&)> { return {}; });
  auto load = scenes.LoadSceneAsync("arena");
  load->allowActivation = false;
  halfWay.get_future().wait();
  // Half of the first step's 0.25 on top of the 0.4 for reading: 0.525.
  EXPECT_FLOAT_EQ(load->progress(), 0.4f + 0.25f * 0.5f);
  // Must come before WaitPrepared, or the step would wait for the test and the test for the step.
  goOn.set_value();
  load->WaitPrepared();
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  load->allowActivation = true;
  scenes.FrameBoundary();
  EXPECT_TRUE(load->isDone());
}

TEST_F(SceneSwitchTest, WithoutThreadsABackgroundLoadGoesAStageAFrameOnTheMainThread) {
  scenes.loadOnThread = false;
  // A default id belongs to no thread, so the comparison below also fails if the step never ran.
  std::thread::id stepThread;
  scenes.AddPrepareStep([&](const rf::SceneDesc&) -> std::function<void(rf::World&)> {
    stepThread = std::this_thread::get_id();
    return {};
  });
  scenes.AddPrepareStep([](const rf::SceneDesc&) -> std::function<void(rf::World&)> { return {}; });
  auto load = scenes.LoadSceneAsync("arena");
  EXPECT_FLOAT_EQ(load->progress(), 0) << "nothing is read before the frame boundary";
  std::vector<float> seen;
  // Six frames are more than the four expected; the limit ends the loop if the load never
  // finishes.
  for (int i = 0; i < 6 && !load->isDone(); ++i) {
    scenes.FrameBoundary();
    seen.push_back(load->progress());
  }
  // Read (up to 0.4), first step, second step (prepared at 0.9), then the switch.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_GT(seen[0], 0.3f);
  EXPECT_LE(seen[0], 0.4f);
  // 0.4 for reading plus the first step's 0.25.
  EXPECT_FLOAT_EQ(seen[1], 0.65f);
  EXPECT_FLOAT_EQ(seen[2], 0.9f);
  EXPECT_FLOAT_EQ(seen[3], 1.0f);
  EXPECT_EQ(stepThread, std::this_thread::get_id());
  EXPECT_NE(world.FindByName("Arena"), nullptr);

  // A loading screen that must wait runs the remaining stages at once.
  auto again = scenes.LoadSceneAsync("lobby");
  again->WaitPrepared();
  EXPECT_FLOAT_EQ(again->progress(), 0.9f);
  // Waiting only prepares the scene; the switch still needs a frame boundary.
  scenes.FrameBoundary();
  EXPECT_TRUE(again->isDone());
}

TEST_F(SceneSwitchTest, AFailedLoadLeavesTheRunningSceneIntact) {
  size_t before = world.objectCount();
  auto bad = scenes.LoadSceneFile("tests/scene/data/templates/broken.json");  // not a scene file
  // A request for an unknown index still returns a load, which carries the failure and its
  // message.
  auto missing = scenes.LoadScene(7);
  scenes.FrameBoundary();
  EXPECT_TRUE(bad->failed());
  EXPECT_TRUE(missing->failed());
  EXPECT_EQ(missing->errors().front(), "no scene number 7 in the scene list tests/scene/data/scene_list.json");
  EXPECT_EQ(world.objectCount(), before);
  EXPECT_NE(world.FindByName("Lobby"), nullptr);
  EXPECT_EQ(scenes.activeScene().name, "lobby");
  // The scene is named after its file, without the folder and the ending.
  EXPECT_TRUE(log.Contains("scene 'broken' was not loaded; the running scene stays"));

  // A load asked for by index during a frame switches at the next boundary.
  auto next = scenes.LoadScene(1);
  // Asking for the scene changes nothing yet: the lobby is still there until the boundary below.
  EXPECT_NE(world.FindByName("Lobby"), nullptr);
  scenes.FrameBoundary();
  EXPECT_TRUE(next->isDone());
  EXPECT_EQ(scenes.activeScene().name, "arena");
}

}  // namespace
