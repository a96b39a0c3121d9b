// make_soldier_template: writes the soldier template.
//   make_soldier_template [folder]   (default: assets/templates)
// The soldier is the procedural humanoid in its olive uniform and helmet (bones and primitive
// shapes, as the animation layer builds them) with a kinematic ragdoll whose bones are the hit
// zones (the head a head zone), the capsule mover, a navigation agent, the soldier controller,
// an automatic rifle in the right hand that drops on death, an eye point, a blood puff and a
// floating health bar. Running it again gives the same file.
#include <cctype>
#include <filesystem>
#include <string>

#include "engine/anim/humanoid.h"
#include "engine/core/world.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_registry.h"
#include "engine/physics/rigidbody.h"
#include "tools/template_json.h"

namespace {

using namespace rf::template_json;
namespace hum = rf::humanoid;

constexpr float kHeadMultiplier = 4;  // a head shot with the player's rifle (20) takes 80 of 100

std::string BoneId(const std::string& name) {
  std::string id = name;
  id[0] = char(std::tolower(id[0]));
  return id;
}

// Bones with their ragdoll bodies, joints and hit zones; shapes with their mesh renderers.
void BoneJson(const rf::GameObject& o, json& j, json& components) {
  if (auto* rb = o.GetComponent<rf::Rigidbody>()) {
    j["id"] = BoneId(o.name);
    j["layer"] = "EnemyDamagable";
    if (auto* c = o.GetComponent<rf::BoxCollider>()) components.push_back(Fields(*c, "BoxCollider"));
    if (auto* c = o.GetComponent<rf::SphereCollider>()) components.push_back(Fields(*c, "SphereCollider"));
    if (auto* c = o.GetComponent<rf::CapsuleCollider>()) components.push_back(Fields(*c, "CapsuleCollider"));
    components.push_back(Fields(*rb, "Rigidbody"));
    if (auto* joint = o.GetComponent<rf::CharacterJoint>()) {
      json jj = Fields(*joint, "CharacterJoint");
      rf::Rigidbody* other = joint->connectedBody.Get();
      jj["connectedBody"] = other ? json(BoneId(other->gameObject()->name)) : json(nullptr);
      components.push_back(jj);
    }
    const bool head = o.name == hum::kBoneNames[hum::Head];
    json zone = {{"type", head ? "EnemyDamagableHead" : "EnemyDamagable"}};
    if (head) zone["_damageMultiplier"] = kHeadMultiplier;
    components.push_back(zone);
  }
}

json Box(const char* name, rf::Vec3 position, rf::Vec3 size, rf::Color color, const char* mesh = "primitive:Cube",
         rf::Vec3 rotation = rf::Vec3(0)) {
  json t = {{"position", Vec(position)}, {"scale", Vec(size)}};
  if (rotation != rf::Vec3(0)) t["rotation"] = Vec(rotation);
  return {{"name", name},
          {"transform", t},
          {"components", json::array({{{"type", "MeshRenderer"}, {"mesh", mesh}, {"color", Rgb(color)}}})}};
}

// The soldier's rifle: a dark automatic with a muzzle flash and its shot sound. It rides in the
// hand on a kinematic body and falls to the ground when its soldier dies.
json Rifle() {
  const rf::Color body{0.2f, 0.19f, 0.15f, 1}, metal{0.12f, 0.12f, 0.13f, 1};
  const float L = 0.66f;
  json children = json::array();
  children.push_back(Box("Body", {0, 0, L * 0.35f}, {0.05f, 0.09f, L * 0.7f}, body));
  children.push_back(
      Box("Barrel", {0, 0.02f, L * 0.85f}, {0.025f, L * 0.3f, 0.025f}, metal, "primitive:Cylinder", {90, 0, 0}));
  children.push_back(Box("Grip", {0, -0.08f, L * 0.1f}, {0.04f, 0.1f, 0.05f}, metal, "primitive:Cube", {-15, 0, 0}));
  children.push_back(Box("Stock", {0, -0.01f, -0.1f}, {0.045f, 0.08f, 0.2f}, metal));
  children.push_back(
      Box("Magazine", {0, -0.1f, L * 0.4f}, {0.035f, 0.14f, 0.06f}, metal, "primitive:Cube", {10, 0, 0}));
  json flash = {{"type", "ParticleSystem"},
                {"duration", 0.05},
                {"looping", false},
                {"playOnAwake", false},
                {"startLifetime", {0.04, 0.08}},
                {"startSpeed", {0.5, 2.0}},
                {"startSize", {0.12, 0.24}},
                {"startColor", {1.0, 0.8, 0.35, 1.0}},
                {"endColor", {1.0, 0.35, 0.1, 0.0}},
                {"endSize", 0.45},
                {"rateOverTime", 0},
                {"burstCount", 14},
                {"coneAngle", 18},
                {"maxParticles", 40}};
  children.push_back({{"id", "muzzle"},
                      {"name", "Muzzle"},
                      {"transform", {{"position", Vec({0, 0.02f, L + 0.02f})}}},
                      {"components", json::array({flash})}});
  json weapon = {{"type", "EnemyWeapon"},      {"BulletTemplate", "assets/templates/enemy_bullet.json"},
                 {"BulletPosition", "muzzle"}, {"ShootFrequency", 0.8},
                 {"FireSound", "gun"},         {"FireParticleSystem", "muzzle"}};
  // Rays and bullets pass through the rifle (its layer is left out of every cast).
  return {{"id", "gun"},
          {"name", "Rifle"},
          {"layer", "Ignore Raycast"},
          {"transform", {{"rotation", Vec({45.97f, 132.29f, 120.7f})}}},
          {"components",
           json::array(
               {weapon,
                {{"type", "AudioSource"},
                 {"clip", "assets/sounds/rifle_shot.wav"},
                 {"playOnAwake", false},
                 {"volume", 0.7},
                 {"spatialBlend", 1}},
                {{"type", "BoxCollider"}, {"center", Vec({0, 0, L * 0.35f})}, {"size", Vec({0.08f, 0.18f, L + 0.15f})}},
                {{"type", "Rigidbody"}, {"mass", 3.5}, {"isKinematic", true}}})},
          {"children", children}};
}

json HealthBar() {
  json back = Box("Back", {0, 0, 0}, {1.1f, 0.15f, 0.02f}, {0.08f, 0.08f, 0.08f, 1});
  json fill = Box("Fill", {0, 0, 0.012f}, {1.04f, 0.1f, 0.02f}, {0.85f, 0.12f, 0.1f, 1});
  fill["id"] = "healthFill";
  for (json* b : {&back, &fill}) (*b)["components"][0]["castShadows"] = false;
  return {{"id", "healthBar"},
          {"name", "HealthBar"},
          {"transform", {{"position", Vec({0, 2.2f, 0})}}},
          {"children", json::array({back, fill})}};
}

json Blood() {
  json puff = {{"type", "ParticleSystem"},
               {"duration", 0.4},
               {"looping", false},
               {"playOnAwake", false},
               {"startLifetime", {0.2, 0.45}},
               {"startSpeed", {0.8, 2.2}},
               {"startSize", {0.05, 0.12}},
               {"startColor", {0.55, 0.02, 0.02, 1.0}},
               {"endColor", {0.3, 0.0, 0.0, 0.0}},
               {"endSize", 0.16},
               {"rateOverTime", 0},
               {"burstCount", 18},
               {"coneAngle", 45},
               {"gravityModifier", 1},
               {"maxParticles", 60}};
  return {{"id", "blood"},
          {"name", "Blood"},
          {"transform", {{"position", Vec({0, 1.3f, 0})}}},
          {"components", json::array({puff})}};
}

// The ragdoll's hips and torso leave a hand's breadth open at the waist and the neck; as hit
// zones those gaps let shots through a soldier's middle. The hips reach up to the torso and
// the torso up into the head (joined bodies never collide, so the overlap costs nothing).
void CloseHitZoneGaps(const hum::Built& body) {
  rf::GameObject* hips = body.bones[hum::Hips];
  rf::GameObject* spine = body.bones[hum::Spine];
  rf::GameObject* head = body.bones[hum::Head];
  auto* hipBox = hips->GetComponent<rf::BoxCollider>();
  auto* torso = spine->GetComponent<rf::BoxCollider>();
  const float spineY = spine->transform().localPosition().y;  // above the hips
  const float headBase = head->transform().position().y - spine->transform().position().y;
  hipBox->size.y = spineY + hipBox->size.y * 0.5f;
  hipBox->center.y = spineY - hipBox->size.y * 0.5f;
  torso->size.y = headBase + 0.04f;
  torso->center.y = torso->size.y * 0.5f;
}

json Soldier(rf::World& world) {
  rf::GameObject* root = world.CreateObject("Soldier");
  hum::Desc desc = hum::Desc::Soldier();
  hum::Built body = hum::Build(*root, desc, true);
  hum::AddRagdoll(body, desc, 75);
  CloseHitZoneGaps(body);
  json j = ObjectJson(*root, BoneJson);
  j["id"] = "soldier";
  j["tag"] = "Enemy";
  j["layer"] = "Enemy";
  json& head = *FindByName(j, hum::kBoneNames[hum::Head]);
  head["children"].push_back({{"id", "eye"}, {"name", "Eye"}, {"transform", {{"position", Vec({0, 0.12f, 0.1f})}}}});
  FindByName(j, hum::kWeaponSocket)->operator[]("children") = json::array({Rifle()});
  j["children"].push_back(HealthBar());
  j["children"].push_back(Blood());
  j["children"].push_back(Feet(0.6));

  json soldier = {
      {"type", "EnemyBehaviour"},
      {"VisionSettings", {{"fov", 80}, {"VisionPosition", "eye"}, {"VisionLayers", {"Default", "Player", "Vehicle"}}}},
      {"WeaponSettings", {{"Weapon", "gun"}, {"TimeBeforeShot", 0.45}}},
      {"DeathSettings", {{"IsRagdolled", true}, {"EnemyDieTime", 20}, {"Items", {"gun"}}}},
      {"AI_Behaviour", {{"AttackMotion", "None"}, {"SearchSettings", "Search"}}},
      {"SettingsIK", {{"Spine", "spine"}, {"SpineRotation", Vec({0, 0, 0})}}},
      {"InnerAttackRadius", 28},
      {"OuterAttackRadius", 33},
      {"MaxPlayerDetectionRadius", 55},
      {"BloodEffect", "blood"}};
  j["components"] = json::array({
      {{"type", "CharacterController"},
       {"height", 1.8},
       {"radius", 0.35},
       {"center", Vec({0, 0.9f, 0})},
       {"stepOffset", 0.3}},
      {{"type", "NavMeshAgent"},
       {"speed", 5},
       {"acceleration", 20},
       {"angularSpeed", 360},
       {"radius", 0.45},
       {"autoBraking", false},
       {"updateRotation", false}},
      {{"type", "Animator"}, {"controller", "assets/animation/soldier.controller.json"}},
      soldier,
      {{"type", "EnemyHealthBar"}, {"holder", "healthBar"}, {"fillImage", "healthFill"}},
      {{"type", "EnemyRadarableObject"}, {"RadarableImageTemplate", "assets/templates/hud/radar_enemy.json"}},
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
  return WriteText(folder / "soldier.json", Ordered(Soldier(world)).dump(2)) ? 0 : 1;
}
