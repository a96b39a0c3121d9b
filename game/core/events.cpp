/*
 * Holds the non-template half of the event hub: logging, tracing and the list of events. A raise
 * goes through the TraceRaise overload that fits its payload before any subscriber runs. All()
 * exposes the events as base pointers, so code can walk them without knowing their payload types.
 */
#include "game/core/events.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace rimfire {

// Only logs, so operator+= goes on to add the duplicate, and that handler then runs twice per
// raise.
void IEvent::ThrowSubscribeException() const { rf::log::Error("Event duplicate subscription detected: " + _name); }

void IEvent::TraceRaise() const { rf::TraceLog().Event(_name); }
void IEvent::TraceRaise(int payload) const { rf::TraceLog().Event(_name, payload); }
void IEvent::TraceRaise(const void* object, std::string_view objectName) const {
  // Leaves before the name is copied into a string when no trace is open.
  if (!rf::TraceLog().isOpen()) return;
  // A null payload is traced by its own call, apart from a live object with an empty name.
  if (!object) {
    rf::TraceLog().Event(_name, nullptr);
    return;
  }
  rf::TraceLog().Event(_name, std::string(objectName));
}

// Kept by hand: an event added to the header needs its line here too, in the same position.
const std::vector<IEvent*>& Events::All() {
  static const std::vector<IEvent*> all = {
      &ApplicationPaused,
      &ApplicationResumed,
      &SceneLoaded,
      &EnemyCreated,
      &EnemyKilled,
      &EnemyHeadshot,
      &GamePaused,
      &GameResumed,
      &GameFinished,
      &GameReplay,
      &GameLoadHomeScene,
      &SceneUnload,
      &JumpRequested,
      &CrouchRequested,
      &FireRequested,
      &ReloadRequested,
      &AimActivateRequested,
      &WeaponChooseStartRequest,
      &WeaponChooseFinishRequest,
      &SwapWeaponRequested,
      &DropWeaponRequested,
      &UseVehicleRequested,
      &GrenadeStartThrowRequest,
      &GrenadeFinishThrowRequest,
      &GamePauseRequested,
      &GameResumeRequested,
      &GameReplayRequested,
      &GameLoadHomeSceneRequested,
      &RequestMenu,
      &RequestMenuSettings,
      &RequestMenuWeapon,
      &RequestMenuLocation,
      &RequestMenuDownloading,
      &MenuClickSound,
      &PlayerAimActivated,
      &PlayerAimDeactivated,
      &PlayerStartGrenadeThrow,
      &PlayerFinishGreandeThrow,
      &PlayerPickedUpWeapon,
      &PlayerDropWeapon,
      &PlayerHideWeapon,
      &PlayerShowWeapon,
      &PlayerChangedWeapon,
      &PlayerReloaded,
      &PlayerStand,
      &PlayerCrouch,
      &PlayerFire,
      &PlayerDied,
      &PlayerDetectVehicle,
      &PlayerUndetectVehicle,
      &PlayerGetInVehicle,
      &PlayerGetOutVehicle,
      &PlayerChangedHP,
      &PlayerBulletHit,
      &PlayerZombieHit,
      &ZombieCreated,
      &ZobmieKilled,
      &ZombieHeadshot};
  return all;
}

}  // namespace rimfire
