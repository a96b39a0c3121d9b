/*
 * Spawns soldiers wave by wave from one index and one counter. Start spawns the first wave and
 * then listens for kills; each kill lowers the counter, and the one that brings it to zero
 * advances the index and spawns again.
 */
#include "game/enemies/soldiers/enemy_generator.h"

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"

namespace rimfire {

void EnemyGenerator::Start() {
  SpawnEnemies();
  Subscribe(true);
}

void EnemyGenerator::OnDestroy() {
  Subscribe(false);
  Base::OnDestroy();
}

void EnemyGenerator::Subscribe(bool on) {
  // Repeated calls with the same value do nothing, so the handler is linked at most once and is
  // unlinked only if it was linked.
  if (on == _subscribed) return;
  _subscribed = on;
  Link(Events::EnemyKilled, Bind<&EnemyGenerator::OnEnemyKilled>(this), on);
}

void EnemyGenerator::SpawnEnemies() {
  if (_currentWaveIndex >= int(generationWaves.size())) return;
  const GenerationWave& wave = generationWaves[size_t(_currentWaveIndex)];
  for (const auto& point : wave.spawnPoints) {
    rf::GameObject* p = point.Get();
    if (!p) continue;
    // A point or template missing from the scene spawns nobody, so the count never waits for them.
    if (wave.enemyTemplate.Instantiate(world(), p->transform().position(), p->transform().rotation())) ++_aliveEnemies;
  }
}

void EnemyGenerator::OnEnemyKilled(EnemyBehaviour*) {
  // With three soldiers alive, the first two kills return here and the third starts the next wave.
  if (--_aliveEnemies != 0) return;
  ++_currentWaveIndex;
  SpawnEnemies();
}

bool EnemyGenerator::WriteState(nlohmann::json& out) const {
  out["wave"] = _currentWaveIndex;
  out["alive"] = _aliveEnemies;
  return true;
}

void EnemyGenerator::Register() {
  rf::RegisterRecord<GenerationWave>("GenerationWave")
      .Field("enemyTemplate", &GenerationWave::enemyTemplate)
      .Field("spawnPoints", &GenerationWave::spawnPoints);
  rf::RegisterComponent<EnemyGenerator>().Field("generationWaves", &EnemyGenerator::generationWaves);
}

}  // namespace rimfire
