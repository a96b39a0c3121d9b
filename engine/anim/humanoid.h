#pragma once
// The procedural humanoid: a bone hierarchy of scene objects with proportions and colours as
// parameters (player, soldier and zombie share it), the primitive shapes that show it, and its
// procedural poses (registered as the "humanoid" rig's pose functions).
//
// Bones have identity rest rotations: each bone's axes are the character's (X right, Y up,
// Z forward); arms and legs hang straight down at rest. The root object stands at the feet.
#include <array>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rf::humanoid {

enum Bone : int {
  Hips,
  Spine,
  Chest,
  Neck,
  Head,
  LeftUpperArm,
  LeftForearm,
  LeftHand,
  RightUpperArm,
  RightForearm,
  RightHand,
  LeftThigh,
  LeftShin,
  LeftFoot,
  RightThigh,
  RightShin,
  RightFoot,
  kBoneCount
};

/// Bone object names, in Bone order; the right hand's weapon socket is "WeaponSocket".
extern const std::array<const char*, kBoneCount> kBoneNames;
inline constexpr const char* kWeaponSocket = "WeaponSocket";

/// Lengths in metres for a character about 1.8 m tall.
struct Proportions {
  float legLength = 0.9f;       // hip joint to ankle (thigh and shin share it evenly)
  float hipHeightExtra = 0.05f; // ankle to sole
  float hipWidth = 0.2f;        // between the hip joints
  float torsoLength = 0.55f;    // hips to the base of the neck
  float shoulderWidth = 0.4f;   // between the shoulder joints
  float armLength = 0.58f;      // shoulder to wrist (upper arm and forearm share it)
  float headSize = 0.22f;
  float limbThickness = 0.11f;
  float bodyDepth = 0.22f;
};

struct Look {
  Color skin{0.86f, 0.67f, 0.52f, 1};
  Color top{0.2f, 0.35f, 0.6f, 1};      // shirt and upper arms
  Color bottom{0.22f, 0.22f, 0.25f, 1}; // trousers
  Color shoes{0.12f, 0.1f, 0.08f, 1};
  Color hair{0.2f, 0.13f, 0.08f, 1};
};

struct Desc {
  Proportions proportions;
  Look look;

  static Desc Player();
  static Desc Soldier();
  static Desc Zombie();
};

enum class PrimitiveKind { Box, Capsule, Sphere };

/// One shape of the body: a unit primitive scaled to `size`, at `offset` in its bone's space.
struct VisualPart {
  int bone = 0;
  PrimitiveKind kind = PrimitiveKind::Box;
  Vec3 size{0.1f};
  Vec3 offset{0};
  Color color;
};

/// The shapes that show a humanoid of these proportions and colours.
std::vector<VisualPart> VisualParts(const Desc& desc);

struct Built {
  GameObject* root = nullptr;
  std::array<GameObject*, kBoneCount> bones{};
  GameObject* weaponSocket = nullptr;
};

/// Builds the bones (and shapes, when `withShapes`: a child object of each bone with a
/// MeshRenderer of a primitive, placed at the part's offset and scaled to its size) under
/// `root`, at rest.
Built Build(GameObject& root, const Desc& desc, bool withShapes = true);
/// Gives the bones a ragdoll: kinematic rigid bodies with colliders (hips, torso, head, upper
/// and lower arms and legs) joined by character joints. At rest the bodies follow the
/// animation; to let the body fall, disable the Animator and make the rigid bodies dynamic.
/// `mass` is the whole body's in kilograms; `layer` (0..31) moves the bones with colliders to
/// that layer (keep it apart from the layer of a character mover on the root).
void AddRagdoll(const Built& body, const Desc& desc, float mass = 70, int layer = -1);
/// Makes a root object named `name` at the origin and builds a humanoid under it.
Built Create(World& world, const Desc& desc, std::string name, GameObject* parent = nullptr, bool withShapes = true);

/// Registers the humanoid rig and its pose functions (done on first lookup of either).
void RegisterPoses();

}  // namespace rf::humanoid

namespace rf {

enum class HumanoidVariant { Player, Soldier, Zombie };

/// Builds a procedural humanoid under its object when created (unless the object already has
/// its bones, as copies do). Put it before the object's Animator in scene files.
class HumanoidBody : public Component {
 public:
  static constexpr const char* kTypeName = "HumanoidBody";
  HumanoidVariant variant = HumanoidVariant::Player;
  bool shapes = true;
  bool ragdoll = false;  // kinematic ragdoll bodies on the bones (soldiers that die as ragdolls)

  void Awake() override;
  static void Register();
};

}  // namespace rf
