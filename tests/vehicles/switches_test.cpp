// The small scene scripts that switch between the on-foot and the car set-ups, each on its own
// tiny scene.
#include <gtest/gtest.h>

#include "engine/core/entry_points.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/vehicles/vehicle_switches.h"
#include "tests/player/player_scene.h"

namespace rimfire::test {
namespace {
using rf::Vec3;

// Runs the scene-switching components on small hand-built worlds and checks which objects end up
// active or moved. Each test wires references into components, lets world steps run their frame
// and trigger logic, or calls their entry points by name, then reads the objects' state. The
// fixture's world is shared by its helpers and cleared after each test. Components get their
// references before FinishConstruction, and the tests that rely on first-frame work or triggers
// must step the world before checking results.
class SwitchesTest : public testing::Test {
 protected:
  void SetUp() override {
    // A function-local static runs its initialiser once per process, so the types are registered
    // before the first test and not again for later ones.
    static bool registered = [] {
      RegisterTypes();
      return true;
    }();
    (void)registered;
    // Physics goes in before any test body adds colliders or character controllers to the world.
    rf::Physics::Install(world);
  }
  void TearDown() override { world.Clear(); }
  rf::GameObject* Tagged(const char* name, const char* tag, bool active = true) {
    rf::GameObject* o = world.CreateObject(name);
    o->tag = tag;
    o->SetActive(active);
    return o;
  }
  void Call(rf::Component& c, const char* entry) { EXPECT_TRUE(rf::EntryPoints::Invoke(c, entry)) << entry; }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) world.Step(kDt);
  }
  /// A capsule-bodied character walked to `to` over a second.
  rf::CharacterController* Walker(const char* tag, Vec3 from) {
    // The centre sits at half the height, so the capsule spans 0 to 1.8 above the object's
    // position and `from` is where the feet stand. The caller does the moving through the returned
    // controller.
    rf::GameObject* o = world.CreateObject("Walker");
    o->tag = tag;
    o->transform().SetPosition(from);
    auto* c = o->AddComponent<rf::CharacterController>();
    c->height = 1.8f;
    c->radius = 0.3f;
    c->center = {0, 0.9f, 0};
    return c;
  }
  rf::World world;
};

TEST_F(SwitchesTest, EnteringAndLeavingTheCarSwapTheOnFootAndCarSetUps) {
  rf::GameObject* player = Tagged("Player", "Player");
  rf::GameObject* mainCamera = Tagged("MainCamera", "MainCamera");
  rf::GameObject* playerCanvas = Tagged("PlayerCanvas", "PlayerCanvas");
  rf::GameObject* carCamera = Tagged("CarCamera", "CarCamera");
  rf::GameObject* carCanvas = Tagged("CarCanvas", "CarCanvas");
  // The references set below are in place before FinishConstruction completes the object.
  rf::GameObject* buttons = world.CreateObjectUnderConstruction("Buttons");
  auto* enter = buttons->AddComponent<Entercarextcar>();
  enter->CarCamera = carCamera;
  enter->CarCanvas = carCanvas;
  auto* leave = buttons->AddComponent<exitCar>();
  leave->player = player;
  world.FinishConstruction(buttons);
  Step();  // both find their tagged objects on the first frame
  // The car set is switched off only after that step, so the tag lookups ran with all five objects
  // active. From here the scene is in its on-foot state.
  carCamera->SetActive(false);
  carCanvas->SetActive(false);
  Call(*enter, "EnterCar");
  // Negating the OR demands that all three are off; one left on fails the check.
  EXPECT_FALSE(player->activeSelf() || mainCamera->activeSelf() || playerCanvas->activeSelf());
  EXPECT_TRUE(carCamera->activeSelf() && carCanvas->activeSelf());
  Call(*leave, "Exitcar");
  EXPECT_TRUE(player->activeSelf() && mainCamera->activeSelf() && playerCanvas->activeSelf());
  EXPECT_FALSE(carCamera->activeSelf() || carCanvas->activeSelf());
}

TEST_F(SwitchesTest, TheCameraAndCanvasCyclesWrapAround) {
  rf::GameObject* cams[3] = {Tagged("Cam0", "Untagged", false), Tagged("Cam1", "Untagged", false),
                             Tagged("Cam2", "Untagged", false)};
  rf::GameObject* onlyCanvas = Tagged("Canvas", "Untagged");
  rf::GameObject* o = world.CreateObjectUnderConstruction("Cycler");
  auto* mg = o->AddComponent<EnterExitMG>();
  for (auto* c : cams) mg->cams.emplace_back(c);
  mg->canvas.emplace_back(onlyCanvas);
  // The last of the valid indices 0 to 2, so the next ChangeCam has to wrap to 0 instead of
  // reaching 3.
  mg->arraypos = 2;
  world.FinishConstruction(o);
  Step();
  EXPECT_TRUE(cams[2]->activeSelf());  // the first frame shows the camera at arraypos
  EXPECT_FALSE(cams[0]->activeSelf());
  Call(*mg, "ChangeCam");
  EXPECT_EQ(mg->arraypos, 0);
  EXPECT_TRUE(cams[0]->activeSelf());
  EXPECT_FALSE(cams[1]->activeSelf() || cams[2]->activeSelf());
  Call(*mg, "NextCamera");
  // With a single canvas, advancing can only land on index 0 again, and the canvas must still be
  // on afterwards.
  EXPECT_TRUE(onlyCanvas->activeSelf());
  EXPECT_EQ(mg->m_CurrentActiveObject, 0);
}

TEST_F(SwitchesTest, ThePanelToggleAndTheTeleportsMoveTheCharacter) {
  rf::GameObject* character = world.CreateObject("Character");
  character->transform().SetPosition({5, 5, 5});
  rf::GameObject* targets[3];
  for (int i = 0; i < 3; ++i) {
    targets[i] = world.CreateObject("Target");
    // The targets stand at x = 10, 20 and 30, so a teleport to the wrong one cannot pass.
    targets[i]->transform().SetPosition({float(10 * (i + 1)), 0, 3});
  }
  rf::GameObject* o = world.CreateObjectUnderConstruction("Panel");
  auto* mg = o->AddComponent<EnterExitMG>();
  mg->character = character;
  mg->ExitPoint = targets[0];
  mg->Teleport = targets[1];
  mg->VehicleSwamp = targets[2];
  world.FinishConstruction(o);
  Call(*mg, "showhidepanel");  // odd count: to the fixed spot
  EXPECT_LT(rf::math::Length(character->transform().position() - Vec3(0, -0.3496323f, 0)), 1e-6f);
  // Moved away from the fixed spot first, otherwise a second jump there would go unnoticed.
  character->transform().SetPosition({5, 5, 5});
  Call(*mg, "showhidepanel");  // even count: nothing moves
  EXPECT_EQ(character->transform().position(), Vec3(5, 5, 5));
  const char* cities[] = {"City1", "City2", "City3"};
  // The order pairs City1 with ExitPoint, City2 with Teleport and City3 with VehicleSwamp.
  for (int i = 0; i < 3; ++i) {
    Call(*mg, cities[i]);
    EXPECT_EQ(character->transform().position(), targets[i]->transform().position()) << cities[i];
  }
}

TEST_F(SwitchesTest, TheExitPointTogglesAndTheEnterPointShowsWhileThePlayerIsInside) {
  rf::GameObject* exitPoint = Tagged("ExitPoint", "Untagged");
  rf::GameObject* enterPoint = Tagged("EnterPoint", "Untagged", false);
  rf::GameObject* zone = world.CreateObjectUnderConstruction("Zone");
  zone->transform().SetPosition({0, 1, 0});
  auto* box = zone->AddComponent<rf::BoxCollider>();
  box->isTrigger = true;
  // Centred on the zone, this reaches 1.5 to each side in x and z and from the ground up to y = 2.
  box->size = {3, 2, 3};
  auto* point = zone->AddComponent<EnterexitPoint>();
  point->exitpoint = exitPoint;
  point->Enterpoint = enterPoint;
  world.FinishConstruction(zone);
  Call(*point, "showhidepanel");
  EXPECT_FALSE(exitPoint->activeSelf());
  Call(*point, "showhidepanel");
  EXPECT_TRUE(exitPoint->activeSelf());
  // Someone else walking in shows nothing; the player does, until it walks out again.
  struct Walk {
    const char* tag;
    bool shown;
  };
  for (Walk w : {Walk{"Untagged", false}, Walk{"Player", true}}) {
    SCOPED_TRACE(w.tag);
    rf::CharacterController* walker = Walker(w.tag, {-6, 0, 0});
    Step();
    // From x = -6 this ends at x = 0, in the middle of the box; the later move of 8 ends at x = 8,
    // well past its edge at 1.5.
    walker->Move({6, 0, 0});
    Step(2);
    EXPECT_EQ(enterPoint->activeSelf(), w.shown);
    walker->Move({8, 0, 0});
    Step(2);
    EXPECT_FALSE(enterPoint->activeSelf());
    // Removed and stepped so that the next walker starts with the zone empty.
    world.Destroy(walker->gameObject());
    Step();
  }
}

TEST_F(SwitchesTest, AFallenCarIsDroppedBackInAndTheTriggerMovesThePlayersCar) {
  struct Case {
    float height;
    bool moved;
  };
  // The two heights bracket the limit: exactly 1 still counts as fallen, 1.01 does not.
  for (Case c : {Case{1.0f, true}, Case{1.01f, false}}) {
    SCOPED_TRACE(c.height);
    rf::GameObject* car = world.CreateObject("Car");
    car->transform().SetPosition({3, 3, 3});
    rf::GameObject* o = world.CreateObjectUnderConstruction("Watch");
    // The height under test is that of the object carrying carypos; the car it moves starts at y =
    // 3 in both rows.
    o->transform().SetPosition({0, c.height, 0});
    o->AddComponent<carypos>()->car = car;
    world.FinishConstruction(o);
    Step();
    EXPECT_EQ(car->transform().position() == Vec3(60, 100, 1), c.moved);
    world.Destroy(o);
    world.Destroy(car);
    Step();
  }
  rf::GameObject* car = world.CreateObject("PlayerCar");
  // At x = 3 and z = 3 the car is outside the box, which ends at 1.5, so the walker entering is
  // what sets off the move.
  car->transform().SetPosition({3, 0.5f, 3});
  rf::GameObject* zone = world.CreateObjectUnderConstruction("Zone");
  zone->transform().SetPosition({0, 1, 0});
  auto* box = zone->AddComponent<rf::BoxCollider>();
  box->isTrigger = true;
  box->size = {3, 2, 3};
  zone->AddComponent<setcarpos>()->playercar = car;
  world.FinishConstruction(zone);
  rf::CharacterController* walker = Walker("Player", {-6, 0, 0});
  Step();
  walker->Move({6, 0, 0});
  Step(2);
  EXPECT_EQ(car->transform().position(), Vec3(90, 97, 0));
}

}  // namespace
}  // namespace rimfire::test
