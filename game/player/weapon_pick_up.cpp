#include "game/player/weapon_pick_up.h"

#include "engine/physics/collider.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

void WeaponPickUp::DropWeapon() {
  auto* object = gameObject();
  auto& t = transform();
  if (auto* player = object->GetComponentInParent<PlayerBehaviour>()) {
    Vec3 p = t.position() + player->transform().forward() * 3.0f;
    // At the height of the bone it hangs on, so it rests at hand height.
    if (auto* bone = object->parent()) p.y = bone->transform().position().y;
    t.SetPosition(p);
  }
  object->Detach();
  if (auto* trigger = object->GetComponent<rf::Collider>()) trigger->SetEnabled(true);
}

}  // namespace rimfire
