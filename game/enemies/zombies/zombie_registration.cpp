/*
 * Makes the zombie's types known to the scene reflection and exposes two of its methods by name.
 * RegisterZombieTypes is the entry: it registers the hit zones, calls ZombieBehaviour::Register
 * for the zombie and its route stops, then adds the health bar.
 */
#include "game/enemies/zombies/zombie_registration.h"

#include "engine/core/entry_points.h"
#include "engine/scene/reflect.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/enemies/zombies/zombie_damagable.h"
#include "game/enemies/zombies/zombie_health_bar.h"

namespace rimfire {

void ZombieBehaviour::Register() {
  rf::RegisterRecord<ZombieBehaviour::Waypoint>("Waypoint")
      .Field("Destination", &ZombieBehaviour::Waypoint::Destination)
      .Field("WaitTime", &ZombieBehaviour::Waypoint::WaitTime);
  // The speeds, attack radii and MaxHP are compile-time constants, so they are not among these
  // fields.
  rf::RegisterComponent<ZombieBehaviour>()
      .Field("fov", &ZombieBehaviour::fov)
      .Field("playerDetectionRadius", &ZombieBehaviour::playerDetectionRadius)
      .Field("visionPosition", &ZombieBehaviour::visionPosition)
      .Field("visionLayers", &ZombieBehaviour::visionLayers)
      .Field("damage", &ZombieBehaviour::damage)
      .Field("AttackSphereRadius", &ZombieBehaviour::AttackSphereRadius)
      .Field("AttackSphereOffset", &ZombieBehaviour::AttackSphereOffset)
      .Field("waypoints", &ZombieBehaviour::waypoints)
      .Field("bloodEffect", &ZombieBehaviour::bloodEffect)
      .Field("dieTime", &ZombieBehaviour::dieTime)
      .Field("hp", &ZombieBehaviour::hp)
      .Validate(&ZombieBehaviour::OnValidate);
  // The name must match the one in the attack animation's events, or the blow never reaches
  // OnAttack.
  rf::EntryPoints::Register<ZombieBehaviour>("OnAttack", &ZombieBehaviour::OnAttack);
  // Cars find what they can run down by this entry point.
  rf::EntryPoints::Register<ZombieBehaviour>("OnVehicleCollision", &ZombieBehaviour::OnVehicleCollision);
}

void RegisterZombieTypes() {
  rf::RegisterComponent<ZombieDamagable>().Field("_damageMultiplier", &ZombieDamagable::_damageMultiplier);
  // The multiplier is inherited, hence the base class's member pointer; the head still needs its
  // own registration to have the field.
  rf::RegisterComponent<ZombieDamagableHead>().Field("_damageMultiplier", &ZombieDamagable::_damageMultiplier);
  ZombieBehaviour::Register();
  rf::RegisterComponent<ZombieHealthBar>()
      .Field("holder", &ZombieHealthBar::holder)
      .Field("fillImage", &ZombieHealthBar::fillImage);
}

}  // namespace rimfire
