// Soldiers in a small real yard: what they see and hear, how they move and fight, how hits
// land on their body zones, how the floating bar follows them, and the tuning checks.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/reflect.h"
#include "game/enemies/soldiers/enemy_damagable.h"
#include "game/enemies/soldiers/enemy_health_bar.h"
#include "game/enemies/soldiers/enemy_weapon.h"
#include "game/projectiles/bullet.h"
#include "tests/soldiers/soldier_scene.h"

namespace rimfire::test {
namespace {

using rf::Vec3;

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST_F(SoldierYard, APlayerSeenInTheConeIsChasedThenShotAt) {
  Bake();
  PlayerBehaviour* player = Player({0, 0, 45});
  EnemyBehaviour* soldier = Soldier({0, 0, 0});
  ASSERT_TRUE(player && soldier);
  EventRecorder events;
  // 45 m away, beyond the outer attack radius: the soldier runs toward the player...
  ASSERT_TRUE(Until([&] { return State(soldier) == "Chase"; }, 0.5f));
  // ...until the player is inside the inner radius, then stands and fires.
  ASSERT_TRUE(Until([&] { return State(soldier) == "Attack"; }, 6));
  EXPECT_LE(soldier->GetDistanceToPlayer(), soldier->InnerAttackRadius + 0.5f);
  EXPECT_GT(soldier->GetDistanceToPlayer(), soldier->InnerAttackRadius - 3);
  ASSERT_TRUE(Until([&] { return player->hp < 100; }, 3));
  EXPECT_GE(events.Count("PlayerBulletHit"), 1);
  // A player standing still is hit by every shot at the weapon's pace.
  float before = player->hp;
  const float every = soldier->WeaponSettings.Weapon->ShootFrequency;
  Seconds(3 * every + 0.1f);
  EXPECT_LE(player->hp, before - 30);
}

TEST_F(SoldierYard, EachShotGoesWhereThePlayerWasTheShotDelayBefore) {
  Bake();
  PlayerBehaviour* player = Player({-3, 0, 15});
  EnemyBehaviour* soldier = Soldier({0, 0, 0}, 0, [](EnemyBehaviour& s) { s.WeaponSettings.TimeBeforeShot = 0.1f; });
  soldier->WeaponSettings.Weapon->ShootFrequency = 0.14f;
  ASSERT_TRUE(Until([&] { return State(soldier) == "Attack"; }, 0.5f));
  // The player side-steps at 3 m/s; each new bullet's line is followed to the player's plane.
  std::vector<float> xs;  // the player's x, frame by frame
  std::vector<rf::Handle<EnemyBullet>> seen;
  int shots = 0;
  for (int frame = 0; frame < 100; ++frame) {
    float x = -3 + 3 * kDt * float(frame);
    Teleport(player, {x, 0, 15});
    xs.push_back(x);
    world.Step(kDt);
    for (EnemyBullet* b : world.FindComponents<EnemyBullet>()) {
      bool old = false;
      for (auto& h : seen) old = old || h.Get() == b;
      if (old) continue;
      seen.emplace_back(b);
      Vec3 from = b->transform().position(), dir = b->startDirection();
      if (from.z > 14) continue;  // already past the player's plane
      float t = (15 - b->transform().position().z) / dir.z;
      Vec3 at = from + dir * t;
      EXPECT_NEAR(at.y, 1.5f, 0.05f);
      // The first shot comes as the attack begins, at the player itself; from then on 0.1 s
      // (six frames) behind: the aim froze on where the player was.
      float then = shots == 0 ? x : xs[size_t(std::max(0, frame - 6))];
      EXPECT_NEAR(at.x, then, 0.08f) << "shot at frame " << frame;
      if (shots > 0) {
        EXPECT_GT(std::abs(at.x - x), 0.2f);
      }
      ++shots;
    }
  }
  EXPECT_GE(shots, 10);  // about seven a second
  EXPECT_LE(shots, 13);
}

TEST_F(SoldierYard, AQuietPlayerBehindAWallIsNotSeen) {
  Wall({0, 0, 10}, {10, 3, 0.5f});
  Bake();
  PlayerBehaviour* player = Player({0, 0, 14});
  EnemyBehaviour* soldier = Soldier({0, 0, 0});
  Seconds(2);
  EXPECT_TRUE(soldier->IsPlayerInFieldOfView());
  EXPECT_FALSE(soldier->IsPlayerNoticedByRaycast());
  EXPECT_EQ(State(soldier), "Idle");
  EXPECT_EQ(player->hp, 100);
}

TEST_F(SoldierYard, FiringBehindAWallIsHeardAndTheSpotSearched) {
  Wall({0, 0, 10}, {10, 3, 0.5f});
  Bake();
  Player({0, 0, 14});
  EnemyBehaviour* soldier = Soldier({0, 0, 0}, 180);  // facing away
  Seconds(1.2f);                                      // the rifle comes up
  ASSERT_EQ(State(soldier), "Idle");
  Events::FireRequested.Call();
  ASSERT_TRUE(Until([&] { return State(soldier) == "Search"; }, 0.2f));
  auto* search = static_cast<SearchState*>(soldier->searchState());
  EXPECT_LT(Flat(search->playerPosition(), {0, 0, 14}), 0.3f);
  // Round the wall toward the shot, until the player comes into sight and is attacked.
  float nearest = 100;
  bool attacked = Until(
      [&] {
        nearest = std::min(nearest, Flat(soldier->GetPosition(), {0, 0, 14}));
        return State(soldier) == "Attack";
      },
      8);
  EXPECT_TRUE(attacked);
  EXPECT_LT(nearest, 9);
  EXPECT_GT(soldier->GetPosition().z, 9);  // it went round the wall, not through it
}

TEST_F(SoldierYard, ALostPlayerIsSearchedForAndTheSoldierThenIdles) {
  Wall({0, 0, 10}, {8, 3, 0.5f});   // hides the first hiding place from the soldier
  Wall({8, 0, 20}, {12, 3, 0.5f});  // hides the second from the first
  Bake();
  PlayerBehaviour* player = Player({8, 0, 14});
  EnemyBehaviour* soldier = Soldier({0, 0, 0});
  ASSERT_TRUE(Until([&] { return State(soldier) == "Attack"; }, 0.5f));
  Teleport(player, {0, 0, 14});
  ASSERT_TRUE(Until([&] { return State(soldier) == "Search"; }, 0.2f));
  Teleport(player, {12, 0, 25});  // silently on to somewhere unseen from the searched spot
  ASSERT_TRUE(Until([&] { return State(soldier) == "Idle"; }, 10));
  EXPECT_LE(Flat(soldier->GetPosition(), {0, 0, 14}), SearchState::stopDistance + 0.05f);
  Seconds(1);
  EXPECT_EQ(State(soldier), "Idle");  // idles where it searched; no patrol to go back to
}

TEST_F(SoldierYard, AStrafingAttackerStepsLeftThenRightWhileFiring) {
  Bake();
  PlayerBehaviour* player = Player({0, 0, 15});
  EnemyBehaviour* soldier =
      Soldier({0, 0, 0}, 0, [](EnemyBehaviour& s) { s.AI_Behaviour.AttackMotion = AttackMotion::Strafe; });
  ASSERT_TRUE(Until([&] { return State(soldier) == "StrafeAttack"; }, 0.5f));
  Vec3 start = soldier->GetPosition();
  Seconds(0.7f);
  Vec3 right = soldier->transform().right();
  float sideways = glm::dot(soldier->GetPosition() - start, right);
  EXPECT_LT(sideways, -1.5f);  // about 3 m/s to its left
  Vec3 turn = soldier->GetPosition();
  Seconds(0.6f);
  EXPECT_GT(glm::dot(soldier->GetPosition() - turn, soldier->transform().right()), 1);
  EXPECT_LT(player->hp, 100);
}

TEST_F(SoldierYard, ThePlayersDeathFreezesEveryLivingSoldier) {
  Wall({20, 0, 10}, {10, 3, 0.5f});
  Wall({-10, 0, 0}, {0.5f, 3, 60});  // the patrol walks behind it
  Bake();
  PlayerBehaviour* player = Player({0, 0, 15});
  rf::GameObject* a = world.CreateObject("A");
  a->transform().SetPosition({-20, 0, -20});
  rf::GameObject* b = world.CreateObject("B");
  b->transform().SetPosition({-20, 0, 20});
  EnemyBehaviour* attacker = Soldier({0, 0, 0});
  EnemyBehaviour* patroller = Soldier({-20, 0, 0}, 90, [&](EnemyBehaviour& s) {
    s.PatrollingSettings.Waypoints = {{a, 0}, {b, 0}};
  });
  EnemyBehaviour* idler = Soldier({20, 0, 20}, 0);  // behind the wall, sees nothing
  EnemyBehaviour* dead = Soldier({5, 0, -5}, 0);
  Seconds(0.5f);
  dead->OnGrenadeHit(nullptr);
  ASSERT_EQ(State(attacker), "Attack");
  ASSERT_EQ(State(patroller), "Patrol");
  ASSERT_EQ(State(idler), "Idle");
  player->Die();
  for (EnemyBehaviour* s : {attacker, patroller, idler}) EXPECT_EQ(State(s), "PlayerDied");
  EXPECT_EQ(State(dead), "Death");
  Seconds(0.4f);  // the agents brake within a few frames
  Vec3 at[] = {attacker->GetPosition(), patroller->GetPosition(), idler->GetPosition()};
  Seconds(2.5f);  // bullets already in the air are gone by now
  EXPECT_EQ(world.FindComponent<EnemyBullet>(), nullptr);
  EnemyBehaviour* all[] = {attacker, patroller, idler};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(State(all[i]), "PlayerDied");
    EXPECT_LT(Flat(all[i]->GetPosition(), at[i]), 0.05f) << i;
  }
}

TEST_F(SoldierYard, SoldiersGoRoundWallsEachOtherAndThePlayer) {
  Wall({0, 0, 10}, {16, 3, 0.5f});
  Bake();
  PlayerBehaviour* player = Player({0, 0, 13});
  std::vector<EnemyBehaviour*> soldiers;
  for (float x : {-1.0f, 0.0f, 1.0f})
    soldiers.push_back(
        Soldier({x, 0, 0}, 0, [](EnemyBehaviour& s) { s.AI_Behaviour.SearchSettings = SearchSettings::Search; }));
  Seconds(1.2f);
  // The player stands behind the wall and fires: all three come looking.
  float closestPair = 100, closestToPlayer = 100;
  for (int frame = 0; frame < 420; ++frame) {
    if (frame % 20 == 0) Events::FireRequested.Call();
    world.Step(kDt);
    for (size_t i = 0; i < soldiers.size(); ++i) {
      Vec3 p = soldiers[i]->GetPosition();
      EXPECT_FALSE(std::abs(p.x) < 8 && std::abs(p.z - 10) < 0.25f) << "inside the wall at frame " << frame;
      closestToPlayer = std::min(closestToPlayer, Flat(p, player->GetPosition()));
      for (size_t j = i + 1; j < soldiers.size(); ++j)
        closestPair = std::min(closestPair, Flat(p, soldiers[j]->GetPosition()));
    }
  }
  EXPECT_GT(closestPair, 0.6f);
  EXPECT_GT(closestToPlayer, 0.6f);
  EXPECT_LT(player->hp, 100);  // and found the player round the end of the wall
}

// ---------------------------------------------------------------- hits

TEST_F(SoldierYard, ThePlayersRifleHurtsTheSoldierItAimsAt) {
  // Aimed along the body's look point at chest height from 14 m, the rifle's bullets cross the
  // soldier just under the chin: the torso zone reaches up to the head, with no gap at the neck.
  Bake();
  PlayerBehaviour* player = Player({0, 0, -14}, 0);
  EnemyBehaviour* soldier = Soldier({0, 0, 0}, 180, [](EnemyBehaviour& s) { s.InnerAttackRadius = 0; });
  Seconds(1.2f);  // the rifle comes up
  for (int i = 0; i < 60; ++i) {
    Events::FireRequested.Call();
    world.Step(kDt);
  }
  EXPECT_LT(player->CurrentWeaponBehaviour()->BulletsInMag, 30);
  EXPECT_LE(soldier->hp, 100 - 20 * 5);  // every shot of that second struck
}

class SoldierHits : public SoldierYard {
 protected:
  /// A player bullet of `damage` flying at `target` from 3 m in front of it.
  void Shoot(Vec3 target, float damage, rf::LayerMask layers) {
    rf::GameObject* o = world.CreateObjectUnderConstruction("Bullet");
    o->transform().SetPosition(target + Vec3(0, 0, 3));
    o->transform().LookAt(target);
    auto* b = o->AddComponent<PlayerBullet>();
    b->speed = 100;
    b->damage = damage;
    b->lifeTime = 1;
    b->hitLayers = layers;
    world.FinishConstruction(o);
    Seconds(0.1f);
  }
  // The middles of the torso and head zones, wherever the body lies.
  Vec3 Chest(EnemyBehaviour* s) { return s->gameObject()->Find("Spine")->transform().TransformPoint({0, 0.2f, 0}); }
  Vec3 Head(EnemyBehaviour* s) { return s->gameObject()->Find("Head")->transform().TransformPoint({0, 0.11f, 0}); }
};

TEST_F(SoldierHits, BodyAndHeadZonesApplyTheirMultipliers) {
  const rf::LayerMask zones = rf::layers::Mask({"Default", "EnemyDamagable", "Vehicle"});
  struct Case {
    const char* what;
    bool head;
    rf::LayerMask layers;
    float hpAfter;
    int headshots;
  };
  const Case cases[] = {
      {"a chest hit takes the bullet's damage", false, zones, 80, 0},
      {"a head hit takes four times as much and is a head shot", true, zones, 20, 1},
      {"the mover's capsule is no hit zone", false, rf::layers::Mask({"Enemy"}), 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnemyBehaviour* s = Soldier({6, 0, 9}, 180);  // facing the shooter, away from the origin
    Seconds(0.2f);
    EventRecorder events;
    events.Watch(Events::EnemyHeadshot);
    int changes = 0;
    struct Counter {
      int* n;
      void Bump() { ++*n; }
    } counter{&changes};
    s->onHpChanged.Add(Bind<&Counter::Bump>(&counter));
    Shoot(c.head ? Head(s) : Chest(s), 20, c.layers);
    EXPECT_FLOAT_EQ(s->hp, c.hpAfter);
    EXPECT_EQ(changes, c.hpAfter < 100 ? 1 : 0);
    EXPECT_EQ(events.Count("EnemyHeadshot"), c.headshots);
    s->onHpChanged.Remove(Bind<&Counter::Bump>(&counter));
    world.Destroy(s->gameObject());
    Seconds(0.05f);
  }
}

TEST_F(SoldierHits, AHitJerksTheUpperBodyBackForAMoment) {
  EnemyBehaviour* hit = Soldier({0, 0, 0}, 180);
  EnemyBehaviour* calm = Soldier({4, 0, 0}, 180);
  Seconds(0.3f);
  auto lean = [](EnemyBehaviour* s) { return s->gameObject()->Find("Spine")->transform().forward().y; };
  Shoot(Chest(hit), 20, rf::layers::Mask({"EnemyDamagable"}));  // 0.1 s of frames after the hit
  EXPECT_GT(lean(hit) - lean(calm), 0.08f);  // chest up, shoulders back
  Seconds(0.3f);
  EXPECT_NEAR(lean(hit), lean(calm), 0.01f);
}

TEST_F(SoldierHits, AKillDropsTheBodyAndRifleAndAHeadShotOnTheBodyStillCounts) {
  PlayerBehaviour* player = Player({0, 0, 40});
  (void)player;
  rf::GameObject* reward = world.CreateObject("Reward");
  reward->SetActive(false);
  EnemyBehaviour* s = Soldier({0, 0, 0}, 180, [&](EnemyBehaviour& e) {
    e.hp = 40;
    e.newEnemy = reward;
  });
  Seconds(0.2f);
  EventRecorder events;
  events.Watch(Events::EnemyKilled);
  events.Watch(Events::EnemyHeadshot);
  const rf::LayerMask zones = rf::layers::Mask({"Default", "EnemyDamagable"});
  Shoot(Chest(s), 20, zones);
  EXPECT_TRUE(s->IsAlive());
  Vec3 head = Head(s);
  Shoot(Chest(s), 20, zones);  // exactly 0 kills
  EXPECT_FALSE(s->IsAlive());
  EXPECT_TRUE(reward->activeSelf());
  EXPECT_EQ(events.Count("EnemyKilled"), 1);
  EXPECT_FALSE(s->GetComponent<rf::CharacterController>()->enabled());
  EXPECT_FALSE(s->GetComponent<rf::Animator>()->enabled());
  rf::GameObject* rifle = world.FindComponent<EnemyWeapon>()->gameObject();
  EXPECT_EQ(rifle->parent(), nullptr);  // dropped, falling on its own body
  Seconds(1.5f);
  // The ragdoll has fallen: the head lies near the ground, and so does the rifle.
  EXPECT_LT(s->gameObject()->Find("Head")->transform().position().y, 0.6f);
  EXPECT_LT(rifle->transform().position().y, 0.5f);
  EXPECT_LT(head.y - s->gameObject()->Find("Head")->transform().position().y, 2.5f);
  float hp = s->hp;
  Vec3 h = Head(s);
  rf::GameObject* o = world.CreateObjectUnderConstruction("Bullet");
  // From beyond the crown, along the body, so nothing but the head is in the way.
  Vec3 crown = glm::normalize(h - s->gameObject()->Find("Head")->transform().position());
  o->transform().SetPosition(h + crown * 3.0f);
  o->transform().LookAt(h);
  auto* b = o->AddComponent<PlayerBullet>();
  b->damage = 20;
  b->lifeTime = 1;
  b->hitLayers = zones;
  world.FinishConstruction(o);
  Seconds(0.1f);
  EXPECT_EQ(s->hp, hp);
  EXPECT_EQ(events.Count("EnemyHeadshot"), 1);
  EXPECT_EQ(events.Count("EnemyKilled"), 1);
  // The body and the rifle are removed after the die time.
  rf::Handle<rf::GameObject> body(s->gameObject()), gun(rifle);
  Seconds(s->DeathSettings.EnemyDieTime);
  EXPECT_FALSE(body);
  EXPECT_FALSE(gun);
}

TEST_F(SoldierHits, GrenadesKillOutrightAndVehiclesOnlyWhileThePlayerDrives) {
  PlayerBehaviour* player = Player({0, 0, 60});
  rf::GameObject* reward = world.CreateObject("Reward");
  reward->SetActive(false);
  EnemyBehaviour* a = Soldier({0, 0, 0}, 0, [&](EnemyBehaviour& e) { e.newEnemy = reward; });
  EnemyBehaviour* b = Soldier({5, 0, 0});
  Seconds(0.1f);
  a->OnVehicleCollision();
  EXPECT_TRUE(a->IsAlive());
  a->OnGrenadeHit(nullptr);
  EXPECT_FALSE(a->IsAlive());
  EXPECT_EQ(a->hp, 100);
  EXPECT_FALSE(reward->activeSelf());  // only a bullet kill brings the next soldier
  player->IsDrivingVehicle = true;
  b->OnVehicleCollision();
  EXPECT_FALSE(b->IsAlive());
  player->IsDrivingVehicle = false;
}

// ---------------------------------------------------------------- the health bar

TEST_F(SoldierYard, TheHealthBarShowsHealthFacesThePlayerAndHidesAtDeath) {
  PlayerBehaviour* player = Player({0, 0, 10});
  EnemyBehaviour* s = Soldier({0, 0, 0}, 90);
  auto* bar = s->GetComponent<EnemyHealthBar>();
  ASSERT_TRUE(bar);
  Seconds(0.1f);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 1);
  rf::GameObject* holder = bar->holder.Get();
  struct Case {
    Vec3 player;
    const char* what;
  };
  for (const Case& c : {Case{{0, 0, 10}, "ahead"}, Case{{-10, 0, 0}, "to the left"}, Case{{3, 0, -6}, "behind"},
                        Case{{0.5f, 12, 4}, "high above"}}) {
    SCOPED_TRACE(c.what);
    Teleport(player, c.player);
    Seconds(0.05f);
    Vec3 f = holder->transform().forward();
    Vec3 to = c.player - holder->transform().position();
    to.y = 0;
    EXPECT_NEAR(f.y, 0, 1e-4);  // never tilts
    EXPECT_GT(glm::dot(f, glm::normalize(to)), 0.999f);
  }
  s->hp = 75;
  bar->UpdateHP();
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.75f);
  s->OnGrenadeHit(nullptr);
  EXPECT_FALSE(holder->activeSelf());
  Seconds(1);
  EXPECT_TRUE(s->gameObject()->activeSelf());  // the body still lies there
  EXPECT_FALSE(holder->activeInHierarchy());
}

// ---------------------------------------------------------------- tuning

TEST(SoldierTuning, RadiiAndShotDelayAreCorrectedWithTheirMessages) {
  RegisterTypes();
  struct Case {
    const char* what;
    std::function<void(EnemyBehaviour&)> edit;
    float inner, outer, detection, before;
    int errors;
  };
  const Case cases[] = {
      {"equal radii and detection",
       [](EnemyBehaviour& s) { s.InnerAttackRadius = s.OuterAttackRadius = s.MaxPlayerDetectionRadius = 40; }, 40,
       40.1f, 40.2f, 0.1f, 2},
      {"a negative inner radius", [](EnemyBehaviour& s) { s.InnerAttackRadius = -1; }, 0, 40, 150, 0.1f, 1},
      {"a negative shot delay", [](EnemyBehaviour& s) { s.WeaponSettings.TimeBeforeShot = -0.5f; }, 35, 40, 150, 0, 1},
      {"zero passes",
       [](EnemyBehaviour& s) {
         s.InnerAttackRadius = 0, s.OuterAttackRadius = 0.5f, s.WeaponSettings.TimeBeforeShot = 0;
       },
       0, 0.5f, 150, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rf::World world;
    rf::GameObject* o = world.CreateObjectUnderConstruction("Soldier");
    auto* s = o->AddComponent<EnemyBehaviour>();
    c.edit(*s);
    rf::LogCapture log;
    EXPECT_EQ(rf::ValidateComponent(*s), c.errors == 0);
    EXPECT_FLOAT_EQ(s->InnerAttackRadius, c.inner);
    EXPECT_FLOAT_EQ(s->OuterAttackRadius, c.outer);
    EXPECT_FLOAT_EQ(s->MaxPlayerDetectionRadius, c.detection);
    EXPECT_FLOAT_EQ(s->WeaponSettings.TimeBeforeShot, c.before);
    EXPECT_EQ(int(log.Messages(rf::LogLevel::Error).size()), c.errors);
  }
}

}  // namespace
}  // namespace rimfire::test
