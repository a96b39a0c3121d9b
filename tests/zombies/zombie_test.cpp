// Zombies in a small real yard (the soldiers' yard): what they see and hear, how they chase and
// strike, how bullets land on their body and head, and what the player's death and their own
// death leave behind.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "game/enemies/soldiers/enemy_generator.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/enemies/zombies/zombie_damagable.h"
#include "game/enemies/zombies/zombie_health_bar.h"
#include "game/enemies/zombies/zombie_states.h"
#include "game/projectiles/bullet.h"
#include "game/ui/hud/combat_hud.h"
#include "tests/soldiers/soldier_scene.h"

namespace rimfire::test {
namespace {

using rf::Vec3;

// The tests here spawn zombies, a player and sometimes walls or soldier waves in an empty yard,
// step the world in simulated time and check the zombies' states, health and events. ZombieYard
// supplies the spawning, shooting and state helpers, while the soldier fixture below it supplies
// the world, the player and the stepping. Where zombies have to walk, Bake runs after the walls
// are placed and before the characters are spawned. Distances between characters are measured on
// the ground plane, ignoring height.
float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Adds the zombie template to the soldiers' yard. The base SetUp has to run first, and a template
// that fails to load stops the test with the loader's message.
class ZombieYard : public SoldierYard {
 protected:
  void SetUp() override {
    SoldierYard::SetUp();
    std::string error;
    zombieTemplate = rf::LoadTemplate("assets/templates/zombie.json", error);
    ASSERT_TRUE(zombieTemplate) << error;
  }
  /// A zombie at `at` facing along `yaw` (0 faces +Z), tuned before it starts.
  ZombieBehaviour* Zombie(Vec3 at, float yaw = 0, std::function<void(ZombieBehaviour&)> tune = {}) {
    // Instantiate may give null, and then this returns null without calling tune. Callers either
    // assert on the pointer or see "gone" from State.
    rf::GameObject* o = zombieTemplate.Instantiate(world, at, rf::math::FromEuler({0, yaw, 0}));
    auto* z = o ? o->GetComponent<ZombieBehaviour>() : nullptr;
    if (z && tune) tune(*z);
    return z;
  }
  // Null becomes "gone", so a failed spawn shows up as a wrong state name instead of a crash. A
  // pointer to an already destroyed zombie is not caught.
  static std::string State(const ZombieBehaviour* z) { return z ? z->CurrentStateName() : "gone"; }
  static bool Bool(ZombieBehaviour* z, const char* name) { return z->animator()->GetBool(name); }
  /// A player bullet of `damage` flying at `target` from 3 m in front of it (+z).
  void Shoot(Vec3 target, float damage) {
    // The bullet's fields are filled in while the object is under construction, so it has its
    // speed, damage and layers before FinishConstruction. At speed 100 the 3 m take about 0.03 s,
    // well within the 0.1 s stepped at the end.
    rf::GameObject* o = world.CreateObjectUnderConstruction("Bullet");
    o->transform().SetPosition(target + Vec3(0, 0, 3));
    o->transform().LookAt(target);
    auto* b = o->AddComponent<PlayerBullet>();
    b->speed = 100;
    b->damage = damage;
    b->lifeTime = 1;
    b->hitLayers = rf::layers::Mask({"Default", "EnemyDamagable"});
    world.FinishConstruction(o);
    Seconds(0.1f);
  }
  static Vec3 Chest(ZombieBehaviour* z) {
    return z->gameObject()->Find("Spine")->transform().position() + Vec3(0, 0.2f, 0);
  }
  static Vec3 Head(ZombieBehaviour* z) {
    return z->gameObject()->Find("Head")->transform().position() + Vec3(0, 0.11f, 0);
  }

  rf::TemplateRef zombieTemplate;
};

TEST_F(ZombieYard, ASeenPlayerIsChasedAndStruckWithTheHitMarkerPointingAtTheZombie) {
  Bake();
  PlayerBehaviour* player = Player({0, 0, 0}, 0);  // facing +z; the zombie comes from ahead and right
  rf::GameObject* hud = world.CreateObjectUnderConstruction("HitMarker");
  auto* marker = hud->AddComponent<PlayerHitMarker>();
  std::string error;
  marker->hitMarkerTemplate = rf::LoadTemplate("assets/templates/hud/hit_marker.json", error);
  world.FinishConstruction(hud);
  marker->Subscribe();
  // From (6, 10) the player at the origin lies in direction (-6, -10), and atan2(-6, -10) is about
  // 211 degrees.
  ZombieBehaviour* zombie = Zombie({6, 0, 10}, 211);  // looking at the player
  ASSERT_TRUE(player && zombie);
  EventRecorder events;
  events.Watch(Events::PlayerZombieHit);
  ASSERT_TRUE(Until([&] { return State(zombie) == "Chase"; }, 0.3f));
  EXPECT_TRUE(Bool(zombie, "Run"));
  EXPECT_NEAR(zombie->agent()->speed, ZombieBehaviour::MaxRunSpeed, 1e-4f);
  ASSERT_TRUE(Until([&] { return State(zombie) == "Attack"; }, 6));
  // The extra 5 cm allow for movement around the step in which the state changes.
  EXPECT_LE(zombie->GetDistanceToPlayer(), ZombieBehaviour::InnerAttackRadius + 0.05f);
  EXPECT_FALSE(Bool(zombie, "Run"));
  EXPECT_TRUE(Bool(zombie, "Attack"));
  // The attack animation's blows land through OnZombieHit: the zombie's damage each time.
  ASSERT_TRUE(Until([&] { return events.Count("PlayerZombieHit") >= 2; }, 3));
  // The marker listens from Subscribe to here. Until stops at the step that brings the second
  // blow, so health and event counts below are checked for exactly two.
  marker->Unsubscribe();
  EXPECT_FLOAT_EQ(player->hp, 100 - 2 * zombie->damage);
  EXPECT_EQ(events.Count("PlayerChangedHP"), 2);
  ASSERT_FALSE(hud->children().empty());
  // The marker turns toward the zombie: right of the player's facing is a turn of -bearing.
  Vec3 local = player->transform().InverseTransformPoint(zombie->GetPosition());
  // The factor turns radians into degrees. A zombie still at its starting place would give
  // atan2(6, 10), about 31 degrees to the right.
  float bearing = std::atan2(local.x, local.z) * 57.29578f;
  EXPECT_GT(bearing, 5);
  float roll = rf::math::ToEuler(hud->children().back()->transform().rotation()).z;
  // Angles that differ by whole turns must count as equal: a roll of 329 with a bearing of 31 sums
  // to 360, which remainder folds to 0.
  EXPECT_NEAR(std::remainder(roll + bearing, 360.0f), 0, 1.0f);
}

TEST_F(ZombieYard, AHeardPlayerIsSearchedForAndChasedOnlyWithinTheDetectionRadius) {
  Wall({0, 0, 10}, {10, 3, 0.5f});
  Bake();
  PlayerBehaviour* player = Player({0, 0, 14});
  ZombieBehaviour* zombie = Zombie({0, 0, 0}, 180);  // facing away, behind a wall
  Seconds(1.2f);                                     // the rifle comes up
  // Still idle after more than a second near the player, so the search that follows comes from the
  // shot and not from sight.
  ASSERT_EQ(State(zombie), "Idle");
  Events::FireRequested.Call();  // a shot is heard far and wide
  ASSERT_TRUE(Until([&] { return State(zombie) == "Search"; }, 0.2f));
  // The cast is unchecked and depends on searchState() returning a SearchState. The position it
  // stores should be where the player stood at the shot.
  auto* search = static_cast<zombie::SearchState*>(zombie->searchState());
  EXPECT_LT(Flat(search->playerPosition(), player->GetPosition()), 0.3f);
  EXPECT_NEAR(zombie->agent()->speed, ZombieBehaviour::MaxRunSpeed, 1e-4f);
  // Round the wall, until the player is in sight and then in reach.
  EXPECT_TRUE(Until([&] { return State(zombie) == "Chase" || State(zombie) == "Attack"; }, 8));
  // The wall stands at z = 10, so the zombie must have come nearly level with it before the player
  // was in sight or reach.
  EXPECT_GT(zombie->GetPosition().z, 9.5f);

  // A seen player beyond the detection radius is not chased.
  ZombieBehaviour* far = Zombie({30, 0, 14}, 270, [](ZombieBehaviour& z) { z.playerDetectionRadius = 20; });
  // The player is 30 m away and the radius was tuned to 20, so the ray finds the player while the
  // distance rules out a chase.
  Seconds(0.5f);
  EXPECT_TRUE(far->IsPlayerNoticedByRaycast());
  EXPECT_EQ(State(far), "Idle");
}

// Attacking starts at a shorter distance than it ends, so a small step back does not flip the
// zombie between states. The player is placed at 0.95 m to start the attack, at 1.5 m to stay in
// the band between, and at 2.5 m to leave it.
TEST_F(ZombieYard, BetweenOneAndTwoMetresAnAttackerKeepsStrikingAndAtTwoItChasesAgain) {
  Bake();
  PlayerBehaviour* player = Player({0, 0, 0.95f});
  ZombieBehaviour* zombie = Zombie({0, 0, 0});
  ASSERT_TRUE(Until([&] { return State(zombie) == "Attack"; }, 0.3f));
  EventRecorder events;
  events.Watch(Events::PlayerZombieHit);
  Teleport(player, {0, 0, 1.5f});
  Seconds(1.5f);
  EXPECT_EQ(State(zombie), "Attack");
  EXPECT_EQ(events.Count("PlayerZombieHit"), 0) << "the blows fall short of a player 1.5 m away";
  EXPECT_FLOAT_EQ(player->hp, 100);
  Teleport(player, {0, 0, 2.5f});
  ASSERT_TRUE(Until([&] { return State(zombie) == "Chase"; }, 0.2f));
}

TEST_F(ZombieYard, ABlowHitsOnlyAPlayerInsideTheStrikeSphere) {
  Bake();
  ZombieBehaviour* zombie = Zombie({0, 0, 0});
  PlayerBehaviour* player = Player({0, 0, 20});
  world.Step(kDt);
  // No state machine, no walking, no animation blows: only the blows called here.
  zombie->SetEnabled(false);
  zombie->agent()->SetEnabled(false);
  const Vec3 centre = zombie->AttackSphereCenter();
  EXPECT_NEAR(centre.z - zombie->GetPosition().z, zombie->AttackSphereOffset.z, 1e-4f);
  EXPECT_NEAR(centre.y - zombie->GetPosition().y, zombie->AttackSphereOffset.y, 1e-4f);
  // The strike sphere touches the player's capsule when their centres are no further apart than
  // the two radii added. The cases stand 5 cm to either side of that limit, straight ahead of the
  // zombie.
  const float reach = zombie->AttackSphereRadius + player->GetComponent<rf::CharacterController>()->radius;
  struct Case {
    float z;
    bool hit;
  } cases[] = {{centre.z + reach - 0.05f, true}, {centre.z + reach + 0.05f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    Teleport(player, {0, 0, c.z});
    Seconds(0.05f);
    // Health is read again for each case, so the damage of the first blow does not affect the
    // second check.
    float before = player->hp;
    zombie->OnAttack();
    EXPECT_FLOAT_EQ(player->hp, c.hit ? before - zombie->damage : before);
  }
}

TEST_F(ZombieYard, BulletsHurtByBodyAndHeadMultipliersAndAKillLeavesTheBodyForItsDieTime) {
  Player({0, 0, 40});
  // Yaw 180 turns its back to the player at z = 40, and Shoot's bullets, coming from +z, reach it
  // from behind.
  ZombieBehaviour* z = Zombie({0, 0, 0}, 180);
  Seconds(0.2f);
  EventRecorder events;
  events.Watch(Events::ZombieHeadshot);
  events.Watch(Events::ZobmieKilled);
  auto* bar = z->GetComponent<ZombieHealthBar>();
  ASSERT_TRUE(bar);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 1);
  Shoot(Chest(z), 20);
  EXPECT_FLOAT_EQ(z->hp, 80);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.8f);
  const float head = z->gameObject()->Find("Head")->GetComponent<ZombieDamagableHead>()->_damageMultiplier;
  EXPECT_GT(head, 1);
  Shoot(Head(z), 20);
  // The body shot took 20 of 100. The head shot takes 20 times the multiplier, which is read from
  // the head's own component so that the test follows the template.
  EXPECT_FLOAT_EQ(z->hp, 80 - 20 * head);
  EXPECT_EQ(events.Count("ZombieHeadshot"), 1);
  while (z->IsAlive() && z->hp > 0) Shoot(Chest(z), 20);
  EXPECT_FALSE(z->IsAlive());
  EXPECT_EQ(events.Count("ZobmieKilled"), 1);
  EXPECT_FALSE(z->GetComponent<rf::CharacterController>()->enabled());
  EXPECT_FALSE(z->agent()->enabled());
  EXPECT_FALSE(z->gameObject()->Find("HealthBar")->activeSelf());
  // A head shot on the dead body: a head shot, no damage, no second death.
  float hp = z->hp;
  Seconds(1.5f);  // fallen by the death animation
  rf::GameObject* headBone = z->gameObject()->Find("Head");
  EXPECT_LT(headBone->transform().position().y, 0.7f);
  Vec3 h = headBone->transform().position();
  rf::GameObject* o = world.CreateObjectUnderConstruction("Bullet");
  o->transform().SetPosition(h + Vec3(0, 3, 0));  // from above: the head, not the body lying beside it
  o->transform().LookAt(h);
  auto* b = o->AddComponent<PlayerBullet>();
  b->damage = 20;
  b->lifeTime = 1;
  b->hitLayers = rf::layers::Mask({"Default", "EnemyDamagable"});
  world.FinishConstruction(o);
  Seconds(0.1f);
  EXPECT_EQ(z->hp, hp);
  // One from the living zombie and one from the corpse: the head still reports hits after death,
  // while health and the kill count stay as they were.
  EXPECT_EQ(events.Count("ZombieHeadshot"), 2);
  EXPECT_EQ(events.Count("ZobmieKilled"), 1);
  // A handle turns false when its object is destroyed, whereas z would be left dangling. The 1.6 s
  // already stepped since the death add to dieTime, so the removal is due by the end of this wait.
  rf::Handle<rf::GameObject> body(z->gameObject());
  Seconds(z->dieTime);
  EXPECT_FALSE(body);
}

// Each case gets a fresh zombie at the same spot, destroyed before the next one. A grenade needs
// no driving player, while the same vehicle collision kills or does nothing depending on
// IsDrivingVehicle.
TEST_F(ZombieYard, AGrenadeKillsAtFullHealthAndACarOnlyWhileThePlayerDrives) {
  PlayerBehaviour* player = Player({0, 0, 40});
  struct Case {
    const char* what;
    bool grenade, driving, dies;
  } cases[] = {
      {"a grenade at full health", true, false, true},
      {"a car driven by the player", false, true, true},
      {"an empty car walked into", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZombieBehaviour* z = Zombie({0, 0, 0}, 180);
    world.Step(kDt);
    player->IsDrivingVehicle = c.driving;
    if (c.grenade)
      z->OnGrenadeHit(nullptr);
    else
      z->OnVehicleCollision();
    // Cleared so that the next case starts with the player on foot.
    player->IsDrivingVehicle = false;
    EXPECT_EQ(!z->IsAlive(), c.dies);
    world.Destroy(z->gameObject());
    world.Step(kDt);
  }
}

TEST_F(ZombieYard, ThePlayersDeathFreezesEveryLivingZombie) {
  Bake();
  PlayerBehaviour* player = Player({0, 0, 8});
  ZombieBehaviour* near = Zombie({0, 0, 0});
  ZombieBehaviour* dead = Zombie({4, 0, 0});
  world.Step(kDt);
  // Killed before the player dies, so the check below shows that the player's death does not
  // replace the Death state.
  dead->OnGrenadeHit(nullptr);
  ASSERT_TRUE(Until([&] { return State(near) == "Chase"; }, 0.3f));
  ASSERT_TRUE(Until([&] { return State(near) == "Attack"; }, 5));
  player->Die();
  // No step lies between Die and this check: the state has to change within the call itself.
  EXPECT_EQ(State(near), "PlayerDied");
  EXPECT_EQ(State(dead), "Death");
  for (const char* b : {"Walk", "Run", "Attack"}) EXPECT_FALSE(Bool(near, b)) << b;
  Vec3 at = near->GetPosition();
  Seconds(1);
  EXPECT_LT(Flat(near->GetPosition(), at), 0.05f);
  EXPECT_EQ(State(near), "PlayerDied");
}

TEST_F(ZombieYard, AZombiesDeathLeavesTheSoldierWavesAlone) {
  Player({0, 0, -80});
  rf::GameObject* o = world.CreateObjectUnderConstruction("Waves");
  auto* waves = o->AddComponent<EnemyGenerator>();
  for (float x : {0.0f, 3.0f}) {
    rf::GameObject* p = world.CreateObject("SpawnPoint");
    p->transform().SetPosition({x, 0, 30});
    // Two waves of one soldier each. If the zombie's death were counted as a soldier's, the alive
    // count would fall to zero and the wave index could move on.
    waves->generationWaves.push_back(GenerationWave{soldierTemplate, {rf::Handle<rf::GameObject>(p)}});
  }
  world.FinishConstruction(o);
  ZombieBehaviour* z = Zombie({10, 0, 0});
  world.Step(kDt);
  // One step is enough for the first wave to spawn, which gives the count and index that must
  // survive the zombie's death.
  ASSERT_EQ(waves->aliveEnemies(), 1);
  const int wave = waves->currentWaveIndex();
  z->OnGrenadeHit(nullptr);
  Seconds(0.2f);
  EXPECT_FALSE(z->IsAlive());
  EXPECT_EQ(waves->aliveEnemies(), 1);
  EXPECT_EQ(waves->currentWaveIndex(), wave);
}

TEST_F(ZombieYard, APatrollingZombieWalksItsRouteAndRunsOnlyWhenItSeesThePlayer) {
  Bake();
  rf::GameObject* a = world.CreateObject("A");
  a->transform().SetPosition({-6, 0, 0});
  rf::GameObject* b = world.CreateObject("B");
  b->transform().SetPosition({6, 0, 0});
  PlayerBehaviour* player = Player({0, 0, -30});
  ZombieBehaviour* z = Zombie({-6, 0, 0}, 90, [&](ZombieBehaviour& zz) {
    // The zombie starts on waypoint A facing +X, towards B 12 m away. The route is set in tune,
    // before the first step, which already has to show Patrol.
    zz.waypoints = {{rf::Handle<rf::GameObject>(a), 0}, {rf::Handle<rf::GameObject>(b), 0.5f}};
  });
  world.Step(kDt);
  EXPECT_EQ(State(z), "Patrol");
  EXPECT_TRUE(Bool(z, "Walk"));
  EXPECT_NEAR(z->agent()->speed, ZombieBehaviour::MaxWalkSpeed, 1e-4f);
  // Being within a metre of B proves it walked the route, and it is still heading along +X when
  // the player appears ahead.
  ASSERT_TRUE(Until([&] { return Flat(z->GetPosition(), {6, 0, 0}) < 1.0f; }, 10));
  Teleport(player, {12, 0, 0});  // straight ahead on the route, 6 m on
  ASSERT_TRUE(Until([&] { return State(z) == "Chase"; }, 1));
  EXPECT_FALSE(Bool(z, "Walk"));
  EXPECT_TRUE(Bool(z, "Run"));
}

}  // namespace
}  // namespace rimfire::test
