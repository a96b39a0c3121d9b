/*
 * Runs the character as two states, on foot and driving, switched by the use-vehicle request. On
 * foot, every update tests the car under the player's aim and raises an event only when the answer
 * changes. While driving, every update copies the seat's pose onto the character instead. Leaving
 * looks for a free standing place around the car; VehicleHP also calls GetOutVehicle directly when
 * a car blows up with the player inside.
 */
#include "game/vehicles/player_vehicle_ability.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/entry_points.h"
#include "engine/core/layers.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/reflect.h"
#include "game/core/custom_extensions.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/vehicle.h"
#include "game/vehicles/vehicle_hp.h"

namespace rimfire {
using rf::Vec3;
namespace math = rf::math;

namespace {
constexpr float kExitLift = 1.5f;    // metres above the exit point
constexpr float kBodyRadius = 0.3f;  // the character's capsule
constexpr float kBodyHeight = 1.8f;

Vehicle* VehicleOf(rf::GameObject* part) { return part ? part->GetComponentInParent<Vehicle>() : nullptr; }

/// Nothing solid but the player itself where a character would stand with its feet at `feet`.
bool SpotIsFree(Vec3 feet) {
  // The player's own layer is left out, or the character's collider would block every spot near
  // itself. Vehicles stay in, so a spot inside the car's body is refused.
  rf::LayerMask mask = rf::layers::kAll;
  if (auto player = rf::layers::FromName(Layers::Player)) mask &= ~rf::layers::Bit(*player);
  // Sphere centres at 0.35, 0.9 and 1.5 m with radius 0.3 cover heights from 0.05 to 1.8 m. The 5
  // cm left open at the bottom keeps level ground under the feet from counting as an obstacle.
  for (float h : {kBodyRadius + 0.05f, kBodyHeight * 0.5f, kBodyHeight - kBodyRadius}) {
    for (rf::Collider* c :
         rf::Physics::OverlapSphere(feet + Vec3(0, h, 0), kBodyRadius, mask, rf::QueryTriggerInteraction::Ignore))
      if (c) return false;
  }
  return true;
}
}  // namespace

void PlayerVehicleAbility::Awake() { Subscribe(true); }

void PlayerVehicleAbility::OnDestroy() {
  Subscribe(false);
  Base::OnDestroy();
}

void PlayerVehicleAbility::Subscribe(bool on) {
  // A repeated call with the same value does nothing, so the handler is linked once and unlinked
  // once.
  if (on == _subscribed) return;
  _subscribed = on;
  Link(Events::UseVehicleRequested, Bind<&PlayerVehicleAbility::OnUseVehicleRequested>(this), on);
}

void PlayerVehicleAbility::Update() {
  if (_isDriving)
    UpdatePlayerPositionInVehicle();
  else
    CheckVehicleDetection();
}

bool PlayerVehicleAbility::CheckNearbyVehicles() const {
  PlayerBehaviour* player = GetComponent<PlayerBehaviour>();
  rf::GameObject* part = player ? player->FireHitObject.Get() : nullptr;
  if (!part || !VehicleOf(part)) return false;
  // Exactly the limit still counts as within reach.
  if (math::Length(transform().position() - part->transform().position()) > minVehicleDistance) return false;
  // The health sits on the car's root, above the part looked at: a burnt shell is never offered.
  const VehicleHP* hp = part->GetComponentInParent<VehicleHP>();
  // A car without a VehicleHP cannot explode and is offered like an intact one.
  return !hp || !hp->WasExplode();
}

// Not run while driving, so the detected flag keeps its value from before entry. The first update
// on foot corrects it: after an explosion the shell no longer passes and the loss is announced
// then.
void PlayerVehicleAbility::CheckVehicleDetection() {
  bool found = CheckNearbyVehicles();
  if (found && !_isCarDetected) {
    _isCarDetected = true;
    Events::PlayerDetectVehicle.Call();
  } else if (!found && _isCarDetected) {
    _isCarDetected = false;
    Events::PlayerUndetectVehicle.Call();
  }
}

void PlayerVehicleAbility::OnUseVehicleRequested() {
  // Driving is tested first because the detected flag usually stays set during the drive.
  if (_isDriving)
    GetOutVehicle();
  else if (_isCarDetected)
    GetInVehicle();
}

void PlayerVehicleAbility::GetInVehicle() {
  PlayerBehaviour* player = GetComponent<PlayerBehaviour>();
  if (!player || !player->IsAlive) return;
  Vehicle* car = VehicleOf(player->FireHitObject.Get());
  if (!car) return;  // the aim has left the car since it was announced
  // Stored before the pose update below, which finds the seat through this handle.
  currentVechicleBehaviour = car;
  _isDriving = true;
  car->PlayerGetIn();
  if (hideSkinWhileDriving)
    if (rf::GameObject* body = skin.Get()) body->SetActive(false);
  player->IsDrivingVehicle = true;
  player->DrivingVehicle = car;
  // Seats the character at once rather than on the next update, so listeners of the event find it
  // already in place.
  UpdatePlayerPositionInVehicle();
  Events::PlayerGetInVehicle.Call();
}

void PlayerVehicleAbility::UpdatePlayerPositionInVehicle() {
  Vehicle* car = currentVechicleBehaviour.Get();
  rf::GameObject* seat = car ? car->playerSit.Get() : nullptr;
  // With the car gone or no seat assigned, the character stays where it is.
  if (!seat) return;
  transform().SetPositionAndRotation(seat->transform().position(), seat->transform().rotation());
}

Vec3 PlayerVehicleAbility::ExitPosition(const Vehicle& vehicle) {
  const rf::GameObject* stand = vehicle.playerStand.Get();
  const rf::Transform& car = vehicle.transform();
  Vec3 preferred = (stand ? stand->transform().position() : car.position()) + Vec3(0, kExitLift, 0);
  if (SpotIsFree(preferred)) return preferred;
  // Around the car on level ground, whatever way up it lies: the far side, then the ends, then
  // a step further out.
  Vec3 centre = car.position();
  Vec3 forward = car.forward();
  forward.y = 0;
  // A car standing on its nose or tail has almost no level heading left to normalize, so a fixed
  // direction replaces it.
  forward = math::Length(forward) > 0.1f ? math::Normalize(forward) : math::kForward;
  Vec3 right{forward.z, 0, -forward.x};
  Vec3 out = preferred - centre;
  out.y = 0;
  // Example: an exit point 2 m to the left gives side 2 and sign -1, so the sideways spots lie 2 m
  // left and right, then 3.2 m in the second round. An exit point nearer than 1.6 m is widened to
  // that.
  float side = std::max(std::abs(glm::dot(out, right)), 1.6f);
  float sideSign = glm::dot(out, right) < 0 ? -1.0f : 1.0f;
  std::vector<Vec3> spots;
  for (float reach : {1.0f, 1.6f})
    for (Vec3 dir : {right * sideSign * side, -right * sideSign * side, forward * 3.2f, -forward * 3.2f})
      spots.push_back(Vec3(centre.x, preferred.y, centre.z) + dir * reach);
  // The spot nearest the exit point is tried first, whichever side it is on; equal distances keep
  // the order in which they were built.
  std::stable_sort(spots.begin(), spots.end(),
                   [&](Vec3 a, Vec3 b) { return math::Length(a - preferred) < math::Length(b - preferred); });
  // Never through a wall: the way from the car's middle to the spot must be open.
  rf::LayerMask walls = rf::layers::kDefaultCastMask;
  // The line starts inside the car, whose own body would otherwise block every way out.
  if (auto own = rf::layers::FromName(Layers::Vehicle)) walls &= ~rf::layers::Bit(*own);
  if (auto player = rf::layers::FromName(Layers::Player)) walls &= ~rf::layers::Bit(*player);
  // Half a body height above the feet, the same height as `chest`, so the line runs level.
  Vec3 middle(centre.x, preferred.y + kBodyHeight * 0.5f, centre.z);
  for (Vec3 s : spots) {
    if (!SpotIsFree(s)) continue;
    Vec3 chest = s + Vec3(0, kBodyHeight * 0.5f, 0);
    if (rf::Physics::Linecast(middle, chest, walls, rf::QueryTriggerInteraction::Ignore)) continue;
    return s;
  }
  return preferred;
}

void PlayerVehicleAbility::GetOutVehicle() {
  Vehicle* car = currentVechicleBehaviour.Get();
  // The car may have been destroyed during the drive; the driving state is still cleared below,
  // only the move is skipped.
  if (car) car->PlayerGetOut();
  _isDriving = false;
  if (car) {
    const rf::GameObject* stand = car->playerStand.Get();
    // Only the heading is taken over, so the character stands upright even beside an overturned
    // car.
    float yaw = stand ? stand->transform().eulerAngles().y : car->transform().eulerAngles().y;
    transform().SetPositionAndRotation(ExitPosition(*car), math::FromEuler({0, yaw, 0}));
  }
  if (hideSkinWhileDriving)
    if (rf::GameObject* body = skin.Get()) body->SetActive(true);
  if (PlayerBehaviour* player = GetComponent<PlayerBehaviour>()) {
    player->IsDrivingVehicle = false;
    // `currentVechicleBehaviour` is kept, so it still names the last car after this link is cut.
    player->DrivingVehicle = nullptr;
  }
  Events::PlayerGetOutVehicle.Call();
}

bool PlayerVehicleAbility::WriteState(nlohmann::json& out) const {
  out["driving"] = _isDriving;
  out["carDetected"] = _isCarDetected;
  const Vehicle* car = currentVechicleBehaviour.Get();
  // JSON null until a car has been entered, or once that car no longer exists.
  out["vehicle"] = car && car->gameObject() ? nlohmann::json(car->gameObject()->name) : nlohmann::json();
  return true;
}

void PlayerVehicleAbility::Register() {
  rf::RegisterComponent<PlayerVehicleAbility>()
      .Field("hideSkinWhileDriving", &PlayerVehicleAbility::hideSkinWhileDriving)
      .Field("skin", &PlayerVehicleAbility::skin)
      .Field("minVehicleDistance", &PlayerVehicleAbility::minVehicleDistance)
      .Field("currentVechicleBehaviour", &PlayerVehicleAbility::currentVechicleBehaviour);
}

}  // namespace rimfire
