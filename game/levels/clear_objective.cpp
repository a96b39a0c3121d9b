#include "game/levels/clear_objective.h"

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/core/game_manager.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/soldiers/enemy_generator.h"
#include "game/enemies/zombies/zombie_behaviour.h"

namespace rimfire {

void ClearObjective::Start() {
  _startTime = float(rf::Time().time);
  if (generators.empty())
    for (EnemyGenerator* g : world().FindComponents<EnemyGenerator>()) generators.emplace_back(g);
  // Soldiers that started before this component did are counted from here on.
  for (EnemyBehaviour* e : world().FindComponents<EnemyBehaviour>()) OnEnemyCreated(e);
  for (ZombieBehaviour* z : world().FindComponents<ZombieBehaviour>()) OnZombieCreated(z);
  Subscribe(true);
}

void ClearObjective::OnDestroy() {
  Subscribe(false);
  Base::OnDestroy();
}

void ClearObjective::Subscribe(bool on) {
  if (on == _subscribed) return;
  _subscribed = on;
  Link(Events::EnemyCreated, Bind<&ClearObjective::OnEnemyCreated>(this), on);
  Link(Events::EnemyKilled, Bind<&ClearObjective::OnEnemyKilled>(this), on);
  Link(Events::EnemyHeadshot, Bind<&ClearObjective::OnEnemyHeadshot>(this), on);
  Link(Events::ZombieCreated, Bind<&ClearObjective::OnZombieCreated>(this), on);
  Link(Events::ZobmieKilled, Bind<&ClearObjective::OnZombieKilled>(this), on);
  Link(Events::ZombieHeadshot, Bind<&ClearObjective::OnEnemyHeadshot>(this), on);
  Link(Events::PlayerFire, Bind<&ClearObjective::OnPlayerFire>(this), on);
}

void ClearObjective::OnEnemyCreated(EnemyBehaviour* enemy) {
  if (!enemy) return;
  for (auto& s : _soldiers)
    if (s.Get() == enemy) return;  // once per soldier, however it was found
  _soldiers.emplace_back(enemy);
  enemy->onHpChanged.Add(Bind<&ClearObjective::OnEnemyHit>(this));
}

void ClearObjective::OnZombieCreated(ZombieBehaviour* zombie) {
  if (!zombie) return;
  for (auto& z : _zombies)
    if (z.Get() == zombie) return;
  _zombies.emplace_back(zombie);
  zombie->onHpChanged.Add(Bind<&ClearObjective::OnEnemyHit>(this));
}

void ClearObjective::OnEnemyKilled(EnemyBehaviour*) {
  if (!_cleared) ++_stats.kills;
}

bool ClearObjective::WavesSpent() const {
  // Once the last wave is out no other can come: hand-placed soldiers' deaths count toward the
  // waves too, so the count may end below zero and the index on the last wave.
  for (auto& h : generators)
    if (EnemyGenerator* g = h.Get(); g && !g->AllWavesSpawned()) return false;
  return true;
}

void ClearObjective::Update() {
  if (_cleared || GameManager::IsGameFinished) return;
  if (!WavesSpent()) return;
  for (auto& s : _soldiers)
    if (EnemyBehaviour* e = s.Get(); e && e->IsAlive()) return;
  for (auto& z : _zombies)
    if (ZombieBehaviour* e = z.Get(); e && e->IsAlive()) return;
  Clear();
}

void ClearObjective::Clear() {
  _cleared = true;
  _stats.seconds = float(rf::Time().time) - _startTime;
  // The match is over: the pause panel stays shut, the world holds still behind the panel and
  // the cursor is free for its buttons (Replay and Home set the time going again).
  GameManager::IsGameFinished = true;
  rf::Time().timeScale = 0;
  rf::Input().SetCursorLocked(false);
  rf::Input().SetCursorVisible(true);
  if (Cleared* panel = Cleared::GetInstance()) panel->ShowResults(_stats);
}

bool ClearObjective::WriteState(nlohmann::json& out) const {
  out["cleared"] = _cleared;
  out["kills"] = _stats.kills;
  out["headshots"] = _stats.headshots;
  out["shots"] = _stats.shots;
  out["hits"] = _stats.hits;
  return true;
}

void ClearObjective::Register() {
  rf::RegisterComponent<ClearObjective>().Field("generators", &ClearObjective::generators);
  Cleared::Register();
}

}  // namespace rimfire
