// make_zombie_template: writes the zombie template.
//   make_zombie_template [folder]   (default: assets/templates)
// The zombie is the procedural humanoid with grey-green skin in torn, stained clothes (bones and
// primitive shapes, as the animation layer builds them). Its bones carry kinematic bodies that
// follow the animation and are its hit zones (the head a head zone); it keeps them to the end,
// falling by its death animation, not as a ragdoll. With the capsule mover, a navigation
// agent, the zombie controller (shamble, run, strike, death), an eye point, a blood puff and a
// floating health bar. Running it again gives the same file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/humanoid.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_registry.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/reflect.h"

namespace {

using json = nlohmann::ordered_json;
namespace hum = rf::humanoid;

// Footsteps from the feet: a 3D source of their own, so a step never cuts off another sound.
json Feet() {
  return {{"id", "feet"},
          {"name", "Feet"},
          {"components", json::array({{{"type", "AudioSource"},
                                       {"playOnAwake", false},
                                       {"volume", 0.6},
                                       {"spatialBlend", 1},
                                       {"minDistance", 2},
                                       {"maxDistance", 40}}})}};
}
json Footsteps() {
  return {{"type", "FootstepSounds"},
          {"footstepLayers", {"Default"}},
          {"audioSource", "feet"},
          {"footsetpData", "assets/data/footsteps.json"}};
}

constexpr float kHeadMultiplier = 3;  // two rifle head shots (20 x 3) and a body shot drop one

double Round(float v) { return std::round(double(v) * 10000.0) / 10000.0; }
json Vec(rf::Vec3 v) { return {Round(v.x), Round(v.y), Round(v.z)}; }
json Rgb(rf::Color c) { return {Round(c.r), Round(c.g), Round(c.b)}; }

json Transform(const rf::Transform& t) {
  json out = json::object();
  if (t.localPosition() != rf::Vec3(0)) out["position"] = Vec(t.localPosition());
  rf::Vec3 e = t.localEulerAngles();
  if (e != rf::Vec3(0)) out["rotation"] = Vec(e);
  if (t.localScale() != rf::Vec3(1)) out["scale"] = Vec(t.localScale());
  return out;
}

std::string MeshName(const rf::MeshRenderer& r) {
  const std::pair<rf::PrimitiveType, const char*> kinds[] = {{rf::PrimitiveType::Cube, "primitive:Cube"},
                                                             {rf::PrimitiveType::Sphere, "primitive:Sphere"},
                                                             {rf::PrimitiveType::Capsule, "primitive:Capsule"},
                                                             {rf::PrimitiveType::Cylinder, "primitive:Cylinder"}};
  for (auto [type, name] : kinds)
    if (r.mesh.get() == rf::Primitive(type).get()) return name;
  return "";
}

json Fields(const rf::Component& c, const char* type) {
  json out = {{"type", type}};
  nlohmann::json f = rf::WriteFields(c);
  for (auto it = f.begin(); it != f.end(); ++it) out[it.key()] = json::parse(it.value().dump());
  return out;
}

// Bones with their hit-zone bodies; shapes with their mesh renderers. No joints: the body
// never goes limp.
json ObjectJson(const rf::GameObject& o) {
  json j = {{"name", o.name}};
  json t = Transform(o.transform());
  if (!t.empty()) j["transform"] = t;
  json components = json::array();
  if (auto* r = o.GetComponent<rf::MeshRenderer>())
    components.push_back({{"type", "MeshRenderer"}, {"mesh", MeshName(*r)}, {"color", Rgb(r->color)}});
  if (o.GetComponent<rf::Rigidbody>()) {
    j["layer"] = "EnemyDamagable";
    if (auto* c = o.GetComponent<rf::BoxCollider>()) components.push_back(Fields(*c, "BoxCollider"));
    if (auto* c = o.GetComponent<rf::SphereCollider>()) components.push_back(Fields(*c, "SphereCollider"));
    if (auto* c = o.GetComponent<rf::CapsuleCollider>()) components.push_back(Fields(*c, "CapsuleCollider"));
    components.push_back({{"type", "Rigidbody"}, {"mass", 5}, {"isKinematic", true}});
    const bool head = o.name == hum::kBoneNames[hum::Head];
    json zone = {{"type", head ? "ZombieDamagableHead" : "ZombieDamagable"}};
    if (head) zone["_damageMultiplier"] = kHeadMultiplier;
    components.push_back(zone);
  }
  if (!components.empty()) j["components"] = components;
  if (!o.children().empty()) {
    j["children"] = json::array();
    for (auto* c : o.children()) j["children"].push_back(ObjectJson(*c));
  }
  return j;
}

json* FindByName(json& j, const std::string& name) {
  if (j.value("name", "") == name) return &j;
  if (j.contains("children"))
    for (auto& c : j["children"])
      if (json* f = FindByName(c, name)) return f;
  return nullptr;
}

json Box(const char* name, rf::Vec3 position, rf::Vec3 size, rf::Color color, rf::Vec3 rotation = rf::Vec3(0)) {
  json t = {{"position", Vec(position)}, {"scale", Vec(size)}};
  if (rotation != rf::Vec3(0)) t["rotation"] = Vec(rotation);
  return {
      {"name", name},
      {"transform", t},
      {"components",
       json::array(
           {{{"type", "MeshRenderer"}, {"mesh", "primitive:Cube"}, {"color", Rgb(color)}, {"castShadows", false}}})}};
}

void AddChild(json& bone, json child) {
  if (!bone.contains("children")) bone["children"] = json::array();
  bone["children"].push_back(std::move(child));
}

// Rips and stains over the shirt and trousers: patches of grey-green skin and dried blood
// laid just outside the cloth, and a strip of shirt hanging loose.
void TearClothes(json& j) {
  const rf::Color skin{0.5f, 0.62f, 0.42f, 1}, blood{0.32f, 0.05f, 0.04f, 1}, cloth{0.36f, 0.3f, 0.25f, 1};
  if (json* chest = FindByName(j, hum::kBoneNames[hum::Chest])) {
    AddChild(*chest, Box("Rip Chest", {0.06f, 0.08f, 0.128f}, {0.14f, 0.1f, 0.01f}, skin, {0, 0, 18}));
    AddChild(*chest, Box("Stain Chest", {-0.08f, -0.02f, 0.129f}, {0.1f, 0.14f, 0.01f}, blood, {0, 0, -10}));
    AddChild(*chest, Box("Rip Back", {-0.04f, 0.05f, -0.128f}, {0.16f, 0.08f, 0.01f}, skin, {0, 0, -12}));
  }
  if (json* spine = FindByName(j, hum::kBoneNames[hum::Spine]))
    AddChild(*spine, Box("Loose Strip", {0.1f, -0.12f, 0.13f}, {0.05f, 0.2f, 0.012f}, cloth, {0, 0, 8}));
  if (json* leg = FindByName(j, hum::kBoneNames[hum::LeftThigh]))
    AddChild(*leg, Box("Rip Knee", {0, -0.36f, 0.062f}, {0.09f, 0.08f, 0.01f}, skin));
  if (json* arm = FindByName(j, hum::kBoneNames[hum::RightForearm]))
    AddChild(*arm, Box("Stain Arm", {0, -0.1f, 0.052f}, {0.07f, 0.12f, 0.01f}, blood));
}

json HealthBar() {
  json back = Box("Back", {0, 0, 0}, {0.7f, 0.1f, 0.02f}, {0.08f, 0.08f, 0.08f, 1});
  json fill = Box("Fill", {0, 0, 0.012f}, {0.66f, 0.065f, 0.02f}, {0.55f, 0.75f, 0.2f, 1});
  fill["id"] = "healthFill";
  return {{"id", "healthBar"},
          {"name", "HealthBar"},
          {"transform", {{"position", Vec({0, 2.15f, 0})}}},
          {"children", json::array({back, fill})}};
}

json Blood() {
  json puff = {{"type", "ParticleSystem"},
               {"duration", 0.4},
               {"looping", false},
               {"playOnAwake", false},
               {"startLifetime", {0.2, 0.5}},
               {"startSpeed", {0.8, 2.4}},
               {"startSize", {0.05, 0.13}},
               {"startColor", {0.35, 0.06, 0.03, 1.0}},
               {"endColor", {0.18, 0.05, 0.02, 0.0}},
               {"endSize", 0.18},
               {"rateOverTime", 0},
               {"burstCount", 20},
               {"coneAngle", 50},
               {"gravityModifier", 1},
               {"maxParticles", 60}};
  return {{"id", "blood"},
          {"name", "Blood"},
          {"transform", {{"position", Vec({0, 1.3f, 0})}}},
          {"components", json::array({puff})}};
}

json Zombie(rf::World& world) {
  rf::GameObject* root = world.CreateObject("Zombie");
  hum::Desc desc = hum::Desc::Zombie();
  hum::Built body = hum::Build(*root, desc, true);
  hum::AddRagdoll(body, desc, 70);
  json j = ObjectJson(*root);
  j["id"] = "zombie";
  j["tag"] = "Enemy";
  j["layer"] = "Enemy";
  json& head = *FindByName(j, hum::kBoneNames[hum::Head]);
  AddChild(head, {{"id", "eye"}, {"name", "Eye"}, {"transform", {{"position", Vec({0, 0.1f, 0.1f})}}}});
  TearClothes(j);
  j["children"].push_back(HealthBar());
  j["children"].push_back(Blood());
  j["children"].push_back(Feet());
  json zombie = {{"type", "ZombieBehaviour"},
                 {"fov", 60},
                 {"playerDetectionRadius", 75},
                 {"visionPosition", "eye"},
                 {"visionLayers", {"Default", "Player", "Vehicle"}},
                 {"damage", 8},
                 {"AttackSphereRadius", 0.35},
                 {"AttackSphereOffset", Vec({0, 1, 0.8f})},
                 {"bloodEffect", "blood"},
                 {"dieTime", 20}};
  j["components"] = json::array({
      {{"type", "CharacterController"},
       {"height", 1.8},
       {"radius", 0.33},
       {"center", Vec({0, 0.9f, 0})},
       {"stepOffset", 0.3}},
      {{"type", "NavMeshAgent"},
       {"speed", 2},
       {"acceleration", 10},
       {"angularSpeed", 240},
       {"radius", 0.4},
       {"autoBraking", false},
       {"updateRotation", false}},
      {{"type", "Animator"}, {"controller", "assets/animation/zombie.controller.json"}},
      zombie,
      {{"type", "ZombieHealthBar"}, {"holder", "healthBar"}, {"fillImage", "healthFill"}},
      {{"type", "ZombieRadarableObject"}, {"RadarableImageTemplate", "assets/templates/hud/radar_zombie.json"}},
      Footsteps(),
  });
  return j;
}

/// Scene objects with their keys in the order a designer reads them (type first in components).
json Ordered(const json& j) {
  if (j.is_array()) {
    json out = json::array();
    for (auto& e : j) out.push_back(Ordered(e));
    return out;
  }
  if (!j.is_object()) return j;
  json out = json::object();
  for (const char* key : {"type", "id", "template", "name", "tag", "layer", "active", "transform", "overrides"})
    if (j.contains(key)) out[key] = Ordered(j[key]);
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!out.contains(it.key()) && it.key() != "components" && it.key() != "children")
      out[it.key()] = Ordered(it.value());
  for (const char* key : {"components", "children"})
    if (j.contains(key)) out[key] = Ordered(j[key]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = argc > 1 ? argv[1] : "assets/templates";
  std::filesystem::create_directories(folder);
  rf::RegisterPhysicsTypes();
  rf::World world;
  std::filesystem::path path = folder / "zombie.json";
  std::ofstream out(path);
  out << Ordered(Zombie(world)).dump(2) << '\n';
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return 1;
  }
  std::printf("wrote %s\n", path.string().c_str());
  return 0;
}
