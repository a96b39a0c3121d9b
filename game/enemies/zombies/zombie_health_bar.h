#pragma once
// The floating bar over a zombie (the soldier's bar, watching a zombie).
#include "game/enemies/soldiers/enemy_health_bar.h"

namespace rimfire {

class ZombieBehaviour;

class ZombieHealthBar : public FloatingHealthBar {
 public:
  static constexpr const char* kTypeName = "ZombieHealthBar";

  void Start() override;
  /// Fill := hp / 100, limited to 0..1.
  void UpdateHP();
  void OnHpChanged() { UpdateHP(); }

 private:
  rf::Handle<ZombieBehaviour> _zombie;
};

}  // namespace rimfire
