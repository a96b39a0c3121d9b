#pragma once
// The floating bar over a soldier or a zombie: its length shows the health, it turns about the
// vertical to face the player and disappears the moment its owner dies. FloatingHealthBar is
// the bar; EnemyHealthBar and ZombieHealthBar only differ in whom they watch.
#include "game/core/base.h"

namespace rimfire {

class EnemyBehaviour;

class FloatingHealthBar : public Base {
 public:
  rf::Handle<rf::GameObject> holder;     // the bar's root: turned toward the player, hidden on death
  rf::Handle<rf::GameObject> fillImage;  // the filled part: scaled along its X from its left end

  void LateUpdate() override;
  void OnDied();
  float fillAmount() const { return _fill; }

 protected:
  /// Takes the player's object (the bar turns toward it).
  void FindPlayer();
  /// Fill := hp / 100, limited to 0..1.
  void SetHealth(float hp);

 private:
  void ApplyFill();
  rf::Handle<rf::GameObject> _player;
  float _fill = 1;
  float _fullWidth = 1;  // the fill object's X scale at full health
  float _leftEdge = 0;   // the fill object's local X of its left end
  bool _measured = false;
};

class EnemyHealthBar : public FloatingHealthBar {
 public:
  static constexpr const char* kTypeName = "EnemyHealthBar";

  void Start() override;
  /// Fill := hp / 100, limited to 0..1.
  void UpdateHP();
  void OnHpChanged() { UpdateHP(); }
  static void Register();

 private:
  rf::Handle<EnemyBehaviour> _enemy;
};

}  // namespace rimfire
