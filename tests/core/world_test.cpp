/*
 * Drives a world frame by frame and checks when component callbacks run, when destruction takes
 * effect, and how hierarchy, copying and handles behave. Recording components and systems append
 * their label and the callback's name to one global list, which tests clear after their setup and
 * then compare as a whole, so a missing, extra or misplaced call fails. The frame length passed to
 * Step is part of each scenario: a length of zero gives a frame without a fixed step, while 0.02
 * gives exactly one from a fresh world.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"

namespace rf {
namespace {

// Awake and OnEnable can run inside AddComponent, before a test could hand the component a list of
// its own, so the list is global and SetUp empties it for each test.
std::vector<std::string> g_calls;

class Recorder : public Component {
 public:
  // Entries that start with r come from before a test set its own label, which tells calls made
  // inside AddComponent from later ones.
  std::string label = "r";
  void Awake() override { g_calls.push_back(label + ".Awake"); }
  void OnEnable() override { g_calls.push_back(label + ".OnEnable"); }
  void Start() override { g_calls.push_back(label + ".Start"); }
  void Update() override { g_calls.push_back(label + ".Update"); }
  void FixedUpdate() override { g_calls.push_back(label + ".FixedUpdate"); }
  void LateUpdate() override { g_calls.push_back(label + ".LateUpdate"); }
  void OnDisable() override { g_calls.push_back(label + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(label + ".OnDestroy"); }
};

// Overrides no callback, so it can serve in lookups and handles without adding entries to g_calls.
class Quiet : public Component {};

struct Linker : public Component {
  Handle<GameObject> target;
  Handle<Linker> peer;
  int value = 0;
  // Passes both handles to the remapper, which points them at the copies when their targets were
  // copied too. A handle left out here would still refer to the original; value is plain data and
  // needs no remapping.
  void RemapReferences(const RefRemap& r) override {
    r(target);
    r(peer);
  }
};

class WorldTest : public testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  World world;
};

TEST_F(WorldTest, LifecycleRunsInFrameOrder) {
  auto* o = world.CreateObject("o");
  o->AddComponent<Recorder>()->label = "a";
  // Awake and OnEnable ran inside AddComponent, before the label was set.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_calls.clear();
  world.Step(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  g_calls.clear();
  world.Destroy(o);
  EXPECT_TRUE(g_calls.empty());  // destroy takes effect at the end of the frame
  world.Step(0.0f);
  // No FixedUpdate appears because the frame has zero length. The queued object still gets its
  // normal updates before it is disabled and destroyed.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(WorldTest, InactiveObjectIsCreatedOnFirstActivation) {
  auto* parent = world.CreateObject("parent");
  parent->SetActive(false);
  // The child is active itself but its parent is not, so its component gets no Awake until the
  // parent is activated.
  auto* child = world.CreateObject("child", parent);
  auto* r = child->AddComponent<Recorder>();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  world.Step(0.02f);
  EXPECT_TRUE(g_calls.empty());
  parent->SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_calls.clear();
  parent->SetActive(false);
  parent->SetActive(true);
  // Created once; enabled again; Start still pending until the next frame.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnDisable", "r.OnEnable"}));
  g_calls.clear();
  // No frame has run since the first activation, so Start is still owed. It is held back while the
  // component is disabled and arrives in the first frame after it is enabled again.
  r->SetEnabled(false);
  world.Step(0.0f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnDisable"}));  // a disabled component never starts
  g_calls.clear();
  r->SetEnabled(true);
  world.Step(0.0f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(WorldTest, ActivationSetsTheWholeSubtreeBeforeCreatingComponents) {
  struct Looker : Component {
    size_t seen = 0;
    void Awake() override { seen = gameObject()->GetComponentsInChildren<Quiet>().size(); }
  };
  // Objects under construction hold back Awake until FinishConstruction. With a plain
  // CreateObject, Awake would run inside AddComponent, before the child exists, and seen would be
  // 0.
  auto* root = world.CreateObjectUnderConstruction("root");
  auto* looker = root->AddComponent<Looker>();
  // The lookup in Awake skips inactive objects, so it finds this child only if the whole tree is
  // marked active before the first Awake.
  world.CreateObjectUnderConstruction("child", root)->AddComponent<Quiet>();
  world.FinishConstruction(root);
  EXPECT_EQ(looker->seen, 1u);  // the child already counts as active
}

TEST_F(WorldTest, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    bool done = false;
    void Update() override {
      // Without this guard a new Recorder would be added in every frame.
      if (done) return;
      done = true;
      gameObject()->AddComponent<Recorder>()->label = "late";
    }
  };
  world.CreateObject("o")->AddComponent<Spawner>();
  world.Step(0.0f);
  // The newcomer gets no LateUpdate in this frame either, although it was added before the late
  // updates ran.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_calls.clear();
  world.Step(0.0f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

// A system that, in its first AfterPhysics, adds another one ordered ahead of itself (a tween
// service started from a contact): the pass under way runs on unchanged, the newcomer from the
// next pass on.
struct CountingSystem : WorldSystem {
  int sortOrder = 0;
  std::string name;
  World* spawnInto = nullptr;
  explicit CountingSystem(std::string n, int o = 0) : sortOrder(o), name(std::move(n)) {}
  int order() const override { return sortOrder; }
  void AfterPhysics() override {
    g_calls.push_back(name + ".AfterPhysics");
    // The exchange clears the pointer before AddSystem is called, so the system spawns once
    // however many passes follow.
    if (World* w = std::exchange(spawnInto, nullptr)) w->AddSystem(std::make_unique<CountingSystem>("early", -200));
  }
  void Animate(float) override { g_calls.push_back(name + ".Animate"); }
};

TEST_F(WorldTest, SystemAddedDuringAPassJoinsFromTheNextPass) {
  auto first = std::make_unique<CountingSystem>("late", 50);
  // Has to be set before the move below, which hands the system to the world and leaves first
  // empty.
  first->spawnInto = &world;
  world.AddSystem(std::move(first));
  world.Step(0.01f);
  world.Step(0.01f);
  // Frame one has no early.AfterPhysics because that pass was already running, but early leads
  // from Animate on since -200 sorts before 50. AfterPhysics also runs in the first frame, whose
  // 0.01 s is too short for a fixed step of 0.02 s.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"late.AfterPhysics", "early.Animate", "late.Animate",
                                               "early.AfterPhysics", "late.AfterPhysics", "early.Animate",
                                               "late.Animate"}));
}

TEST_F(WorldTest, FixedStepsCatchUpAtMostAThirdOfASecond) {
  struct Counter : Component {
    int steps = 0;
    float seenDt = 0;
    void FixedUpdate() override {
      ++steps;
      // Inside FixedUpdate this is the fixed step of 0.02, not the frame's 0.05.
      seenDt = Time().deltaTime;
    }
  };
  auto* c = world.CreateObject("o")->AddComponent<Counter>();
  world.Step(0.05f);  // 2 steps, 0.01 carried over
  EXPECT_EQ(c->steps, 2);
  EXPECT_FLOAT_EQ(c->seenDt, 0.02f);
  world.Step(0.01f);
  // The 0.01 s carried over plus this 0.01 s make up one more step of 0.02 s.
  EXPECT_EQ(c->steps, 3);
  world.Step(5.0f);  // a long hitch: no more than 0.333 s of catch-up
  // 0.333 / 0.02 is 16.65, so 16 whole steps run and the rest of the 5 s is dropped.
  EXPECT_EQ(c->steps, 3 + 16);
  world.time().timeScale = 0;
  world.Step(1.0f);
  EXPECT_EQ(c->steps, 19);
  EXPECT_EQ(world.time().deltaTime, 0);
  EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime, 1.0f);
}

TEST_F(WorldTest, HandlesReadAsAbsentOnceTheTargetIsDestroyed) {
  auto* o = world.CreateObject("o");
  auto* q = o->AddComponent<Quiet>();
  Handle<GameObject> ho(o);
  Handle<Quiet> hq(q);
  // The delay of 0.5 s has not passed after the first 0.3 s but has at 0.6 s. The component's
  // handle expires together with its object.
  world.Destroy(o, 0.5f);
  world.Step(0.3f);
  EXPECT_TRUE(ho);
  world.Step(0.3f);
  EXPECT_FALSE(ho);
  EXPECT_FALSE(hq);
  EXPECT_EQ(hq.Get(), nullptr);
  // A new object reusing the slot does not revive the old handle.
  auto* again = world.CreateObject("again");
  EXPECT_FALSE(ho);
  EXPECT_TRUE(Handle<GameObject>(again));
}

TEST_F(WorldTest, DestroyingAChildAndThenItsParentInOneFrame) {
  auto* parent = world.CreateObject("parent");
  auto* child = world.CreateObject("child", parent);
  child->AddComponent<Recorder>()->label = "c";
  world.Step(0.0f);
  g_calls.clear();
  world.Destroy(child);
  world.Destroy(parent);
  world.Destroy(child);  // twice: still one destruction
  world.Step(0.0f);
  // Counts one entry and ignores the rest, since the point is that neither the parent's
  // destruction nor the repeated request destroys the child again.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "c.OnDestroy"), 1);
  EXPECT_EQ(world.objectCount(), 0u);
  // The other way round: the parent goes first and takes the queued child with it.
  parent = world.CreateObject("parent");
  child = world.CreateObject("child", parent);
  world.Destroy(parent);
  // The child pointer is still valid here because destroying the parent was only queued; both go
  // at the end of the next frame.
  world.Destroy(child);
  world.Step(0.0f);
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(WorldTest, DestroyedComponentLeavesItsObject) {
  auto* o = world.CreateObject("o");
  auto* r = o->AddComponent<Recorder>();
  world.Step(0.0f);
  g_calls.clear();
  world.Destroy(r);
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);  // gone for lookups at once
  world.Step(0.0f);
  // It still runs the rest of the frame: destruction takes effect at its end.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
  // The object itself was not destroyed, so it can still be asked for its list, which no longer
  // holds the component.
  EXPECT_TRUE(o->components().empty());
}

TEST_F(WorldTest, InstantiateCopiesTheTreeAndRemapsInnerReferences) {
  auto* root = world.CreateObject("root");
  root->tag = "Enemy";
  auto* child = world.CreateObject("muzzle", root);
  child->transform().SetLocalPosition({0, 1, 2});
  auto* outside = world.CreateObject("outside");
  auto* a = root->AddComponent<Linker>();
  auto* b = child->AddComponent<Linker>();
  a->target = child;
  a->peer = b;
  a->value = 7;
  b->target = outside;  // outside the copied tree: stays as is

  GameObject* copy = world.Instantiate(*root, Vec3(10, 0, 0), math::kIdentity);
  ASSERT_NE(copy, root);
  EXPECT_EQ(copy->tag, "Enemy");
  auto* ca = copy->GetComponent<Linker>();
  GameObject* cchild = copy->Find("muzzle");
  ASSERT_NE(cchild, nullptr);
  EXPECT_EQ(ca->value, 7);
  EXPECT_EQ(ca->target.Get(), cchild);
  EXPECT_EQ(ca->peer.Get(), cchild->GetComponent<Linker>());
  EXPECT_EQ(cchild->GetComponent<Linker>()->target.Get(), outside);
  // The copy's root is placed at (10, 0, 0) without rotation, so the child's local (0, 1, 2)
  // becomes (10, 1, 2) in the world.
  EXPECT_NEAR(cchild->transform().position().x, 10, 1e-5);
  EXPECT_NEAR(cchild->transform().position().z, 2, 1e-5);
}

TEST_F(WorldTest, InstantiateCreatesTheCopyInsideTheCall) {
  auto* proto = world.CreateObject("proto");
  proto->AddComponent<Recorder>()->label = "p";
  g_calls.clear();
  world.Instantiate(*proto);
  // Awake already sees the label p, so fields are copied before it runs, unlike with AddComponent,
  // where a label can be set only afterwards.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
}

TEST_F(WorldTest, HierarchyLookupsAndTransforms) {
  auto* root = world.CreateObject("root");
  auto* mid = world.CreateObject("mid", root);
  auto* leaf = world.CreateObject("leaf", mid);
  auto* q = root->AddComponent<Quiet>();
  auto* hidden = world.CreateObject("hidden", mid);
  hidden->SetActive(false);
  auto* hq = hidden->AddComponent<Quiet>();
  EXPECT_EQ(leaf->GetComponentInParent<Quiet>(), q);
  EXPECT_EQ(leaf->Root(), root);
  EXPECT_EQ(root->GetComponentsInChildren<Quiet>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Quiet>(true).size(), 2u);
  EXPECT_EQ(root->GetComponentsInChildren<Quiet>(true)[1], hq);
  // Find takes a path of names separated by slashes, and also a bare name that lies deeper than
  // the direct children.
  EXPECT_EQ(root->Find("mid/leaf"), leaf);
  EXPECT_EQ(root->Find("leaf"), leaf);

  root->transform().SetPosition({1, 0, 0});
  root->transform().SetEulerAngles({0, 90, 0});
  mid->transform().SetLocalPosition({0, 0, 2});  // 2 m ahead of a root facing +X
  // Yaw 90 turns the local offset (0, 0, 2) into (2, 0, 0); added to the root at (1, 0, 0) this
  // gives (3, 0, 0).
  auto p = mid->transform().position();
  EXPECT_NEAR(p.x, 3, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  auto local = root->transform().InverseTransformPoint(p);
  EXPECT_NEAR(local.z, 2, 1e-5);
  // Reparenting keeps the world pose.
  leaf->SetParent(nullptr);
  EXPECT_NEAR(leaf->transform().position().x, 3, 1e-5);
  EXPECT_EQ(leaf->siblingIndex(), int(world.roots().size()) - 1);
  // The offset from the pivot is (2, 0, 0), which a quarter turn about the up axis takes to (0, 0,
  // -2), so mid ends at (1, 0, -2). Its own yaw grows from 90 to 180.
  mid->transform().RotateAround({1, 0, 0}, {0, 1, 0}, 90);
  EXPECT_NEAR(mid->transform().position().z, -2, 1e-5);
  EXPECT_NEAR(math::ToEuler(mid->transform().rotation()).y, 180, 1e-3);
  // Tags are found only on active objects.
  hidden->tag = "Player";
  EXPECT_EQ(world.FindWithTag("Player"), nullptr);
  hidden->SetActive(true);
  EXPECT_EQ(world.FindWithTag("Player"), hidden);
}

TEST_F(WorldTest, SceneSwitchKeepsSurvivors) {
  // Set before the objects are created so that both belong to scene 1; otherwise DestroyScene(1)
  // would not test the exemption of keep.
  world.SetCurrentSceneId(1);
  auto* keep = world.CreateObject("keep");
  keep->dontDestroyOnLoad = true;
  world.CreateObject("level");
  world.DestroyScene(1);
  // Carries out the queued destruction without running a frame.
  world.FlushDestroyed();
  ASSERT_EQ(world.roots().size(), 1u);
  EXPECT_EQ(world.roots()[0], keep);
}

}  // namespace
}  // namespace rf
