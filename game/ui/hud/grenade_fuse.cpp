#include "game/ui/hud/grenade_fuse.h"

#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"
#include "game/projectiles/grenade.h"

namespace rimfire {

void GrenadeFuse::Wire(bool on) {
  Link(Events::PlayerStartGrenadeThrow, Bind<&GrenadeFuse::OnPlayerStartGrenadeThrow>(this), on);
  Link(Events::GamePaused, Bind<&GrenadeFuse::Hide>(this), on);
}

void GrenadeFuse::OnPlayerStartGrenadeThrow() {
  PlayerBehaviour* p = PlayerBehaviour::GetInstance();
  rf::GameObject* g = p ? p->_currentGrenade.Get() : nullptr;
  auto* grenade = g ? g->GetComponent<PlayerGrenade>() : nullptr;
  if (!grenade) return;
  grenade->fillImage = fillImage;
  grenade->infoText = infoText;
  _grenade = g;
  InstantShow();
  grenade->Update();  // the first frame reads the full fuse, not the panel's last value
}

void GrenadeFuse::Update() {
  // The grenade is destroyed by its blast; the panel goes with it.
  if (!_grenade) InstantHide();
}

void GrenadeFuse::Register() {
  RegisterPanel<GrenadeFuse>()
      .Field("fillImage", &GrenadeFuse::fillImage)
      .Field("infoText", &GrenadeFuse::infoText);
}

}  // namespace rimfire
