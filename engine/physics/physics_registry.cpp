/*
 * Describes the physics components and records to the scene reflection: field names, the members
 * they map to, and validators that repair or reject what was read. Most numeric settings are
 * silently clamped into a usable range, while broken mesh or height data is reported as an error
 * because it has no sensible repair. Height maps also get a loader of their own, which picks by
 * file extension between a PNG image and a JSON record. Both routes end in the same kind of
 * heightfield, with null and an error text on failure.
 */
#include "engine/physics/physics_registry.h"

#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/physics/physics.h"
#include "engine/scene/reflect.h"

namespace rf {
namespace {

// 4097 x 4097 samples is 64 MB of heights, far more than a level needs.
constexpr int kMaxHeightfieldSide = 4097;

// Adds the fields shared by all colliders and hands the builder back, so each caller can chain its
// own fields after them.
template <class T>
RecordBuilder<T> ColliderFields(RecordBuilder<T> b) {
  b.Field("isTrigger", &Collider::isTrigger)
      .Field("center", &Collider::center)
      .Field("material", &Collider::material);
  return b;
}

// A 16-bit greyscale PNG (an 8-bit one works, coarser) as heights 0..1; its first row is z = 0.
std::shared_ptr<Heightfield> LoadHeightImage(const std::string& path, std::string& error) {
  std::string bytes;
  if (!Assets::ReadText(path, bytes, error)) return nullptr;
  int w = 0, h = 0, channels = 0;
  // The final 1 asks stb_image for a single channel, so colour images are reduced to grey and `px`
  // holds exactly w * h samples.
  stbi_us* px = stbi_load_16_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h,
                                         &channels, 1);
  if (!px) {
    error = std::string("not a readable image (") + stbi_failure_reason() + ")";
    return nullptr;
  }
  auto field = std::make_shared<Heightfield>();
  // Two samples a side is the least that encloses one terrain cell. The upper bound is checked
  // before the heights are allocated.
  if (w >= 2 && h >= 2 && w <= kMaxHeightfieldSide && h <= kMaxHeightfieldSide) {
    field->resolutionX = w;
    field->resolutionZ = h;
    // Stored row by row with x running fastest, so sample (x, z) sits at z * w + x. In an image
    // three rows tall, z = 0 reads image row 2 and z = 2 reads row 0. A full white sample of 65535
    // becomes 1.0.
    field->heights.resize(size_t(w) * size_t(h));
    // Image rows run top down; the terrain's rows run along +z from its origin corner.
    for (int z = 0; z < h; ++z)
      for (int x = 0; x < w; ++x)
        field->heights[size_t(z) * w + x] = float(px[size_t(h - 1 - z) * w + x]) / 65535.0f;
  } else {
    error = "a height map needs 2 to " + std::to_string(kMaxHeightfieldSide) + " pixels a side";
    // No early return here, since the pixels still have to be freed below.
    field = nullptr;
  }
  // The buffer belongs to stb_image, and both the accepted and the refused size come through here
  // to release it.
  stbi_image_free(px);
  return field;
}

// Any extension other than .png, in upper or lower case, is read as a JSON record.
std::shared_ptr<Heightfield> LoadHeightfield(const std::string& path, std::string& error) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  if (ext == ".png") return LoadHeightImage(path, error);
  auto record = Assets::LoadRecordJson(typeid(Heightfield), path, error);
  // The loaded record is const, so the caller gets a modifiable copy of its own.
  return record ? std::make_shared<Heightfield>(*std::static_pointer_cast<const Heightfield>(record)) : nullptr;
}

}  // namespace

void RegisterPhysicsTypes() {
  RegisterRecord<PhysicMaterial>("PhysicMaterial")
      .Field("name", &PhysicMaterial::name)
      .Field("friction", &PhysicMaterial::friction)
      .Field("bounciness", &PhysicMaterial::bounciness)
      .Validate([](PhysicMaterial& m, Validation&) {
        // Friction has no upper limit, but bounciness stays within 0..1: a value of 1.5 is read as
        // 1.
        m.friction = std::max(0.0f, m.friction);
        m.bounciness = std::clamp(m.bounciness, 0.0f, 1.0f);
      });
  RegisterRecord<TriangleMesh>("TriangleMesh")
      .Field("vertices", &TriangleMesh::vertices)
      .Field("indices", &TriangleMesh::indices)
      .Validate([](TriangleMesh& m, Validation& v) {
        // Indices are taken in threes, so 7 of them would leave a triangle unfinished.
        if (m.indices.size() % 3 != 0) v.Error("indices", "needs three indices per triangle");
        for (int i : m.indices)
          if (i < 0 || size_t(i) >= m.vertices.size()) {
            v.Error("indices", "index " + std::to_string(i) + " is outside the vertex list");
            // One report per mesh is enough; a wrong vertex list could otherwise produce
            // thousands.
            break;
          }
      });
  RegisterRecord<Heightfield>("Heightfield")
      .Field("resolutionX", &Heightfield::resolutionX)
      .Field("resolutionZ", &Heightfield::resolutionZ)
      .Field("heights", &Heightfield::heights)
      .Validate([](Heightfield& h, Validation& v) {
        // Small or negative resolutions are caught first, because a negative one cast to size_t in
        // the next test would become a huge number. A 3 x 4 field needs exactly 12 heights.
        if (h.resolutionX < 2 || h.resolutionZ < 2) v.Error("resolutionX", "needs at least 2 x 2 samples");
        else if (h.heights.size() != size_t(h.resolutionX) * size_t(h.resolutionZ))
          v.Error("heights", "needs resolutionX x resolutionZ samples");
      });
  Assets::RegisterLoader<Heightfield>("heightfield", &LoadHeightfield);
  RegisterRecord<JointSpring>("JointSpring")
      .Field("spring", &JointSpring::spring)
      .Field("damper", &JointSpring::damper);

  ColliderFields(RegisterComponent<BoxCollider>()).Field("size", &BoxCollider::size);
  ColliderFields(RegisterComponent<SphereCollider>()).Field("radius", &SphereCollider::radius);
  // The direction is an axis index and ends up as 0, 1 or 2, so a file that says 5 gets 2.
  ColliderFields(RegisterComponent<CapsuleCollider>())
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction)
      .Validate([](CapsuleCollider& c, Validation&) { c.direction = std::clamp(c.direction, 0, 2); });
  ColliderFields(RegisterComponent<MeshCollider>()).Field("mesh", &MeshCollider::mesh);
  ColliderFields(RegisterComponent<TerrainCollider>())
      .Field("heightfield", &TerrainCollider::heightfield)
      .Field("size", &TerrainCollider::size)
      .Field("heightScale", &TerrainCollider::heightScale)
      .Validate([](TerrainCollider& t, Validation&) {
        // Only x and z are kept above zero. The vertical extent has its own setting, heightScale,
        // where 0 gives a flat terrain.
        t.size.x = std::max(0.01f, t.size.x);
        t.size.z = std::max(0.01f, t.size.z);
        t.heightScale = std::max(0.0f, t.heightScale);
      });
  ColliderFields(RegisterComponent<CharacterController>())
      .Field("height", &CharacterController::height)
      .Field("radius", &CharacterController::radius)
      .Field("slopeLimit", &CharacterController::slopeLimit)
      .Field("stepOffset", &CharacterController::stepOffset)
      .Field("skinWidth", &CharacterController::skinWidth)
      .Field("minMoveDistance", &CharacterController::minMoveDistance)
      .Field("detectCollisions", &CharacterController::detectCollisions)
      .Validate([](CharacterController& c, Validation&) {
        // The order counts: height depends on the corrected radius, and stepOffset on the
        // corrected height. With radius 0.5, height 0.6 and stepOffset 1.5, the height becomes 1.0
        // and then the step 1.0.
        c.radius = std::max(0.01f, c.radius);
        c.height = std::max(c.height, 2 * c.radius);
        c.slopeLimit = std::clamp(c.slopeLimit, 0.0f, 90.0f);
        c.stepOffset = std::clamp(c.stepOffset, 0.0f, c.height);
        c.skinWidth = std::max(0.0f, c.skinWidth);
        c.minMoveDistance = std::max(0.0f, c.minMoveDistance);
      });
  RegisterComponent<Rigidbody>()
      .Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("interpolate", &Rigidbody::interpolate)
      .Validate([](Rigidbody& rb, Validation&) {
        // Zero mass means an immovable body to Bullet, so a small positive minimum keeps the body
        // dynamic.
        rb.mass = std::max(1e-3f, rb.mass);
        rb.drag = std::max(0.0f, rb.drag);
        rb.angularDrag = std::max(0.0f, rb.angularDrag);
      });
  RegisterComponent<WheelCollider>()
      .Field("radius", &WheelCollider::radius)
      .Field("suspensionDistance", &WheelCollider::suspensionDistance)
      .Field("suspensionSpring", &WheelCollider::suspensionSpring)
      .Field("frictionSlip", &WheelCollider::frictionSlip)
      .Field("rollInfluence", &WheelCollider::rollInfluence)
      .Field("steerAngle", &WheelCollider::steerAngle)
      .Field("motorTorque", &WheelCollider::motorTorque)
      .Field("brakeTorque", &WheelCollider::brakeTorque)
      .Validate([](WheelCollider& w, Validation&) {
        // Radius and suspension travel stay above zero. Steering angle and motor torque are left
        // alone, since negative values mean the other direction.
        w.radius = std::max(0.01f, w.radius);
        w.suspensionDistance = std::max(0.01f, w.suspensionDistance);
        w.brakeTorque = std::max(0.0f, w.brakeTorque);
      });
  RegisterComponent<CharacterJoint>()
      .Field("connectedBody", &CharacterJoint::connectedBody)
      .Field("anchor", &CharacterJoint::anchor)
      .Field("axis", &CharacterJoint::axis)
      .Field("twistLimit", &CharacterJoint::twistLimit)
      .Field("swingLimit1", &CharacterJoint::swingLimit1)
      .Field("swingLimit2", &CharacterJoint::swingLimit2)
      .Field("enableCollision", &CharacterJoint::enableCollision);
}

}  // namespace rf
