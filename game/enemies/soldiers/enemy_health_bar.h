#pragma once
// The floating bar over a soldier: its length shows the soldier's health, it turns about the
// vertical to face the player and disappears the moment the soldier dies.
#include "game/core/base.h"

namespace rimfire {

class EnemyBehaviour;

class EnemyHealthBar : public Base {
 public:
  static constexpr const char* kTypeName = "EnemyHealthBar";
  rf::Handle<rf::GameObject> holder;     // the bar's root: turned toward the player, hidden on death
  rf::Handle<rf::GameObject> fillImage;  // the filled part: scaled along its X from its left end

  void Start() override;
  void LateUpdate() override;
  /// Fill := hp / 100, limited to 0..1.
  void UpdateHP();
  void OnHpChanged() { UpdateHP(); }
  void OnDied();
  float fillAmount() const { return _fill; }
  static void Register();

 private:
  void ApplyFill();
  rf::Handle<EnemyBehaviour> _enemy;
  rf::Handle<rf::GameObject> _player;
  float _fill = 1;
  float _fullWidth = 1;  // the fill object's X scale at full health
  float _leftEdge = 0;   // the fill object's local X of its left end
  bool _measured = false;
};

}  // namespace rimfire
