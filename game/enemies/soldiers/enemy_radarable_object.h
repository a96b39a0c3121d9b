#pragma once
// A soldier's marker on the radar: tracked from the soldier's start, removed when the hub
// reports this very soldier killed.
#include "game/ui/hud/radar.h"

namespace rimfire {

class EnemyBehaviour;

class EnemyRadarableObject : public RadarableObject {
 public:
  static constexpr const char* kTypeName = "EnemyRadarableObject";
  void Awake() override;
  void OnDestroy() override;
  void OnEnemyKilled(EnemyBehaviour* enemy);
  static void Register();

 private:
  void Subscribe(bool on);
  rf::Handle<EnemyBehaviour> _enemy;
  bool _subscribed = false;
};

}  // namespace rimfire
