/*
 * Turns health into the width and position of a fill object and keeps the bar facing the player.
 * EnemyHealthBar passes its soldier's hp to SetHealth at the start and on each change; the base
 * stores the fraction and resizes the fill.
 */
#include "game/enemies/soldiers/enemy_health_bar.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/custom_extensions.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

void FloatingHealthBar::FindPlayer() {
  if (PlayerBehaviour* p = PlayerBehaviour::GetInstance()) _player = p->gameObject();
}

void FloatingHealthBar::SetHealth(float hp) {
  // Health of 150 still gives a full bar and -20 an empty one.
  _fill = std::clamp(hp / 100.0f, 0.0f, 1.0f);
  ApplyFill();
}

void EnemyHealthBar::Start() {
  FindPlayer();
  EnemyBehaviour* enemy = GetComponent<EnemyBehaviour>();
  _enemy = enemy;
  if (enemy) {
    enemy->onHpChanged.Add(Bind<&EnemyHealthBar::OnHpChanged>(this));
    enemy->onDied.Add(Bind<&FloatingHealthBar::OnDied>(this));
  }
  // Shows the starting health without waiting for the first change.
  UpdateHP();
}

void EnemyHealthBar::UpdateHP() {
  EnemyBehaviour* enemy = _enemy.Get();
  if (enemy) SetHealth(enemy->hp);
}

// The fill shrinks toward its left end, as a UI image filled horizontally does.
void FloatingHealthBar::ApplyFill() {
  rf::GameObject* fill = fillImage.Get();
  if (!fill) return;
  rf::Transform& t = fill->transform();
  // Measured once, before the first resize; a later measurement would take an already shrunken
  // fill for the full width.
  if (!_measured) {
    _measured = true;
    _fullWidth = t.localScale().x;
    _leftEdge = t.localPosition().x - _fullWidth * 0.5f;
  }
  Vec3 s = t.localScale();
  // A fill of width 2 centred at 0 has its left edge at -1; at half health the width is 1 and the
  // centre moves to -0.5. The tiny minimum keeps the scale above zero.
  s.x = std::max(_fullWidth * _fill, 1e-4f);
  t.SetLocalScale(s);
  Vec3 p = t.localPosition();
  p.x = _leftEdge + s.x * 0.5f;
  t.SetLocalPosition(p);
  fill->SetActive(_fill > 0);
}

void FloatingHealthBar::OnDied() {
  if (rf::GameObject* h = holder.Get()) h->SetActive(false);
}

void FloatingHealthBar::LateUpdate() {
  rf::GameObject* h = holder.Get();
  rf::GameObject* p = _player.Get();
  if (!h || !p || !h->activeInHierarchy()) return;
  h->transform().LookAt(p->transform().position());
  CustomExtensions::AnulateRotationExceptY(*h);
}

void EnemyHealthBar::Register() {
  rf::RegisterComponent<EnemyHealthBar>()
      .Field("holder", &EnemyHealthBar::holder)
      .Field("fillImage", &EnemyHealthBar::fillImage);
}

}  // namespace rimfire
