#pragma once
// A level's objective of clearing it of soldiers and zombies: met once every wave of the
// level's generators is spent and no soldier or zombie is left alive. The world then stops behind the cleared
// panel, which shows the run's time, kills, head shots and accuracy.
#include <vector>

#include "game/core/base.h"
#include "game/ui/hud/cleared_panel.h"

namespace rimfire {

class EnemyBehaviour;
class EnemyGenerator;
class ZombieBehaviour;

class ClearObjective : public Base {
 public:
  static constexpr const char* kTypeName = "ClearObjective";
  /// The generators whose waves must be spent (none listed: every generator of the scene when
  /// the objective starts).
  std::vector<rf::Handle<EnemyGenerator>> generators;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  bool WriteState(nlohmann::json& out) const override;

  void OnEnemyCreated(EnemyBehaviour* enemy);
  void OnEnemyKilled(EnemyBehaviour* enemy);
  void OnEnemyHeadshot() { ++_stats.headshots; }
  void OnPlayerFire() { ++_stats.shots; }
  void OnEnemyHit() { ++_stats.hits; }
  void OnZombieCreated(ZombieBehaviour* zombie);
  void OnZombieKilled(ZombieBehaviour*) { OnEnemyKilled(nullptr); }

  bool IsCleared() const { return _cleared; }
  const ClearStats& stats() const { return _stats; }
  static void Register();

 private:
  void Subscribe(bool on);
  bool WavesSpent() const;
  void Clear();

  std::vector<rf::Handle<EnemyBehaviour>> _soldiers;  // every soldier seen to start
  std::vector<rf::Handle<ZombieBehaviour>> _zombies;  // and every zombie
  ClearStats _stats;
  float _startTime = 0;
  bool _cleared = false;
  bool _subscribed = false;
};

}  // namespace rimfire
