// make_zombie_template: writes the zombie template.
//   make_zombie_template [folder]   (default: assets/templates)
// The zombie is the procedural humanoid with grey-green skin in torn, stained clothes (bones and
// primitive shapes, as the animation layer builds them). Its bones carry kinematic bodies that
// follow the animation and are its hit zones (the head a head zone); it keeps them to the end,
// falling by its death animation, not as a ragdoll. With the capsule mover, a navigation
// agent, the zombie controller (shamble, run, strike, death), an eye point, a blood puff and a
// floating health bar. Running it again gives the same file.
#include <filesystem>
#include <utility>

#include "engine/anim/humanoid.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_registry.h"
#include "engine/physics/rigidbody.h"
#include "tools/template_json.h"

namespace {

using namespace rf::template_json;
namespace hum = rf::humanoid;

constexpr float kHeadMultiplier = 3;  // two rifle head shots (20 x 3) and a body shot drop one

// Bones with their hit-zone bodies; shapes with their mesh renderers. No joints: the body
// never goes limp.
void BoneJson(const rf::GameObject& o, json& j, json& components) {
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
  json j = ObjectJson(*root, BoneJson);
  j["id"] = "zombie";
  j["tag"] = "Enemy";
  j["layer"] = "Enemy";
  json& head = *FindByName(j, hum::kBoneNames[hum::Head]);
  AddChild(head, {{"id", "eye"}, {"name", "Eye"}, {"transform", {{"position", Vec({0, 0.1f, 0.1f})}}}});
  TearClothes(j);
  j["children"].push_back(HealthBar());
  j["children"].push_back(Blood());
  j["children"].push_back(Feet(0.6));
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

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = argc > 1 ? argv[1] : "assets/templates";
  std::filesystem::create_directories(folder);
  rf::RegisterPhysicsTypes();
  rf::World world;
  return WriteText(folder / "zombie.json", Ordered(Zombie(world)).dump(2)) ? 0 : 1;
}
