#pragma once
// Waves of soldiers: the first wave spawns when the scene starts, the next one each time the
// count of living soldiers drops to zero. The count follows EnemyKilled, whichever soldier died.
#include <vector>

#include "engine/scene/asset_ref.h"
#include "game/core/base.h"

namespace rimfire {

class EnemyBehaviour;

struct GenerationWave {
  rf::TemplateRef enemyTemplate;                        // root carries an EnemyBehaviour
  std::vector<rf::Handle<rf::GameObject>> spawnPoints;  // one soldier at each, with its pose
};

class EnemyGenerator : public Base {
 public:
  static constexpr const char* kTypeName = "EnemyGenerator";
  std::vector<GenerationWave> generationWaves;

  void Start() override;
  void OnDestroy() override;
  /// Spawns the current wave; nothing once every wave is spent.
  void SpawnEnemies();
  void OnEnemyKilled(EnemyBehaviour* enemy);

  int currentWaveIndex() const { return _currentWaveIndex; }
  int aliveEnemies() const { return _aliveEnemies; }
  /// True once the last wave has spawned (or there are none).
  bool AllWavesSpawned() const { return _currentWaveIndex >= int(generationWaves.size()) - 1; }
  bool WriteState(nlohmann::json& out) const override;
  static void Register();

 private:
  void Subscribe(bool on);
  int _currentWaveIndex = 0;
  int _aliveEnemies = 0;
  bool _subscribed = false;
};

}  // namespace rimfire
