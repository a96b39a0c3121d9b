// Field tables: every field kind reads and writes back, defaults survive, bad values are
// refused with their path, validation runs, and instantiated copies get remapped handles.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"

namespace {
using nlohmann::json;
using rf::Color;
using rf::Vec2;
using rf::Vec3;
using rf::Vec4;

// Sample components and records cover the kinds of field a scene file can hold, and their default
// values are part of what the tests expect. RegisterTypes describes them to the reflection tables,
// and the fixture calls it before each test, so registration has to stand being repeated within
// one process. The tests then push JSON in through EditFields, read it back through WriteFields,
// and check validation, copying and trace output on live objects in a fresh world.
enum class FireMode { Single, Burst, Auto };

// The tests compare these defaults exactly, both when a record is given in part and when it is
// given as an empty object. Changing one means changing the expected values.
struct Recoil {
  float kick = 1.5f;
  Vec2 spread{0.25f, 0.5f};
  std::vector<int> pattern;
};

// Holds nothing but a handle, so an array of these shows whether remapping reaches inside records.
struct Link {
  rf::Handle<rf::GameObject> to;
};

class Turret : public rf::Component {
 public:
  static constexpr const char* kTypeName = "Turret";
  bool armed = true;
  int ammo = 30;
  // Narrower than the JSON integers it is read from, so 300 must be refused with the range
  // -128..127 rather than wrapped.
  int8_t priority = 0;
  float range = 40;
  double heat = 0;
  std::string label = "turret";
  FireMode mode = FireMode::Single;
  Vec3 offset{0, 1, 0};
  Vec4 tint4{0, 0, 0, 0};
  rf::Quat aim{1, 0, 0, 0};
  Color flash{1, 0.5f, 0, 1};
  rf::LayerMask hits = 1;
  int layer = 0;
  Recoil recoil;
  std::vector<Recoil> stages;
  std::vector<std::string> names;
  rf::Handle<rf::GameObject> target;
  rf::Handle<Turret> partner;
  std::vector<rf::Handle<rf::GameObject>> waypoints;
  std::vector<Link> links;

  // A member because the table needs the addresses of _cooldown and OnValidate, which are private.
  // The layer goes in through LayerField since its type is a plain int, which alone would not tell
  // the reader to accept a layer name or to hold it to 0..31.
  static void Register() {
    rf::RegisterComponent<Turret>()
        .Field("armed", &Turret::armed)
        .Field("ammo", &Turret::ammo)
        .Field("priority", &Turret::priority)
        .Field("range", &Turret::range)
        .Field("heat", &Turret::heat)
        .Field("label", &Turret::label)
        .Field("mode", &Turret::mode)
        .Field("offset", &Turret::offset)
        .Field("tint4", &Turret::tint4)
        .Field("aim", &Turret::aim)
        .Field("flash", &Turret::flash)
        .Field("hits", &Turret::hits)
        .LayerField("layer", &Turret::layer)
        .Field("recoil", &Turret::recoil)
        .Field("stages", &Turret::stages)
        .Field("names", &Turret::names)
        .Field("target", &Turret::target)
        .Field("partner", &Turret::partner)
        .Field("waypoints", &Turret::waypoints)
        .Field("links", &Turret::links)
        .Field("_cooldown", &Turret::_cooldown)
        .Validate(&Turret::OnValidate)
        .TraceState();
  }
  float cooldown() const { return _cooldown; }

 private:
  // Shows both outcomes of validation. A negative range is repaired in place with a warning and
  // the edit still succeeds, while ammo above 1000 is an error that makes the edit fail; exactly
  // 1000 passes.
  void OnValidate(rf::Validation& v) {
    if (range < 0) {
      range = 0;
      v.Warning("range", "clamped to 0");
    }
    if (ammo > 1000) v.Error("ammo", "more than a magazine can hold");
  }
  float _cooldown = 0.25f;
};

// Neither this type nor Rifle declares a kTypeName as Turret does, yet the messages for a Rifle
// are still expected to begin "R/Rifle".
class Weapon : public rf::Component {
 public:
  int damage = 10;
  float spread = 1;
};
class Rifle : public Weapon {
 public:
  int magazine = 30;
};

void RegisterTypes() {
  rf::RegisterComponent<Weapon>()
      .Field("damage", &Weapon::damage)
      .Field("spread", &Weapon::spread)
      .Validate([](Weapon& w, rf::Validation& v) {
        if (w.damage < 0) v.Error("damage", "must not be negative");
      });
  // Inherit brings in the base's fields and its validator. The tests expect the damage error ahead
  // of the magazine error, so the base's check has to run first.
  rf::RegisterComponent<Rifle>()
      .Inherit<Weapon>()
      .Field("magazine", &Rifle::magazine)
      .Validate([](Rifle& r, rf::Validation& v) {
        if (r.magazine < 1) v.Error("magazine", "must hold a round");
      });
  // The order of this list shows: the error for an unknown mode names the choices as "Single,
  // Burst, Auto".
  rf::RegisterEnum<FireMode>("FireMode", {{"Single", FireMode::Single}, {"Burst", FireMode::Burst}, {"Auto", FireMode::Auto}});
  rf::RegisterRecord<Recoil>("Recoil")
      .Field("kick", &Recoil::kick)
      .Field("spread", &Recoil::spread)
      .Field("pattern", &Recoil::pattern);
  Turret::Register();
  rf::RegisterRecord<Link>("Link").Field("to", &Link::to);  // after its user: order is free
  // Lets "Enemy" stand for layer 9 in the JSON below; "Default" needs no such call and is layer 0.
  rf::layers::SetName(9, "Enemy");
}

class ReflectTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTypes(); }
  rf::World world;
  rf::LogCapture log;
};

TEST_F(ReflectTest, EveryFieldKindReadsAndWritesBack) {
  auto* t = world.CreateObject("T")->AddComponent<Turret>();
  // The fractions are exact in binary, so they survive the trip through float and can be compared
  // with ==. An ammo of -7 is accepted because OnValidate sets only an upper limit.
  json in = {{"armed", false},
             {"ammo", -7},
             {"priority", 12},
             {"range", 12.5},
             {"heat", 0.125},
             {"label", "north gate"},
             {"mode", "Burst"},
             {"offset", {1, 2, 3}},
             {"tint4", {0.5, 0.25, 1, 0}},
             {"flash", "#ff8000"},
             {"hits", {"Default", "Enemy"}},
             {"layer", "Enemy"},
             {"recoil", {{"kick", 3}, {"pattern", {1, 2, 3}}}},
             {"stages", json::array({json::object(), {{"spread", {1, 1}}}})},
             {"names", {"a", "b"}},
             {"_cooldown", 2}};
  std::vector<std::string> errors;
  ASSERT_TRUE(rf::EditFields(*t, in, &errors)) << (errors.empty() ? "" : errors[0]);

  json out = rf::WriteFields(*t);
  for (auto& [key, value] : in.items()) {
    // These three are written differently from how they were given: the colour came in as hex, and
    // the records come out with their unset fields filled in. They are checked one by one below.
    if (key == "flash" || key == "recoil" || key == "stages") continue;
    EXPECT_EQ(out[key], value) << key;
  }
  // Colours read from hex, records and arrays of records keep unset fields at their defaults.
  EXPECT_EQ(t->flash, (Color{1, 128 / 255.0f, 0, 1}));
  EXPECT_EQ(out["recoil"], (json{{"kick", 3.0}, {"spread", {0.25, 0.5}}, {"pattern", {1, 2, 3}}}));
  ASSERT_EQ(t->stages.size(), 2u);
  // The first stage was an empty object, so it must match a freshly made Recoil.
  EXPECT_EQ(t->stages[0].kick, 1.5f);
  EXPECT_EQ(t->stages[1].spread, Vec2(1, 1));
  EXPECT_EQ(t->cooldown(), 2.0f);
  EXPECT_EQ(t->hits, rf::layers::Bit(0) | rf::layers::Bit(9));
  EXPECT_EQ(t->layer, 9);

  // Untouched fields are still the struct's initial values.
  EXPECT_TRUE(out["target"].is_null());
  EXPECT_EQ(out["waypoints"], json::array());
}

TEST_F(ReflectTest, RotationsAreEulerDegreesInFiles) {
  auto* t = world.CreateObject("T")->AddComponent<Turret>();
  ASSERT_TRUE(rf::EditFields(*t, {{"aim", {10, 200, 30}}}));
  Vec3 e = rf::math::ToEuler(t->aim);
  EXPECT_NEAR(e.x, 10, 1e-3);
  // The angle must come back as 200 and not as -160, which is the same turn. The tolerance covers
  // the conversion to a quaternion and back.
  EXPECT_NEAR(e.y, 200, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
  json out = rf::WriteFields(*t)["aim"];
  EXPECT_NEAR(out[1].get<float>(), 200, 1e-3);
}

TEST_F(ReflectTest, BadValuesAreRefusedWithTheirPathAndChangeNothing) {
  // The error is given without the "T/Turret: " in front, which the loop adds.
  struct Case {
    json fields;
    std::string error;
  };
  // Most cases fail on type or range while being read: 1e39 fits a double but is beyond a float's
  // limit of about 3.4e38. The names array is one element over the limit. The last case, 5000, is
  // a valid integer that OnValidate refuses, so a failed validation must also leave the old value
  // in place.
  const Case cases[] = {
      {{{"ammo", "many"}}, "/ammo: expected an integer"},
      {{{"ammo", 2.5}}, "/ammo: expected an integer"},
      {{{"priority", 300}}, "/priority: 300 is out of range -128..127"},
      {{{"range", "far"}}, "/range: expected a number"},
      {{{"range", 1e39}}, "/range: out of range for a float"},
      {{{"ammo", 1e30}}, "/ammo: expected an integer"},
      {{{"armed", 1}}, "/armed: expected true or false"},
      {{{"label", 3}}, "/label: expected a string"},
      {{{"mode", "Spray"}}, "/mode: unknown FireMode value 'Spray' (one of: Single, Burst, Auto)"},
      {{{"offset", {1, 2}}}, "/offset: expected an array of 3 numbers"},
      {{{"flash", "#12"}}, "/flash: expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]"},
      {{{"hits", {"Default", "Nowhere"}}}, "/hits/1: unknown layer 'Nowhere'"},
      {{{"layer", 40}}, "/layer: 40 is out of range 0..31"},
      {{{"recoil", {{"pattern", {1, "x"}}}}}, "/recoil/pattern/1: expected an integer"},
      {{{"stages", json::array({json::object(), 5})}}, "/stages/1: expected an object of Recoil fields"},
      {{{"names", json::array_t(rf::kMaxArrayLength + 1, "n")}}, "/names: array of 10001 elements is over the limit of 10000"},
      {{{"target", 4}}, "/target: object references can only be set in scene and template files"},
      {{{"ammo", 5000}}, "/ammo: more than a magazine can hold"},
  };
  auto* t = world.CreateObject("T")->AddComponent<Turret>();
  // One turret serves all the cases, so a value that slipped through would show against this
  // snapshot.
  json before = rf::WriteFields(*t);
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(rf::EditFields(*t, c.fields, &errors)) << c.fields.dump();
    ASSERT_EQ(errors.size(), 1u) << c.fields.dump();
    EXPECT_EQ(errors[0], "T/Turret: " + c.error) << c.fields.dump();
    EXPECT_EQ(rf::WriteFields(*t), before) << c.fields.dump();
  }
}

TEST_F(ReflectTest, ValidationClampsAndUnknownFieldsOnlyWarn) {
  auto* t = world.CreateObject("T")->AddComponent<Turret>();
  EXPECT_TRUE(rf::EditFields(*t, {{"range", -5}, {"muzzleFlash", true}}));
  EXPECT_EQ(t->range, 0);
  EXPECT_TRUE(log.Contains("T/Turret: /range: clamped to 0"));
  EXPECT_TRUE(log.Contains("T/Turret: /muzzleFlash: unknown field of Turret (ignored)"));

  t->ammo = 2000;  // an edit in code, checked again by hand
  // Setting the member directly ran no validator, so the check has to be asked for. Its message
  // joins the field to the path as "T/Turret/ammo", unlike the "T/Turret: /range" form that
  // EditFields logs.
  EXPECT_FALSE(rf::ValidateComponent(*t));
  EXPECT_TRUE(log.Contains("T/Turret/ammo: more than a magazine can hold"));
}

TEST_F(ReflectTest, DerivedTypesInheritFieldsAndValidationOfTheirBase) {
  auto* r = world.CreateObject("R")->AddComponent<Rifle>();
  ASSERT_TRUE(rf::EditFields(*r, {{"damage", 40}, {"magazine", 5}}));
  EXPECT_EQ(r->damage, 40);
  EXPECT_EQ(r->magazine, 5);
  // The spread was not in the edit but is still written, with its default, since all the fields of
  // base and derived type are output.
  EXPECT_EQ(rf::WriteFields(*r), (json{{"damage", 40}, {"spread", 1.0}, {"magazine", 5}}));
  std::vector<std::string> errors;
  // Both faults are reported from a single call, so validation doesn't stop at the first error.
  EXPECT_FALSE(rf::EditFields(*r, {{"damage", -1}, {"magazine", 0}}, &errors));
  EXPECT_EQ(errors, (std::vector<std::string>{"R/Rifle: /damage: must not be negative", "R/Rifle: /magazine: must hold a round"}));
}

TEST_F(ReflectTest, InstantiateRemapsRegisteredHandlesIntoTheCopy) {
  rf::GameObject* outside = world.CreateObject("Outside");
  rf::GameObject* root = world.CreateObject("Root");
  rf::GameObject* child = world.CreateObject("Child", root);
  auto* a = root->AddComponent<Turret>();
  auto* b = child->AddComponent<Turret>();
  // The handles cover each place one can sit: a plain object field, a component field, an array,
  // and a record in an array. Only the one to Outside points out of the tree being copied.
  a->target = child;
  a->partner = b;
  a->waypoints = {child, outside};
  a->links = {Link{child}};
  // Recoil has no handles, so the copy also has to cope with a record array that has nothing to
  // remap.
  a->stages.resize(1);

  rf::GameObject* copy = world.Instantiate(*root);
  auto* ca = copy->GetComponent<Turret>();
  rf::GameObject* copyChild = copy->Child(0);
  EXPECT_EQ(ca->target.Get(), copyChild);
  EXPECT_EQ(ca->partner.Get(), copyChild->GetComponent<Turret>());
  ASSERT_EQ(ca->waypoints.size(), 2u);
  EXPECT_EQ(ca->waypoints[0].Get(), copyChild);
  EXPECT_EQ(ca->waypoints[1].Get(), outside) << "references leaving the tree stay as they were";
  ASSERT_EQ(ca->links.size(), 1u);
  EXPECT_EQ(ca->links[0].to.Get(), copyChild) << "handles inside records in arrays too";
  EXPECT_EQ(a->target.Get(), child) << "the original is untouched";
}

TEST_F(ReflectTest, TraceStateComesFromTheFieldTable) {
  auto* t = world.CreateObject("T")->AddComponent<Turret>();
  t->ammo = 3;
  t->target = world.CreateObject("Gate");
  json out;
  // The TraceState call in Turret::Register is what this relies on; it is checked before being
  // called. In the trace an object handle is written as the object's name, hence "Gate".
  ASSERT_TRUE(t->type().writeState);
  ASSERT_TRUE(t->type().writeState(*t, out));
  EXPECT_EQ(out["ammo"], 3);
  EXPECT_EQ(out["target"], "Gate");
  EXPECT_EQ(out["mode"], "Single");
}

}  // namespace
