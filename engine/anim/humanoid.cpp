/*
 * Builds a blocky humanoid out of GameObjects: a bone hierarchy, optional primitive shapes, and
 * optional ragdoll bodies and joints. RestPositions derives the bone offsets from the proportions,
 * and the shapes and colliders take their lengths from the same offsets, so a changed proportion
 * carries through to all three. AddRagdoll works on the bones that Build returns and should get
 * the same Desc. HumanoidBody does this from a component's Awake and then has the Animator rebind.
 */
#include "engine/anim/humanoid.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/reflect.h"

namespace rf::humanoid {

// Indexed by bone number, so the order has to match the bone constants. The names also matter:
// animations and IK look bones up by them.
const std::array<const char*, kBoneCount> kBoneNames = {
    "Hips",         "Spine",       "Chest",     "Neck",     "Head",     "LeftUpperArm",
    "LeftForearm",  "LeftHand",    "RightUpperArm", "RightForearm", "RightHand", "LeftThigh",
    "LeftShin",     "LeftFoot",    "RightThigh", "RightShin", "RightFoot"};

namespace {
// A parent comes before its children here, which lets Build create the bones in one pass with the
// parent already in place.
constexpr int kParent[kBoneCount] = {-1,    Hips,         Spine,       Chest,     Neck,     Chest,
                                     LeftUpperArm, LeftForearm, Chest, RightUpperArm, RightForearm, Hips,
                                     LeftThigh,    LeftShin,    Hips,  RightThigh,    RightShin};

// Rest positions of each bone in its parent's space.
std::array<Vec3, kBoneCount> RestPositions(const Proportions& p) {
  const float thigh = p.legLength * 0.5f, shin = p.legLength * 0.5f;
  const float upper = p.armLength * 0.52f, fore = p.armLength * 0.48f;
  const float spine = p.torsoLength * 0.22f, chest = p.torsoLength * 0.33f;
  // The neck offset takes what is left, so the three parts add up to torsoLength. For a torso of
  // 0.6 they are 0.132, 0.198 and 0.27.
  const float neck = p.torsoLength - spine - chest;
  std::array<Vec3, kBoneCount> r{};
  // The 0.05 cancels the drop from hips to thighs, so the foot bones end up hipHeightExtra above
  // the root. With legs of 0.8 and an extra of 0.08, the hips are at 0.93, the thighs at 0.88 and
  // the feet at 0.08.
  r[Hips] = {0, p.legLength + p.hipHeightExtra + 0.05f, 0};
  r[Spine] = {0, spine, 0};
  r[Chest] = {0, chest, 0};
  r[Neck] = {0, neck, 0};
  r[Head] = {0, 0.08f, 0};
  // Left is -x and right is +x. Arms and legs hang straight down at rest, so the limb offsets
  // below are negative in y.
  r[LeftUpperArm] = {-p.shoulderWidth * 0.5f, neck - 0.04f, 0};
  r[RightUpperArm] = {p.shoulderWidth * 0.5f, neck - 0.04f, 0};
  r[LeftForearm] = r[RightForearm] = {0, -upper, 0};
  r[LeftHand] = r[RightHand] = {0, -fore, 0};
  r[LeftThigh] = {-p.hipWidth * 0.5f, -0.05f, 0};
  r[RightThigh] = {p.hipWidth * 0.5f, -0.05f, 0};
  r[LeftShin] = r[RightShin] = {0, -thigh, 0};
  r[LeftFoot] = r[RightFoot] = {0, -shin, 0};
  return r;
}
}  // namespace

Desc Desc::Player() { return Desc{}; }

Desc Desc::Soldier() {
  Desc d;
  d.proportions.shoulderWidth = 0.44f;
  d.proportions.bodyDepth = 0.25f;
  d.look.top = {0.33f, 0.4f, 0.24f, 1};
  d.look.bottom = {0.3f, 0.33f, 0.22f, 1};
  d.look.shoes = {0.08f, 0.08f, 0.08f, 1};
  d.look.hair = {0.25f, 0.3f, 0.18f, 1};  // helmet
  return d;
}

Desc Desc::Zombie() {
  Desc d;
  d.proportions.armLength = 0.64f;
  d.proportions.shoulderWidth = 0.38f;
  d.proportions.limbThickness = 0.1f;
  d.look.skin = {0.55f, 0.68f, 0.45f, 1};
  d.look.top = {0.45f, 0.38f, 0.32f, 1};
  d.look.bottom = {0.28f, 0.26f, 0.3f, 1};
  d.look.shoes = {0.2f, 0.17f, 0.15f, 1};
  d.look.hair = {0.18f, 0.2f, 0.15f, 1};
  return d;
}

// Sizes are full extents and offsets are in the space of the bone, so a shape follows its bone
// without further work.
std::vector<VisualPart> VisualParts(const Desc& desc) {
  const Proportions& p = desc.proportions;
  const Look& l = desc.look;
  const auto rest = RestPositions(p);
  const float t = p.limbThickness;
  std::vector<VisualPart> parts;
  auto add = [&](int bone, PrimitiveKind k, Vec3 size, Vec3 offset, Color c) {
    parts.push_back({bone, k, size, offset, c});
  };
  using K = PrimitiveKind;
  // A segment runs from its bone to the next one, so its length is the child's offset. The Spine
  // segment is therefore 0.33 of the torso and the Chest segment 0.45.
  const float spine = rest[Chest].y, chest = rest[Neck].y;
  add(Hips, K::Box, {p.hipWidth + t * 1.3f, 0.2f, p.bodyDepth * 0.9f}, {0, 0, 0}, l.bottom);
  add(Spine, K::Box, {p.shoulderWidth * 0.8f, spine, p.bodyDepth * 0.85f}, {0, spine * 0.5f, 0}, l.top);
  add(Chest, K::Box, {p.shoulderWidth + t * 0.4f, chest, p.bodyDepth}, {0, chest * 0.5f, 0}, l.top);
  add(Neck, K::Capsule, {0.08f, rest[Head].y + 0.04f, 0.08f}, {0, rest[Head].y * 0.5f, 0}, l.skin);
  add(Head, K::Sphere, Vec3(p.headSize), {0, p.headSize * 0.5f, 0.01f}, l.skin);
  add(Head, K::Box, {p.headSize * 1.02f, p.headSize * 0.3f, p.headSize * 1.02f}, {0, p.headSize * 0.9f, -0.01f}, l.hair);
  for (int side = 0; side < 2; ++side) {
    // Adding 1 and 2 relies on the bones of a limb being numbered in a row from the root outwards.
    const int upper = side ? RightUpperArm : LeftUpperArm, fore = upper + 1, hand = upper + 2;
    const float ul = -rest[fore].y, fl = -rest[hand].y;
    // The extra t lets each rounded end reach t/2 past its joint, so neighbouring parts overlap
    // and a bent limb shows no gap.
    add(upper, K::Capsule, {t, ul + t, t}, {0, -ul * 0.5f, 0}, l.top);
    add(fore, K::Capsule, {t * 0.85f, fl + t * 0.8f, t * 0.85f}, {0, -fl * 0.5f, 0}, l.skin);
    add(hand, K::Box, {t * 0.7f, 0.16f, t * 0.9f}, {0, -0.07f, 0}, l.skin);
    const int thigh = side ? RightThigh : LeftThigh, shin = thigh + 1, foot = thigh + 2;
    const float tl = -rest[shin].y, sl = -rest[foot].y;
    add(thigh, K::Capsule, {t * 1.45f, tl + t, t * 1.45f}, {0, -tl * 0.5f, 0}, l.bottom);
    add(shin, K::Capsule, {t * 1.2f, sl + t * 0.6f, t * 1.2f}, {0, -sl * 0.5f, 0}, l.bottom);
    add(foot, K::Box, {t * 1.0f, p.hipHeightExtra + 0.04f, 0.26f}, {0, -p.hipHeightExtra * 0.5f - 0.01f, 0.06f}, l.shoes);
  }
  return parts;
}

// Creates the skeleton under an existing root, with each object on the root's layer. The weapon
// socket is made even without shapes, hangs from the right hand and is returned apart from the
// bones array.
Built Build(GameObject& root, const Desc& desc, bool withShapes) {
  World& w = root.world();
  Built out;
  out.root = &root;
  const auto rest = RestPositions(desc.proportions);
  for (int i = 0; i < kBoneCount; ++i) {
    GameObject* parent = kParent[i] < 0 ? &root : out.bones[size_t(kParent[i])];
    GameObject* b = w.CreateObject(kBoneNames[size_t(i)], parent);
    b->SetLayer(root.layer());
    b->transform().SetLocalPosition(rest[size_t(i)]);
    out.bones[size_t(i)] = b;
  }
  out.weaponSocket = w.CreateObject(kWeaponSocket, out.bones[RightHand]);
  out.weaponSocket->SetLayer(root.layer());
  out.weaponSocket->transform().SetLocalPosition({0, -0.09f, 0.02f});
  if (!withShapes) return out;
  int n = 0;
  for (const VisualPart& part : VisualParts(desc)) {
    GameObject* shape = w.CreateObject("Shape" + std::to_string(n++), out.bones[size_t(part.bone)]);
    shape->SetLayer(root.layer());
    shape->transform().SetLocalPosition(part.offset);
    auto* r = shape->AddComponent<MeshRenderer>();
    r->color = part.color;
    switch (part.kind) {
      case PrimitiveKind::Box: r->SetMesh(Primitive(PrimitiveType::Cube)); break;
      case PrimitiveKind::Sphere: r->SetMesh(Primitive(PrimitiveType::Sphere)); break;
      case PrimitiveKind::Capsule: r->SetMesh(Primitive(PrimitiveType::Capsule)); break;
    }
    // The capsule primitive is two units tall; the others are one unit across.
    Vec3 scale = part.size;
    // A capsule meant to be 0.5 tall gets a y scale of 0.25, since 2 × 0.25 = 0.5.
    if (part.kind == PrimitiveKind::Capsule) scale.y *= 0.5f;
    shape->transform().SetLocalScale(scale);
  }
  return out;
}

// Works in two passes: colliders and bodies first, then joints, because a joint needs the
// Rigidbody of the bone it connects to. Neck, hands and feet get no body of their own. The shares
// in the table add up to 1, so `mass` is the weight of the whole figure; at 70, the spine gets
// 20.3.
void AddRagdoll(const Built& body, const Desc& desc, float mass, int layer) {
  const Proportions& p = desc.proportions;
  const auto rest = RestPositions(p);
  const float t = p.limbThickness;
  struct Part {
    int bone;
    int joinedTo;  // bone of the body it hangs from, -1 for none
    float share;   // of the mass
    Vec3 axis;     // twist axis of the joint
    float twist, swing1, swing2;
  };
  // The torso body sits on the spine bone and carries the chest; the head hangs from it.
  const Part parts[] = {
      {Hips, -1, 0.17f, {1, 0, 0}, 0, 0, 0},
      {Spine, Hips, 0.29f, {1, 0, 0}, 25, 15, 15},
      {Head, Spine, 0.07f, {1, 0, 0}, 35, 30, 30},
      {LeftUpperArm, Spine, 0.035f, {0, 1, 0}, 40, 70, 70},
      {RightUpperArm, Spine, 0.035f, {0, 1, 0}, 40, 70, 70},
      {LeftForearm, LeftUpperArm, 0.03f, {1, 0, 0}, 70, 5, 5},
      {RightForearm, RightUpperArm, 0.03f, {1, 0, 0}, 70, 5, 5},
      {LeftThigh, Hips, 0.115f, {1, 0, 0}, 60, 30, 30},
      {RightThigh, Hips, 0.115f, {1, 0, 0}, 60, 30, 30},
      {LeftShin, LeftThigh, 0.055f, {1, 0, 0}, 70, 5, 5},
      {RightShin, RightThigh, 0.055f, {1, 0, 0}, 70, 5, 5},
  };
  auto capsule = [](GameObject* o, float radius, float length) {
    auto* c = o->AddComponent<CapsuleCollider>();
    c->radius = radius;
    // A capsule cannot be shorter than its two round ends, so a radius of 0.06 with a length of
    // 0.05 gives a height of 0.12.
    c->height = std::max(length, 2 * radius);
    c->center = {0, -length * 0.5f, 0};
  };
  for (const Part& part : parts) {
    GameObject* o = body.bones[size_t(part.bone)];
    switch (part.bone) {
      case Hips: {
        auto* c = o->AddComponent<BoxCollider>();
        c->size = {p.hipWidth + t * 1.3f, 0.2f, p.bodyDepth * 0.9f};
        break;
      }
      case Spine: {
        // Spans the Spine and Chest segments, up to the neck bone.
        const float len = rest[Chest].y + rest[Neck].y;
        auto* c = o->AddComponent<BoxCollider>();
        c->size = {p.shoulderWidth + t * 0.4f, len, p.bodyDepth};
        c->center = {0, len * 0.5f, 0};
        break;
      }
      case Head: {
        auto* c = o->AddComponent<SphereCollider>();
        c->radius = p.headSize * 0.55f;
        c->center = {0, p.headSize * 0.5f, 0};
        break;
      }
      case LeftForearm:
      // The added 0.16 covers the hand, which moves with the forearm.
      case RightForearm: capsule(o, t * 0.45f, -rest[size_t(part.bone + 1)].y + 0.16f); break;
      case LeftShin:
      // Reaches past the ankle by hipHeightExtra, down to the root's level at rest, standing in
      // for the foot.
      case RightShin: capsule(o, t * 0.6f, -rest[size_t(part.bone + 1)].y + p.hipHeightExtra); break;
      default: capsule(o, part.bone == LeftThigh || part.bone == RightThigh ? t * 0.72f : t * 0.5f,
                       -rest[size_t(part.bone + 1)].y);
    }
    // A negative layer leaves the one Build copied from the root. Otherwise only bones with a body
    // change layer.
    if (layer >= 0) o->SetLayer(layer);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = mass * part.share;
    // Bodies start kinematic, so the bones can be animated and physics does not move them until
    // this is cleared.
    rb->isKinematic = true;
    rb->angularDrag = 0.5f;
  }
  for (const Part& part : parts) {
    // The hips are the top of the joint tree and stay unattached.
    if (part.joinedTo < 0) continue;
    GameObject* o = body.bones[size_t(part.bone)];
    auto* j = o->AddComponent<CharacterJoint>();
    j->connectedBody = body.bones[size_t(part.joinedTo)]->GetComponent<Rigidbody>();
    j->axis = part.axis;
    j->twistLimit = part.twist;
    j->swingLimit1 = part.swing1;
    j->swingLimit2 = part.swing2;
  }
}

Built Create(World& world, const Desc& desc, std::string name, GameObject* parent, bool withShapes) {
  GameObject* root = world.CreateObject(std::move(name), parent);
  return Build(*root, desc, withShapes);
}

}  // namespace rf::humanoid

namespace rf {

void HumanoidBody::Awake() {
  // An existing Hips object means the skeleton is already there, and building again would
  // duplicate it.
  if (gameObject()->Find(humanoid::kBoneNames[humanoid::Hips])) return;
  humanoid::Desc d = variant == HumanoidVariant::Soldier  ? humanoid::Desc::Soldier()
                     : variant == HumanoidVariant::Zombie ? humanoid::Desc::Zombie()
                                                          : humanoid::Desc::Player();
  humanoid::Built built = humanoid::Build(*gameObject(), d, shapes);
  if (ragdoll) humanoid::AddRagdoll(built, d);
  // Has to follow Build, so that the Animator can pick up the bones just created.
  if (auto* a = GetComponent<Animator>()) a->Rebind();
}

void HumanoidBody::Register() {
  // Registered ahead of the component whose `variant` field has this type.
  RegisterEnum<HumanoidVariant>("HumanoidVariant", {{"Player", HumanoidVariant::Player},
                                                    {"Soldier", HumanoidVariant::Soldier},
                                                    {"Zombie", HumanoidVariant::Zombie}});
  RegisterComponent<HumanoidBody>()
      .Field("variant", &HumanoidBody::variant)
      .Field("shapes", &HumanoidBody::shapes)
      .Field("ragdoll", &HumanoidBody::ragdoll);
}

}  // namespace rf
