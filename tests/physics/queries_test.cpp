// Scene queries against real Bullet: layer masks on every query kind, trigger policy, the
// start-inside rule the ground check relies on, hit records of compound bodies, meshes, terrain.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "tests/physics/physics_scene.h"

namespace rf {
namespace {

using testing_support::PhysicsScene;

using QueriesTest = PhysicsScene;

// Each query kind, aimed from the origin at a 2 m box centred 5 m ahead on +Z.
struct QueryKind {
  std::string name;
  std::function<bool(LayerMask)> hits;
};

std::vector<QueryKind> AllQueries() {
  return {
      {"Raycast", [](LayerMask m) { return Physics::Raycast(Vec3(0), math::kForward, 100, m).has_value(); }},
      {"RaycastAll", [](LayerMask m) { return !Physics::RaycastAll(Vec3(0), math::kForward, 100, m).empty(); }},
      {"Linecast", [](LayerMask m) { return Physics::Linecast(Vec3(0), Vec3(0, 0, 10), m).has_value(); }},
      {"SphereCast", [](LayerMask m) { return Physics::SphereCast(Vec3(0), 0.3f, math::kForward, 100, m).has_value(); }},
      {"OverlapSphere", [](LayerMask m) { return !Physics::OverlapSphere(Vec3(0, 0, 5), 0.5f, m).empty(); }},
  };
}

TEST(QueryLayers, EveryQueryKindHonoursTheLayerMask) {
  struct Case {
    int layer;
    LayerMask mask;
    bool hit;
  };
  const Case cases[] = {
      {layers::kDefault, layers::kDefaultCastMask, true},
      {layers::kIgnoreRaycast, layers::kDefaultCastMask, false},
      {layers::kIgnoreRaycast, layers::kAll, true},
      {9, layers::Bit(9), true},
      {9, layers::Bit(8) | layers::Bit(10), false},
      {9, 0, false},
      {layers::kDefault, 1, true},
  };
  for (const Case& c : cases) {
    for (const QueryKind& q : AllQueries()) {
      World world;
      GameObject* target = world.CreateObject("target");
      target->SetLayer(c.layer);
      target->transform().SetPosition(Vec3(0, 0, 5));
      target->AddComponent<BoxCollider>()->size = Vec3(2);
      EXPECT_EQ(q.hits(c.mask), c.hit) << q.name << " layer " << c.layer << " mask " << c.mask;
    }
  }
}

TEST_F(QueriesTest, RayHitRecordsPointNormalDistanceAndTheBodyOwner) {
  GameObject* car = world.CreateObject("car");
  car->transform().SetPosition(Vec3(0, 0, 10));
  car->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* door = Box("door", Vec3(0, 0, 10), Vec3(2, 2, 2), 0, math::kIdentity, car);
  door->transform().SetLocalPosition(Vec3(0, 0, -1));  // front face at z = 8
  Box("wall", Vec3(0, 0, 20), Vec3(10, 10, 1));

  auto hit = Physics::Raycast(Vec3(0), math::kForward * 3.0f);  // direction need not be unit
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 8, 1e-3);
  EXPECT_NEAR(hit->point.z, 8, 1e-3);
  EXPECT_NEAR(hit->normal.z, -1, 1e-3);
  EXPECT_EQ(hit->collider, door->GetComponent<BoxCollider>());
  EXPECT_EQ(hit->gameObject, door);
  EXPECT_EQ(hit->rigidbody, car->GetComponent<Rigidbody>());
  EXPECT_EQ(hit->rigidbodyObject, car);
  EXPECT_EQ(hit->hitObject(), car);

  auto wallHit = Physics::Raycast(Vec3(3, 0, 0), math::kForward);  // misses the car
  ASSERT_TRUE(wallHit);
  EXPECT_EQ(wallHit->gameObject->name, "wall");
  EXPECT_EQ(wallHit->rigidbody, nullptr);
  EXPECT_EQ(wallHit->hitObject(), wallHit->gameObject);
  auto camera = Physics::Raycast(Ray{Vec3(0), math::kForward});  // a camera ray, same hit
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->collider, hit->collider);
  EXPECT_FALSE(Physics::Raycast(Vec3(0), math::kForward, 7.9f));  // range ends short
  EXPECT_FALSE(Physics::Raycast(Vec3(0), -math::kForward));
}

TEST_F(QueriesTest, CastsPassThroughCollidersTheyStartInside) {
  Floor();
  // A character's capsule from y 0 to y 2; the ground check casts from 1 m up, inside it.
  GameObject* player = world.CreateObject("player");
  auto* capsule = player->AddComponent<CapsuleCollider>();
  capsule->center = Vec3(0, 1, 0);
  capsule->radius = 0.4f;
  auto ground = Physics::SphereCast(Vec3(0, 1, 0), 0.4f, -math::kUp, 0.6f * 2);
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->gameObject->name, "floor");
  EXPECT_NEAR(ground->distance, 0.6f, 1e-2);

  // A ray from inside a box reaches the wall behind it.
  Box("crate", Vec3(0, 1, 5), Vec3(2));
  Box("wall", Vec3(0, 1, 12), Vec3(10, 10, 1));
  auto fromInside = Physics::Raycast(Vec3(0, 1, 5), math::kForward);
  ASSERT_TRUE(fromInside);
  EXPECT_EQ(fromInside->gameObject->name, "wall");
  auto fromOutside = Physics::Raycast(Vec3(0, 1, 0.5f), math::kForward);
  ASSERT_TRUE(fromOutside);
  EXPECT_EQ(fromOutside->gameObject->name, "crate");

  // A closed mesh is one-sided: a ray from outside meets its near face, one from inside leaves
  // it without a hit.
  GameObject* rock = world.CreateObject("rock");
  rock->transform().SetPosition(Vec3(30, 0, 0));
  std::vector<Vec3> v{{-2, -2, -2}, {2, -2, -2}, {2, 2, -2}, {-2, 2, -2},
                      {-2, -2, 2},  {2, -2, 2},  {2, 2, 2},  {-2, 2, 2}};
  std::vector<int> idx{0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                            3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
  rock->AddComponent<MeshCollider>()->SetMesh(v, idx);
  auto outside = Physics::Raycast(Vec3(30, 0, -10), math::kForward);
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->gameObject, rock);
  EXPECT_NEAR(outside->point.z, -2, 1e-3);
  EXPECT_NEAR(outside->normal.z, -1, 1e-3);
  EXPECT_FALSE(Physics::Raycast(Vec3(30, 0, 0), math::kForward));
}

// A sphere of 0.5 m cast from the origin along +Z toward a wall at z = 20: what it starts in is
// passed through, what merely stands close is hit. Each row places one collider near the start.
TEST_F(QueriesTest, SphereCastsSkipWhatTheyStartInAndHitWhatStandsBesideTheStart) {
  struct Case {
    const char* name;
    std::function<void()> place;
    const char* hit;  // the object hit first
  };
  const Case cases[] = {
      {"box around the start", [this] { Box("near", Vec3(0, 0, 0.9f), Vec3(2)); }, "wall"},
      {"box 0.2 m ahead", [this] { Box("near", Vec3(0, 0, 1.2f), Vec3(1)); }, "near"},
      // Its bounds reach into the sphere, its faces do not.
      {"turned box beside the start",
       [this] { Box("near", Vec3(0.9f, 0, 0.9f), Vec3(1), 0, math::FromEuler(Vec3(0, 45, 0))); },
       "near"},
      {"sphere overlapping the start", [this] { Sphere("near", Vec3(0, 0, 0.7f), 0.3f); }, "wall"},
      {"lying capsule overlapping the start",
       [this] {
         GameObject* o = world.CreateObject("near");
         o->transform().SetPosition(Vec3(0, 0, 0.65f));
         auto* c = o->AddComponent<CapsuleCollider>();
         c->radius = 0.2f;
         c->direction = 0;
       },
       "wall"},
      {"lying capsule just ahead",
       [this] {
         GameObject* o = world.CreateObject("near");
         o->transform().SetPosition(Vec3(0, 0, 0.75f));
         auto* c = o->AddComponent<CapsuleCollider>();
         c->radius = 0.2f;
         c->direction = 0;
       },
       "near"},
      // One body of two parts: the part around the start is skipped, the other one still hit.
      {"compound body with a part around the start",
       [this] {
         GameObject* cart = world.CreateObject("cart");
         cart->AddComponent<Rigidbody>()->isKinematic = true;
         Box("seat", Vec3(0, 0, 0.6f), Vec3(1), 0, math::kIdentity, cart);
         Box("near", Vec3(0, 0, 5), Vec3(1), 0, math::kIdentity, cart);
       },
       "near"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.Clear();
    Box("wall", Vec3(0, 0, 20), Vec3(10, 10, 1));
    c.place();
    auto hit = Physics::SphereCast(Vec3(0), 0.5f, math::kForward, 30);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->name, c.hit);
  }
  // Triangles: a ground check that starts in the ground passes through it, one just above it lands.
  world.Clear();
  world.CreateObject("ground")->AddComponent<MeshCollider>()->SetMesh(
      {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
  EXPECT_FALSE(Physics::SphereCast(Vec3(0, 0.3f, 0), 0.5f, -math::kUp, 2));
  auto landed = Physics::SphereCast(Vec3(0, 0.6f, 0), 0.5f, -math::kUp, 2);
  ASSERT_TRUE(landed);
  EXPECT_NEAR(landed->distance, 0.1f, 1e-2);
}

// Rays into each kind of convex collider: where they enter and which way the surface faces.
TEST_F(QueriesTest, RaysMeetSpheresCapsulesAndTurnedBoxesWhereTheirSurfacesAre) {
  struct Case {
    const char* name;
    std::function<void()> place;
    Vec3 from, to;
    float distance;  // -1: a miss
    Vec3 normal;
  };
  auto capsule = [this](Vec3 at, int direction) {
    GameObject* o = world.CreateObject("target");
    o->transform().SetPosition(at);
    auto* c = o->AddComponent<CapsuleCollider>();
    c->radius = 0.5f;
    c->height = 3;
    c->direction = direction;
  };
  const float diag = std::sqrt(0.5f);
  const Case cases[] = {
      {"sphere head on", [this] { Sphere("target", Vec3(0, 0, 5), 1); }, Vec3(0), Vec3(0, 0, 10), 4, Vec3(0, 0, -1)},
      {"sphere off centre", [this] { Sphere("target", Vec3(0.6f, 0, 5), 1); }, Vec3(0), Vec3(0, 0, 10), 5 - 0.8f,
       Vec3(-0.6f, 0, -0.8f)},
      {"sphere passed beside", [this] { Sphere("target", Vec3(1.01f, 0, 5), 1); }, Vec3(0), Vec3(0, 0, 10), -1, Vec3(0)},
      {"sphere out of reach", [this] { Sphere("target", Vec3(0, 0, 5), 1); }, Vec3(0), Vec3(0, 0, 3.9f), -1, Vec3(0)},
      {"standing capsule's side", [&] { capsule(Vec3(0, 0, 5), 1); }, Vec3(0, 0.8f, 0), Vec3(0, 0.8f, 10), 4.5f,
       Vec3(0, 0, -1)},
      {"standing capsule's top from above", [&] { capsule(Vec3(0, 0, 5), 1); }, Vec3(0, 5, 5), Vec3(0, -5, 5), 3.5f,
       Vec3(0, 1, 0)},
      {"standing capsule's rounded top", [&] { capsule(Vec3(0, 0, 5), 1); }, Vec3(0, 1.0f + 0.3f, 0),
       Vec3(0, 1.3f, 10), 5 - 0.4f, Vec3(0, 0.6f, -0.8f)},
      {"lying capsule end on", [&] { capsule(Vec3(0, 0, 5), 2); }, Vec3(0), Vec3(0, 0, 10), 3.5f, Vec3(0, 0, -1)},
      {"lying capsule over its end", [&] { capsule(Vec3(0, 0, 5), 0); }, Vec3(2.01f, 1, 5), Vec3(2.01f, -1, 5), -1,
       Vec3(0)},
      // Its corner points at the ray's start; the ray, 0.3 m to the right, meets its right face.
      {"box turned an eighth of the way round",
       [this] { Box("target", Vec3(0, 0, 5), Vec3(2), 0, math::FromEuler(Vec3(0, 45, 0))); }, Vec3(0.3f, 0, 0),
       Vec3(0.3f, 0, 10), 5 - std::sqrt(2.0f) + 0.3f, Vec3(diag, 0, -diag)},
      {"box tipped forward", [this] { Box("target", Vec3(0, 0, 5), Vec3(2), 0, math::FromEuler(Vec3(30, 0, 0))); },
       Vec3(0), Vec3(0, 0, 10), 5 - 1 / std::cos(glm::radians(30.0f)), Vec3(0, 0.5f, -std::cos(glm::radians(30.0f)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.Clear();
    c.place();
    auto hit = Physics::Linecast(c.from, c.to);
    if (c.distance < 0) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_NEAR(glm::dot(hit->normal, math::Normalize(c.normal)), 1, 1e-3f);
    EXPECT_NEAR(glm::distance(hit->point, c.from + math::Normalize(c.to - c.from) * c.distance), 0, 1e-3f);
  }
}

TEST_F(QueriesTest, TriggerPolicyDecidesWhetherVolumesStopCasts) {
  GameObject* zone = Box("zone", Vec3(0, 0, 5), Vec3(4));
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  Box("wall", Vec3(0, 0, 12), Vec3(10, 10, 1));
  struct Case {
    bool global;
    QueryTriggerInteraction policy;
    const char* first;
  };
  const Case cases[] = {
      {true, QueryTriggerInteraction::UseGlobal, "zone"},
      {false, QueryTriggerInteraction::UseGlobal, "wall"},
      {false, QueryTriggerInteraction::Collide, "zone"},
      {true, QueryTriggerInteraction::Ignore, "wall"},
  };
  for (const Case& c : cases) {
    Physics::queriesHitTriggers = c.global;
    auto ray = Physics::Raycast(Vec3(0), math::kForward, 100, layers::kAll, c.policy);
    auto sphere = Physics::SphereCast(Vec3(0), 0.2f, math::kForward, 100, layers::kAll, c.policy);
    ASSERT_TRUE(ray && sphere);
    EXPECT_EQ(ray->gameObject->name, c.first);
    EXPECT_EQ(sphere->gameObject->name, c.first);
    bool zoneOverlaps = !Physics::OverlapSphere(Vec3(0, 0, 5), 0.5f, layers::kAll, c.policy).empty();
    EXPECT_EQ(zoneOverlaps, std::string(c.first) == "zone");
  }
  Physics::queriesHitTriggers = true;
}

TEST_F(QueriesTest, RaycastAllGivesEachColliderOnceNearestFirst) {
  Box("c", Vec3(0, 0, 9), Vec3(1));
  Box("a", Vec3(0, 0, 3), Vec3(1));
  Box("b", Vec3(0, 0, 6), Vec3(1));
  Box("aside", Vec3(3, 0, 6), Vec3(1));
  auto hits = Physics::RaycastAll(Vec3(0), math::kForward);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject->name, "a");
  EXPECT_EQ(hits[1].gameObject->name, "b");
  EXPECT_EQ(hits[2].gameObject->name, "c");
  EXPECT_NEAR(hits[1].distance, 5.5f, 1e-3);
}

TEST_F(QueriesTest, OverlapSphereMeasuresToTheColliderSurface) {
  // Box faces 4.9 and 5.1 m from the blast; the 5 m sphere touches only the first.
  Box("near", Vec3(5.4f, 0, 0), Vec3(1));
  Box("far", Vec3(-5.6f, 0, 0), Vec3(1));
  auto found = Physics::OverlapSphere(Vec3(0), 5);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->gameObject()->name, "near");
}

TEST_F(QueriesTest, TerrainAndMovedStaticCollidersAnswerWhereTheyAre) {
  // A 10 x 10 m terrain of 11 x 11 samples, rising 0.5 m per metre along +X.
  GameObject* terrain = world.CreateObject("terrain");
  terrain->transform().SetPosition(Vec3(-5, 0, -5));
  auto* tc = terrain->AddComponent<TerrainCollider>();
  std::vector<float> heights(121);
  for (int z = 0; z < 11; ++z)
    for (int x = 0; x < 11; ++x) heights[z * 11 + x] = 0.5f * x;
  tc->SetHeights(11, 11, heights);
  tc->size = Vec3(10, 0, 10);
  struct Case {
    float x, z, height;
  };
  for (Case c : {Case{-5, 0, 0}, Case{0, 0, 2.5f}, Case{2.5f, -3, 3.75f}, Case{4.9f, 4.9f, 4.95f}}) {
    auto hit = Physics::Raycast(Vec3(c.x, 20, c.z), -math::kUp);
    ASSERT_TRUE(hit) << c.x << "," << c.z;
    EXPECT_NEAR(hit->point.y, c.height, 1e-3) << c.x << "," << c.z;
    EXPECT_EQ(hit->gameObject, terrain);
  }

  // Game code moves a static crate: the next physics step carries its body along.
  GameObject* crate = Box("crate", Vec3(0, 10, 0), Vec3(1));
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, -5), math::kForward));
  crate->transform().SetPosition(Vec3(20, 10, 0));
  Steps(1);
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 10, -5), math::kForward));
  auto moved = Physics::Raycast(Vec3(20, 10, -5), math::kForward);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->gameObject, crate);
  // Scale grows the shape.
  crate->transform().SetLocalScale(Vec3(4));
  Steps(1);
  auto scaled = Physics::Raycast(Vec3(21.5f, 10, -5), math::kForward);
  ASSERT_TRUE(scaled);
  EXPECT_NEAR(scaled->point.z, -2, 1e-3);
  // A disabled collider is gone at once; enabled again it is back.
  crate->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(Vec3(20, 10, -5), math::kForward));
  crate->GetComponent<BoxCollider>()->SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast(Vec3(20, 10, -5), math::kForward));

  // A mesh collider whose triangles arrive late joins the world when they do.
  GameObject* late = world.CreateObject("late");
  late->transform().SetPosition(Vec3(-20, 0, 0));
  auto* mesh = late->AddComponent<MeshCollider>();
  EXPECT_FALSE(Physics::Raycast(Vec3(-20, 5, 0), -math::kUp, 10));
  mesh->SetMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2});
  auto lateHit = Physics::Raycast(Vec3(-20, 5, 0), -math::kUp, 10);
  ASSERT_TRUE(lateHit);
  EXPECT_EQ(lateHit->gameObject, late);
}

// A plain reckoning of where a ray or a swept sphere first meets spheres and level boxes, for
// the crowd test below.
namespace reckon {
constexpr float kNone = std::numeric_limits<float>::infinity();

// Where o + t d (|d| = 1, t >= 0) enters the sphere c, r; kNone for a miss.
float RaySphere(Vec3 o, Vec3 d, Vec3 c, float r) {
  Vec3 m = o - c;
  float b = glm::dot(m, d), cc = glm::dot(m, m) - r * r;
  float disc = b * b - cc;
  if (disc < 0) return kNone;
  float t = -b - std::sqrt(disc);
  return t >= 0 ? t : kNone;
}
float RayBox(Vec3 o, Vec3 d, Vec3 lo, Vec3 hi) {
  float t0 = 0, t1 = kNone;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-9f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return kNone;
      continue;
    }
    float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  return t0 <= t1 ? t0 : kNone;
}
float RayCapsule(Vec3 o, Vec3 d, Vec3 a, Vec3 b, float r) {
  float best = std::min(RaySphere(o, d, a, r), RaySphere(o, d, b, r));
  Vec3 axis = glm::normalize(b - a);
  Vec3 m = o - a, mp = m - axis * glm::dot(m, axis), dp = d - axis * glm::dot(d, axis);
  float qa = glm::dot(dp, dp), qb = glm::dot(mp, dp), qc = glm::dot(mp, mp) - r * r;
  if (qa > 1e-12f && qb * qb - qa * qc >= 0) {
    float t = (-qb - std::sqrt(qb * qb - qa * qc)) / qa;
    float along = glm::dot(o + d * t - a, axis);
    if (t >= 0 && along >= 0 && along <= glm::length(b - a)) best = std::min(best, t);
  }
  return best;
}
// A sphere of radius r swept into a box: the ray into the box rounded by r (three boxes grown
// along one axis each and a capsule round every edge).
float SweptSphereBox(Vec3 o, Vec3 d, Vec3 lo, Vec3 hi, float r) {
  float best = kNone;
  for (int i = 0; i < 3; ++i) {
    Vec3 grow(0);
    grow[i] = r;
    best = std::min(best, RayBox(o, d, lo - grow, hi + grow));
  }
  for (int axis = 0; axis < 3; ++axis)
    for (int k = 0; k < 4; ++k) {
      Vec3 a, b;
      int u = (axis + 1) % 3, v = (axis + 2) % 3;
      a[axis] = lo[axis], b[axis] = hi[axis];
      a[u] = b[u] = (k & 1) ? hi[u] : lo[u];
      a[v] = b[v] = (k & 2) ? hi[v] : lo[v];
      best = std::min(best, RayCapsule(o, d, a, b, r));
    }
  return best;
}
float PointBoxDistance(Vec3 p, Vec3 lo, Vec3 hi) { return glm::length(p - glm::clamp(p, lo, hi)); }
}  // namespace reckon

TEST_F(QueriesTest, RaysCastsAndOverlapsInACrowdMatchAPlainReckoningBeforeAndAfterItMoves) {
  // 300 balls over a 120 m square, level crates from 0.5 to 30 m long (the longest across many
  // query cells), the ground under everything and two balls far off (one beyond what the query
  // grid covers, so long rays to it take the slow path).
  struct Ball {
    GameObject* o;
    float r;
  };
  struct Crate {
    GameObject* o;
    Vec3 size;
  };
  std::mt19937 random(7);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
  std::vector<Ball> balls;
  std::vector<Crate> crates;
  crates.push_back({Box("ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400)), Vec3(400, 1, 400)});
  for (int i = 0; i < 300; ++i) {
    float r = uniform(0.2f, 1.5f);
    balls.push_back({Sphere(("ball" + std::to_string(i)).c_str(), Vec3(uniform(-60, 60), uniform(0, 6), uniform(-60, 60)), r), r});
  }
  balls.push_back({Sphere("far", Vec3(3000, 1, 0), 1), 1});
  balls.push_back({Sphere("farther", Vec3(9000, 1, 0), 1), 1});
  for (int i = 0; i < 30; ++i) {
    Vec3 size(uniform(0.5f, i < 5 ? 30.0f : 6.0f), uniform(0.5f, 4), uniform(0.5f, 6));
    crates.push_back({Box(("crate" + std::to_string(i)).c_str(), Vec3(uniform(-60, 60), uniform(0.5f, 4), uniform(-60, 60)), size), size});
  }
  auto centre = [](GameObject* o) { return o->transform().position(); };

  auto check = [&](const char* when) {
    for (int q = 0; q < 400; ++q) {
      Vec3 o(uniform(-70, 70), uniform(0.2f, 8), uniform(-70, 70));
      Vec3 d = glm::normalize(Vec3(uniform(-1, 1), uniform(-0.3f, 0.3f), uniform(-1, 1)));
      if (q % 10 == 0) d = glm::normalize(Vec3(1, 0, q % 20 == 0 ? 0.0f : 1e-4f));  // along the cells
      if (q % 10 == 1) d = Vec3(0, -1, 0);
      float length = q % 10 == 2 ? std::numeric_limits<float>::infinity() : uniform(0.5f, 150);
      if (q % 50 == 3) o = Vec3(0, 1, 0), d = Vec3(1, 0, 0), length = std::numeric_limits<float>::infinity();

      // The ray: colliders it starts inside are passed through.
      std::set<std::string> expected;
      float nearest = reckon::kNone;
      for (const Ball& b : balls) {
        if (glm::length(o - centre(b.o)) <= b.r) continue;
        float t = reckon::RaySphere(o, d, centre(b.o), b.r);
        if (t < reckon::kNone && t <= length) expected.insert(b.o->name), nearest = std::min(nearest, t);
      }
      for (const Crate& c : crates) {
        Vec3 lo = centre(c.o) - c.size * 0.5f, hi = centre(c.o) + c.size * 0.5f;
        if (reckon::PointBoxDistance(o, lo, hi) == 0) continue;
        float t = reckon::RayBox(o, d, lo, hi);
        if (t < reckon::kNone && t <= length) expected.insert(c.o->name), nearest = std::min(nearest, t);
      }
      auto hit = Physics::Raycast(o, d, length);
      ASSERT_EQ(hit.has_value(), nearest < reckon::kNone) << when << " ray " << q;
      if (hit) {
        EXPECT_NEAR(hit->distance, nearest, 2e-3f) << when << " ray " << q;
      }
      std::set<std::string> all;
      for (auto& h : Physics::RaycastAll(o, d, length)) all.insert(h.gameObject->name);
      EXPECT_EQ(all, expected) << when << " ray " << q;

      // A 0.3 m sphere cast from the same place (where it starts clear of everything).
      const float r = 0.3f;
      bool clear = true;
      float swept = reckon::kNone;
      for (const Ball& b : balls) {
        clear = clear && glm::length(o - centre(b.o)) > b.r + r;
        swept = std::min(swept, reckon::RaySphere(o, d, centre(b.o), b.r + r));
      }
      for (const Crate& c : crates) {
        Vec3 lo = centre(c.o) - c.size * 0.5f, hi = centre(c.o) + c.size * 0.5f;
        clear = clear && reckon::PointBoxDistance(o, lo, hi) > r;
        swept = std::min(swept, reckon::SweptSphereBox(o, d, lo, hi, r));
      }
      if (clear && std::isfinite(length)) {
        auto cast = Physics::SphereCast(o, r, d, length);
        ASSERT_EQ(cast.has_value(), swept <= length) << when << " cast " << q;
        if (cast) {
          // Bullet's iterative cast stops up to a few centimetres late where it grazes a box's
          // rounded edge; a body the query missed would put it far off or on the wrong side.
          EXPECT_GE(cast->distance, swept - 0.01f) << when << " cast " << q;
          EXPECT_LE(cast->distance, swept + 0.2f) << when << " cast " << q;
        }
      }

      // What a 3 m sphere about the ray's start overlaps.
      std::set<std::string> touching, found;
      for (const Ball& b : balls)
        if (glm::length(o - centre(b.o)) <= b.r + 3) touching.insert(b.o->name);
      for (const Crate& c : crates)
        if (reckon::PointBoxDistance(o, centre(c.o) - c.size * 0.5f, centre(c.o) + c.size * 0.5f) <= 3)
          touching.insert(c.o->name);
      for (Collider* c : Physics::OverlapSphere(o, 3)) found.insert(c->gameObject()->name);
      EXPECT_EQ(found, touching) << when << " overlap " << q;
    }
  };
  check("placed");
  // Half the balls and crates move, some across the square; the far ball comes home.
  for (size_t i = 0; i < balls.size(); i += 2)
    balls[i].o->transform().SetPosition(Vec3(uniform(-60, 60), uniform(0, 6), uniform(-60, 60)));
  for (size_t i = 1; i < crates.size(); i += 2)
    crates[i].o->transform().SetPosition(centre(crates[i].o) + Vec3(uniform(-2, 2), 0, uniform(-2, 2)));
  Steps(1);
  check("moved");
}

}  // namespace
}  // namespace rf
