/*
 * Offers body handling for enemy characters as free functions that keep no state: layer set-up,
 * two corrections made through the mover, and a trace record.
 */
#include "game/enemies/enemy_body.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace rimfire {

// Collisions are switched off per pair of layers, so the rule reaches beyond this one character.
// Parts on the character's own layer are left alone.
void IgnoreOwnColliders(rf::GameObject& character) {
  const int own = character.layer();
  for (rf::Collider* c : character.GetComponentsInChildren<rf::Collider>(true)) {
    const int other = c->gameObject()->layer();
    if (c->gameObject() != &character && other != own) rf::Physics::IgnoreLayerCollision(own, other);
  }
}

void SinkWhileAirborne(rf::CharacterController* mover) {
  if (!mover || !mover->enabled() || mover->isGrounded()) return;
  const float dt = rf::Time().deltaTime;
  // With gravity -10, a 0.02 s frame and a mover sinking at 0.1, v is -0.2 + 0.1 = -0.1, a step of
  // -0.002. Upward speed counts as 0.
  const float v = rf::Physics::gravity().y * dt - std::min(0.0f, mover->velocity().y);
  mover->Move({0, v * dt, 0});
}

void KeepClearOf(rf::CharacterController& mover, rf::Vec3 position, rf::Vec3 forward, rf::Vec3 other, float clearance) {
  rf::Vec3 away = position - other;
  away.y = 0;
  const float d = rf::math::Length(away);
  if (d >= clearance) return;
  // At distance 0.5 with clearance 0.75 the step is 0.25 outward. Very near 0 the division would
  // give no usable direction.
  rf::Vec3 dir = d > 1e-3f ? away / d : -forward;
  mover.Move(dir * (clearance - d));
}

void WriteBodyState(nlohmann::json& out, const char* state, float hp, rf::Vec3 position, rf::Vec3 target) {
  out["state"] = state;
  out["hp"] = hp;
  out["position"] = {position.x, position.y, position.z};
  out["target"] = {target.x, target.y, target.z};
}

}  // namespace rimfire
