// make_player_templates: writes the player character template and its three weapons.
//   make_player_templates [folder]   (default: assets/templates)
// The character is the procedural humanoid (bones and primitive shapes, as the animation layer
// builds it) with the capsule mover, the animation controller, the player components and a
// weapon socket holding an automatic rifle, a pistol and a marksman rifle. Weapons are built
// from primitives with a muzzle, a grip for the left hand, a magazine, a shot sound and a
// muzzle flash. Running it again gives the same files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/anim/humanoid.h"
#include "engine/core/world.h"
#include "tools/template_json.h"

namespace {

using namespace rf::template_json;
namespace hum = rf::humanoid;

json Box(const char* name, rf::Vec3 position, rf::Vec3 size, rf::Color color, const char* mesh = "primitive:Cube",
         rf::Vec3 rotation = rf::Vec3(0)) {
  json t = {{"position", Vec(position)}, {"scale", Vec(size)}};
  if (rotation != rf::Vec3(0)) t["rotation"] = Vec(rotation);
  return {{"name", name}, {"transform", t}, {"components", json::array({{{"type", "MeshRenderer"}, {"mesh", mesh}, {"color", Rgb(color)}}})}};
}

// The scope pose: where a scoped weapon sits relative to the eye (the camera), metres; it hangs
// below the line of sight so the view stays clear.
constexpr float kScopeDrop = -0.17f, kScopeReach = 0.32f;

struct WeaponDesc {
  std::string file, name, tag, sound, bullet;
  float length;      // body length, metres
  int mag, reserve;
  float shootFrequency;
  float minKickY, maxKickY, kickX, shake;
  bool fps;
  float fieldOfView;
  rf::Vec3 cameraPosition;  // lens offset from the camera pivot while aiming
  rf::Vec3 recoil;          // scope kick per shot
  rf::Color color;
  bool scope;
};

// The scope's picture: everything outside a round aperture is black. Segments of a ring a
// metre ahead of the eye, from the aperture's edge out past the corners of the widest screen.
json ScopeRing(float fieldOfView) {
  const float halfHeight = std::tan(fieldOfView * 0.5f * 3.14159265f / 180);
  const float inner = halfHeight * 0.9f, outer = halfHeight * 3.2f;
  constexpr int kSegments = 48;
  const float width = 2 * outer * std::tan(3.14159265f / kSegments) * 1.05f;
  json ring = json::array();
  for (int i = 0; i < kSegments; ++i) {
    float angle = 360.0f * float(i) / kSegments, rad = angle * 3.14159265f / 180, r = (inner + outer) * 0.5f;
    json b = Box(("Ring" + std::to_string(i)).c_str(), {r * std::sin(rad), r * std::cos(rad), 0.01f},
                 {width, outer - inner, 0.002f}, {0, 0, 0, 1}, "primitive:Cube", {0, 0, -angle});
    b["components"][0].erase("color");
    b["components"][0]["material"] = "assets/materials/scope_ring.json";
    b["components"][0]["castShadows"] = false;
    ring.push_back(b);
  }
  return {{"name", "Ring"}, {"children", ring}};
}

json Weapon(const WeaponDesc& d) {
  const rf::Color metal{0.18f, 0.18f, 0.2f, 1}, dark{0.08f, 0.08f, 0.09f, 1};
  const float L = d.length;
  // The weapon's own shapes, under one object that the scope pose hides.
  json shapes = json::array();
  shapes.push_back(Box("Body", {0, 0, L * 0.35f}, {0.05f, 0.09f, L * 0.7f}, d.color));
  shapes.push_back(
      Box("Barrel", {0, 0.02f, L * 0.85f}, {0.025f, L * 0.3f, 0.025f}, metal, "primitive:Cylinder", {90, 0, 0}));
  shapes.push_back(Box("Grip", {0, -0.08f, L * 0.1f}, {0.04f, 0.1f, 0.05f}, dark, "primitive:Cube", {-15, 0, 0}));
  if (L > 0.4f) shapes.push_back(Box("Stock", {0, -0.01f, -0.1f}, {0.045f, 0.08f, 0.2f}, dark));
  if (d.scope)
    shapes.push_back(
        Box("Scope", {0, 0.075f, L * 0.35f}, {0.035f, L * 0.2f, 0.035f}, dark, "primitive:Cylinder", {90, 0, 0}));
  json magazine = Box("Magazine", {0, -0.09f, L * 0.38f}, {0.035f, 0.12f, 0.06f}, dark);
  magazine["id"] = "magazine";
  shapes.push_back(magazine);
  json children = json::array();
  children.push_back({{"id", "model"}, {"name", "Model"}, {"children", shapes}});
  json flash = {{"type", "ParticleSystem"},
                {"duration", 0.05},
                {"looping", false},
                {"playOnAwake", false},
                {"startLifetime", {0.04, 0.09}},
                {"startSpeed", {0.5, 2.0}},
                {"startSize", {0.14, 0.28}},
                {"startColor", {1.0, 0.85, 0.4, 1.0}},
                {"endColor", {1.0, 0.4, 0.1, 0.0}},
                {"endSize", 0.5},
                {"rateOverTime", 0},
                {"burstCount", 16},
                {"coneAngle", 18},
                {"maxParticles", 40}};
  children.push_back({{"id", "muzzle"}, {"name", "Muzzle"}, {"transform", {{"position", Vec({0, 0.02f, L + 0.02f})}}},
                      {"components", json::array({flash})}});
  // The left hand holds under the barrel within an arm's reach of the bladed stance.
  children.push_back({{"id", "grip"},
                      {"name", "LeftHandIk"},
                      {"transform", {{"position", Vec({0, -0.03f, std::min(L * 0.45f, 0.3f)})}}}});
  children.push_back({{"id", "camera"}, {"name", "CameraPosition"}, {"transform", {{"position", Vec(d.cameraPosition)}}}});
  if (d.fps) {
    // The scope hides the HUD crosshair, so the weapon carries its own: a red cross with an open
    // centre that the scope pose puts a metre ahead of the eye on the line of sight, in the round
    // black ring of the scope. Shown only while looking through the scope, when the weapon's own
    // shapes are hidden: the view is the reticle's alone.
    const rf::Color red{0.95f, 0.12f, 0.08f, 1};
    // Sized in pixels of a 720-pixel-high view at the scope's field of view.
    const float metresPerPixel = std::tan(d.fieldOfView * 0.5f * 3.14159265f / 180) / 360;
    const float arm = 22 * metresPerPixel, gap = 8 * metresPerPixel, thin = 3 * metresPerPixel;
    json bars = json::array();
    bars.push_back(Box("Up", {0, gap + arm * 0.5f, 0}, {thin, arm, thin}, red));
    bars.push_back(Box("Down", {0, -gap - arm * 0.5f, 0}, {thin, arm, thin}, red));
    bars.push_back(Box("Left", {-gap - arm * 0.5f, 0, 0}, {arm, thin, thin}, red));
    bars.push_back(Box("Right", {gap + arm * 0.5f, 0, 0}, {arm, thin, thin}, red));
    for (json& b : bars) {
      b["components"][0].erase("color");
      b["components"][0]["material"] = "assets/materials/scope_reticle.json";
      b["components"][0]["castShadows"] = false;
    }
    bars.push_back(ScopeRing(d.fieldOfView));
    children.push_back({{"id", "reticle"},
                        {"name", "ScopeReticle"},
                        {"active", false},
                        {"transform", {{"position", Vec({0, -kScopeDrop, 1.0f - kScopeReach})}}},
                        {"children", bars}});
  }

  json scope = {{"IsAimingAvailable", true},
                {"FieldOfView", d.fieldOfView},
                {"CameraPosition", "camera"},
                {"IsFPS", d.fps},
                {"WeaponRotationShooting", Vec(d.recoil)}};
  json weapon = {{"type", "PlayerWeapon"},
                 {"models", "magazine"},
                 {"BulletTemplate", "assets/templates/" + d.bullet},
                 {"BulletPosition", "muzzle"},
                 {"MagCapacity", d.mag},
                 {"BulletsInMag", d.mag},
                 {"BulletsAmount", d.reserve},
                 {"ShootFrequency", d.shootFrequency},
                 {"MinDeviationAlongY", d.minKickY},
                 {"MaxDeviationAlongY", d.maxKickY},
                 {"DeviationAlongX", d.kickX},
                 {"CameraShakeForce", d.shake},
                 {"FireSound", "weapon"},
                 {"DryFireSound", "assets/sounds/empty_click.wav"},
                 {"ReloadSound", "assets/sounds/reload.wav"},
                 {"FireParticleSystem", "muzzle"},
                 {"LeftHandIk", "grip"},
                 {"IsHandgun", d.length < 0.4f},
                 {"ScopeSettings", scope}};
  if (d.fps) {
    weapon["ScopeSettings"]["Hands"] = "reticle";
    weapon["ScopeSettings"]["WeaponModel"] = "model";
  }
  // Aim rays and bullets pass through a weapon lying in the world; its trigger still takes it.
  return {{"id", "weapon"},
          {"name", d.name},
          {"tag", d.tag},
          {"layer", "Ignore Raycast"},
          {"components",
           json::array({weapon,
                        {{"type", "AudioSource"}, {"clip", "assets/sounds/" + d.sound + ".wav"}, {"playOnAwake", false}, {"volume", 0.8}},
                        {{"type", "BoxCollider"}, {"isTrigger", true}, {"enabled", false}, {"center", Vec({0, 0, L * 0.4f})},
                         {"size", Vec({0.12f, 0.2f, L + 0.1f})}},
                        {{"type", "WeaponPickUp"}},
                        // Lying in the world the weapon turns and floats; in a hand this stays off.
                        {{"type", "Animator"}, {"controller", "assets/animation/weapon_pickup.controller.json"}},
                        {{"type", "WeaponPickUpAdditional"}}})},
          {"children", children}};
}

const WeaponDesc kWeapons[] = {
    // The automatic rifle: the default magazine and rate, a first-person scope.
    {"weapon_rifle.json", "Rifle", "Rifle", "rifle_shot", "player_bullet.json", 0.62f, 30, 30, 0.14f, 0.1f, 0.3f, 0.1f, 3, true, 50,
     {0, 0.0f, 0}, {-3, 0, 0}, {0.25f, 0.27f, 0.22f, 1}, true},
    // The pistol aims over the shoulder.
    {"weapon_pistol.json", "Pistol", "Pistol", "pistol_shot", "player_bullet.json", 0.2f, 12, 48, 0.3f, 0.3f, 0.6f, 0.2f, 2, false, 45,
     {0.45f, 0.1f, -1.3f}, {-3, 0, 0}, {0.3f, 0.3f, 0.32f, 1}, false},
    // The marksman rifle: slow, hard-hitting, a narrow scope.
    {"weapon_marksman.json", "MarksmanRifle", "MarksmanRifle", "marksman_shot", "player_bullet_heavy.json", 0.95f, 5, 20, 1.1f, 1.0f, 1.6f, 0.3f, 6, true,
     18, {0, 0.0f, 0}, {-8, 0, 0}, {0.32f, 0.26f, 0.18f, 1}, true},
};

json Player(rf::World& world) {
  rf::GameObject* root = world.CreateObject("Player");
  hum::Built body = hum::Build(*root, hum::Desc::Player(), true);
  // Bones by name, shapes with their mesh renderers.
  json j = ObjectJson(*root, [](const rf::GameObject&, json&, json&) {});
  j["id"] = "player";
  j["tag"] = "Player";
  j["layer"] = "Player";
  FindByName(j, "Hips")->operator[]("id") = "hips";
  FindByName(j, "Spine")->operator[]("id") = "spine";
  // The grenade rides in the right palm, a little out from the wrist.
  json& rightHand = *FindByName(j, "RightHand");
  rightHand["id"] = "rightHand";
  rightHand["children"].push_back(
      {{"id", "grenadePoint"}, {"name", "GrenadePoint"}, {"transform", {{"position", Vec({0, -0.08f, 0.03f})}}}});
  json& socket = *FindByName(j, hum::kWeaponSocket);
  socket["children"] = json::array();
  const char* ids[] = {"rifle", "pistol", "marksman"};
  for (int i = 0; i < 3; ++i) {
    // Turned so that the barrel points along the character's facing in the weapon-raised pose
    // of the controller (the socket's own axes point up and back there).
    json instance = {{"id", ids[i]},
                     {"template", "assets/templates/" + kWeapons[i].file},
                     {"transform", {{"rotation", Vec({45.97f, 132.29f, 120.7f})}}}};
    // The body mesh is hidden while looking through a scope; the scope pose hangs on the
    // scope mount until the scene points it at the camera.
    json scope = {{"WeaponParent", "scopeMount"}, {"WeaponLocalPositionRotation", std::string("scopePose")}};
    instance["overrides"] = json::array({{{"type", "PlayerWeapon"}, {"scelmesh", "hips"}, {"ScopeSettings", scope}}});
    socket["children"].push_back(instance);
  }
  (void)body;
  // The throw's predicted path: a thin white line in world space, drawn while a grenade is held.
  j["children"].push_back(
      {{"id", "grenadePath"},
       {"name", "GrenadePath"},
       {"components",
        json::array({{{"type", "LineRenderer"}, {"startWidth", 0.04}, {"endWidth", 0.1}, {"startColor", {1, 1, 1, 0.9}},
                      {"endColor", {1, 0.85, 0.3, 0.9}}, {"material", "assets/materials/grenade_path.json"}},
                     {{"type", "PlayerGrenadeProjectile"}, {"lineRenderer", "grenadePath"}}})}});
  j["children"].push_back({{"id", "lookAt"}, {"name", "LookAt"}, {"transform", {{"position", Vec({0, 1.45f, 30})}}}});
  j["children"].push_back({{"id", "scopeMount"},
                           {"name", "ScopeMount"},
                           {"transform", {{"position", Vec({0, 1.55f, 0})}}},
                           {"children", json::array({{{"id", "scopePose"},
                                                      {"name", "ScopePose"},
                                                      {"transform", {{"position", Vec({0, kScopeDrop, kScopeReach})}}}}})}});

  j["children"].push_back(Feet(0.45));

  json sounds = {{"AudioSource", "player"},
                 {"JumpSound", "assets/sounds/jump.wav"},
                 {"LandSound", "assets/sounds/land.wav"},
                 {"ZoomInSound", "assets/sounds/zoom_in.wav"},
                 {"ZoomOutSound", "assets/sounds/zoom_out.wav"},
                 {"ChangeWeaponSound", "assets/sounds/weapon_change.wav"},
                 {"HitSound", "assets/sounds/player_hurt.wav"}};
  json slots = json::array({"rifle", "pistol", "marksman", nullptr, nullptr, nullptr, nullptr, nullptr});
  json player = {{"type", "PlayerBehaviour"},
                 {"weaponSettings",
                  {{"shootingLayers", {"Default", "EnemyDamagable", "Vehicle"}}, {"CurrentWeapon", "rifle"}, {"AllWeapons", slots}}},
                 {"sounds", sounds},
                 {"grenadeSettings",
                  {{"GrenadeTemplate", "assets/templates/grenade.json"}, {"GrenadePosition", "grenadePoint"},
                   {"GrenadeArmParent", "rightHand"}}},
                 {"IkSettings", {{"LookAt", "lookAt"}, {"Spine", "spine"}, {"SpineRotation", Vec({0, 0, 0})}}}};
  j["components"] = json::array({
      {{"type", "CharacterController"}, {"height", 1.8}, {"radius", 0.3}, {"center", Vec({0, 0.9f, 0})}, {"stepOffset", 0.3}},
      {{"type", "Animator"}, {"controller", "assets/animation/player.controller.json"}},
      {{"type", "AudioSource"}, {"playOnAwake", false}},
      player,
      // After the player, so it reads the aim of the same frame. The cars' glass is dark, so
      // the body is hidden while driving rather than folded into the seat.
      {{"type", "PlayerVehicleAbility"}, {"hideSkinWhileDriving", true}, {"skin", "hips"}},
      {{"type", "PlayerMenuWeapon"}},
      {{"type", "PlayerAutoshoot"}},
      Footsteps(),
  });
  return j;
}

/// Two-space indents, with arrays of plain values on one line (vectors and colours read as such).
void Format(const json& j, std::string& out, int depth) {
  auto pad = [&](int d) { out += '\n' + std::string(size_t(d) * 2, ' '); };
  bool flat = j.is_array() && std::all_of(j.begin(), j.end(), [](const json& e) { return !e.is_structured(); });
  if (j.is_object() && !j.empty()) {
    out += '{';
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!first) out += ',';
      first = false;
      pad(depth + 1);
      out += json(it.key()).dump() + ": ";
      Format(it.value(), out, depth + 1);
    }
    pad(depth);
    out += '}';
  } else if (j.is_array() && !j.empty() && !flat) {
    out += '[';
    for (size_t i = 0; i < j.size(); ++i) {
      if (i) out += ',';
      pad(depth + 1);
      Format(j[i], out, depth + 1);
    }
    pad(depth);
    out += ']';
  } else if (j.is_number_float()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", Round(float(j.get<double>())));
    out += buf;
  } else if (flat && !j.empty()) {
    out += '[';
    for (size_t i = 0; i < j.size(); ++i) {
      if (i) out += ", ";
      Format(j[i], out, depth + 1);
    }
    out += ']';
  } else {
    out += j.dump(-1, ' ', false, json::error_handler_t::strict);
  }
}

bool Write(const std::filesystem::path& path, const json& j) {
  std::string text;
  Format(Ordered(j), text, 0);
  return WriteText(path, text);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = argc > 1 ? argv[1] : "assets/templates";
  std::filesystem::create_directories(folder);
  bool ok = true;
  for (const auto& w : kWeapons) ok = Write(folder / w.file, Weapon(w)) && ok;
  rf::World world;
  ok = Write(folder / "player.json", Player(world)) && ok;
  return ok ? 0 : 1;
}
