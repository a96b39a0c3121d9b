/*
 * Runs the third-person camera rig as a small state machine. Player events pick the current state,
 * and LateUpdate lets that state place the rig before testing whether the lens has come so close
 * to the character that its meshes must be hidden. Crouching, recoil and explosions work beside
 * the states as named tween sequences, so a new one can find or stop the one already running.
 * Awake must come first, because it records the resting positions and creates the states that the
 * event handlers switch between.
 */
#include "game/camera/tps_camera.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/reflect.h"
#include "game/camera/camera_player_states.h"
#include "game/camera/camera_vehicle_state.h"
#include "game/core/custom_extensions.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"

namespace rimfire {
using rf::Vec3;

TPSCamera::TPSCamera() = default;
// Destroying the states through their owning pointers needs the complete state types, which the
// includes above provide.
TPSCamera::~TPSCamera() = default;

// Copies only the references and settings. The states are left out because each is bound to the
// rig it was made for; the copy makes its own in Awake.
TPSCamera::TPSCamera(const TPSCamera& other)
    : Base(other),
      target(other.target),
      pivot(other.pivot),
      cameraContainer(other.cameraContainer),
      cameraTransform(other.cameraTransform),
      playerCameraSettings(other.playerCameraSettings),
      vehicleCameraSettings(other.vehicleCameraSettings) {}

// The states test this before they use the three parts. The target is not included, so code that
// needs it checks it separately.
bool TPSCamera::HasLayout() const { return pivot && cameraContainer && cameraTransform; }

void TPSCamera::Awake() {
  Subscribe(true);
  if (cameraTransform) _camera = cameraTransform->GetComponent<rf::Camera>();
  // Taken before any crouch can move the pivot, so this is the standing position that both stances
  // are measured from.
  if (pivot) cachedPivotLocalPos = pivot->transform().localPosition();
  // Also read before a state runs, because the states move the container and the walking state
  // needs its untouched offset to return to.
  Vec3 restingOffset = cameraContainer ? cameraContainer->transform().localPosition() : Vec3(0);
  playerState = std::make_unique<CameraPlayerState>(*this, restingOffset);
  playerAimingState = std::make_unique<CameraPlayerAimingState>(*this);
  vehicleState = std::make_unique<CameraVehicleState>(*this);
  noMovementState = std::make_unique<NoMovementState>(*this);
  // Enters the walking state at once, so everything its OnEnter reads has to be set up above.
  ChangeState(playerState.get());
}

void TPSCamera::OnDestroy() {
  // The handlers point at this rig, so they are removed before it goes away.
  Subscribe(false);
  Base::OnDestroy();
}

void TPSCamera::Subscribe(bool on) {
  // Repeated calls with the same value do nothing, so no handler is added twice.
  if (on == _subscribed) return;
  _subscribed = on;
  // One list serves both directions: an event hooked below is also unhooked, and the two cannot
  // drift apart.
  auto hook = [on](Event& e, Event::Handler h) {
    if (on)
      e += h;
    else
      e -= h;
  };
  hook(Events::PlayerAimActivated, Bind<&TPSCamera::OnPlayerAimActivated>(this));
  hook(Events::PlayerAimDeactivated, Bind<&TPSCamera::OnPlayerAimDeactivated>(this));
  hook(Events::PlayerGetInVehicle, Bind<&TPSCamera::OnPlayerGetInVehicle>(this));
  hook(Events::PlayerGetOutVehicle, Bind<&TPSCamera::OnPlayerGetOutVehicle>(this));
  hook(Events::PlayerCrouch, Bind<&TPSCamera::OnPlayerCrouch>(this));
  hook(Events::PlayerStand, Bind<&TPSCamera::OnPlayerStand>(this));
  hook(Events::PlayerFire, Bind<&TPSCamera::OnPlayerFire>(this));
  hook(Events::PlayerDied, Bind<&TPSCamera::OnPlayerDied>(this));
}

void TPSCamera::LateUpdate() {
  if (currentState) currentState->OnUpdate();
  // Comes after the state's update so that it measures the lens where this frame leaves it.
  KeepLensOutOfTheBody();
}

void TPSCamera::KeepLensOutOfTheBody() {
  bool onFoot = currentState && (currentState == playerState.get() || currentState == playerAimingState.get());
  PlayerBehaviour* player = PlayerBehaviour::GetInstance();
  PlayerWeapon* weapon = player ? player->CurrentWeaponBehaviour() : nullptr;
  // Looking through a scope the weapon's pose already hides the body (and shows the reticle).
  bool scoping = weapon && weapon->IsScoping();
  // Driving, dead, scoping or without the needed objects, the character is shown again. This also
  // means hiding is only requested with a target present, which SetCharacterHidden relies on.
  if (!onFoot || scoping || !target || !cameraTransform) {
    SetCharacterHidden(false);
    return;
  }
  // The body is the standing capsule's axis, from the knees to the top of the head.
  const rf::Transform& body = target->transform();
  Vec3 low = body.position() + body.up() * 0.3f, high = body.position() + body.up() * 1.7f;
  Vec3 lens = cameraTransform->transform().position();
  Vec3 axis = high - low;
  // Finds the nearest point on the body's axis, as a share of its length. For an upright body, a
  // lens 1.0 m up gives 0.7 * 1.4 / 1.96 = 0.5, the middle; one 2.0 m up gives about 1.21, clamped
  // to 1, so the distance is taken from the top end.
  float t = rf::math::Clamp01(glm::dot(lens - low, axis) / glm::dot(axis, axis));
  float distance = rf::math::Length(lens - (low + axis * t));
  float limit = playerCameraSettings.hideCharacterDistance;
  // Once hidden, the character needs kShowSlack more distance to reappear, so a lens hovering at
  // the limit does not make it flicker. A limit of 0 never hides it.
  SetCharacterHidden(distance < (_characterHidden ? limit + kShowSlack : limit));
}

void TPSCamera::SetCharacterHidden(bool hidden) {
  // Acts on a change only. Collecting again while hidden would clear the list and find the
  // renderers already off, so none would be switched back on.
  if (hidden == _characterHidden) return;
  _characterHidden = hidden;
  if (hidden) {
    _hiddenRenderers.clear();
    for (rf::MeshRenderer* r : target->GetComponentsInChildren<rf::MeshRenderer>(true)) {
      // Renderers that were already off are not recorded, so showing the character does not turn
      // them on.
      if (!r->enabled()) continue;
      r->SetEnabled(false);
      _hiddenRenderers.emplace_back(r);
    }
    return;
  }
  // The handles are checked because a renderer may have been destroyed while the character was
  // hidden.
  for (auto& r : _hiddenRenderers)
    if (auto* renderer = r.Get()) renderer->SetEnabled(true);
  _hiddenRenderers.clear();
}

// The old state's OnExit runs before the new state's OnEnter, with currentState switched in
// between. Asking for the state already active leaves and enters it again, which makes it read its
// starting values afresh.
void TPSCamera::ChangeState(CameraState* state) {
  if (!state) return;
  if (currentState && currentState == noMovementState.get()) return;  // death is final
  if (currentState) currentState->OnExit();
  currentState = state;
  currentState->OnEnter();
}

void TPSCamera::OnPlayerAimActivated() { ChangeState(playerAimingState.get()); }
void TPSCamera::OnPlayerAimDeactivated() { ChangeState(playerState.get()); }
void TPSCamera::OnPlayerGetInVehicle() { ChangeState(vehicleState.get()); }
void TPSCamera::OnPlayerGetOutVehicle() { ChangeState(playerState.get()); }
void TPSCamera::OnPlayerDied() { ChangeState(noMovementState.get()); }

// Both stances aim at a place worked out from the cached position, not the current one, so
// repeated crouches do not add up: from a height of 1.6 the offset of -0.4 always leads to 1.2.
void TPSCamera::OnPlayerCrouch() { MovePivot(cachedPivotLocalPos + playerCameraSettings.crouchPivotPositionOffset); }
void TPSCamera::OnPlayerStand() { MovePivot(cachedPivotLocalPos); }

void TPSCamera::MovePivot(Vec3 localTarget) {
  // The running tween is dropped where it is, so the pivot never jumps.
  KillSequence(CrouchSequenceID, false);
  if (!pivot) return;
  // The tween goes on for 0.6 seconds after this method returns, so it holds a handle and checks
  // it at each step.
  rf::Handle<rf::GameObject> p = pivot;
  Sequence({rf::Tween::To([p] { return p ? p->transform().localPosition() : Vec3(0); },
                          [p](Vec3 v) {
                            if (p) p->transform().SetLocalPosition(v);
                          },
                          localTarget, 0.6f)
                .SetEase(rf::Ease::InSine)})
      .SetId(CrouchSequenceID);
}

void TPSCamera::OnPlayerFire() {
  PlayerBehaviour* player = PlayerBehaviour::GetInstance();
  PlayerWeapon* weapon = player ? player->CurrentWeaponBehaviour() : nullptr;
  if (!weapon) return;
  // Shake and deviation are independent: the first rolls only the lens, the second really changes
  // where the view points.
  FireCameraShake(*weapon);
  FireCameraDeviation(*weapon);
}

void TPSCamera::FireCameraShake(const PlayerWeapon& weapon) {
  if (ContainsSequence(FireShakeSequenceID)) return;  // shots during a shake only deviate
  // The roll goes left or right at random, with about even chances.
  float roll = rf::Rng().Range(0, 100) > 50 ? weapon.CameraShakeForce : -weapon.CameraShakeForce;
  if (!cameraTransform) return;
  rf::Handle<rf::GameObject> lens = cameraTransform;
  auto get = [lens] { return lens ? lens->transform().localRotation() : rf::math::kIdentity; };
  auto set = [lens](rf::Quat q) {
    if (lens) lens->transform().SetLocalRotation(q);
  };
  // Out and back take half each, so a shake lasts one ShootFrequency, used here as seconds: 0.1
  // gives 0.05 each way.
  float half = weapon.ShootFrequency * 0.5f;
  Sequence({rf::Tween::To(get, set, rf::math::FromEuler({0, 0, roll}), half).SetEase(rf::Ease::OutSine),
            rf::Tween::To(get, set, rf::math::kIdentity, half).SetEase(rf::Ease::InSine)})
      .SetId(FireShakeSequenceID);
}

void TPSCamera::ExplosionShake(float degrees) {
  if (!cameraTransform || degrees <= 0) return;
  // A new explosion replaces the shake still running and starts from the rotation the lens has
  // now.
  KillSequence(ExplosionShakeSequenceID, false);
  rf::Handle<rf::GameObject> lens = cameraTransform;
  auto get = [lens] { return lens ? lens->transform().localRotation() : rf::math::kIdentity; };
  auto set = [lens](rf::Quat q) {
    if (lens) lens->transform().SetLocalRotation(q);
  };
  // Alternating kicks that shrink each time, then back to level.
  auto kick = [&](float k) {
    // Each kick rolls by the full amount and pitches by half of it. For 4 degrees the first is
    // roll 4, pitch 2, and the second, at -0.55, is roll -2.2, pitch -1.1.
    float side = degrees * k;
    return rf::Tween::To(get, set, rf::math::FromEuler({side * 0.5f, 0, side}), 0.07f).SetEase(rf::Ease::OutSine);
  };
  // Both shakes write the lens's local rotation, so the one from firing is stopped to keep them
  // from pulling against each other.
  KillSequence(FireShakeSequenceID, false);
  // Five kicks of 0.07 seconds and a return of 0.12 make 0.47 seconds in all.
  Sequence({kick(1), kick(-0.55f), kick(0.3f), kick(-0.16f), kick(0.08f),
            rf::Tween::To(get, set, rf::math::kIdentity, 0.12f).SetEase(rf::Ease::InOutSine)})
      .SetId(ExplosionShakeSequenceID);
}

// Recoil takes the same path as the look input, so the stance's pitch limits still hold. The
// sideways part turns the rig at once, while the upward part moves the pitch target and the pivot
// eases after it. While aiming, the kick is not reduced by LookScale.
void TPSCamera::FireCameraDeviation(const PlayerWeapon& weapon) {
  float up = rf::Rng().Range(weapon.MinDeviationAlongY, weapon.MaxDeviationAlongY);
  float side = rf::Rng().Range(-weapon.DeviationAlongX, weapon.DeviationAlongX);
  if (currentState == playerState.get()) {
    playerState->RotateCameraRig(side);
    playerState->RotatePlayerPivot(up);
    // Comes last because the character copies the pivot's heading, which the turn above has just
    // changed.
    playerState->UpdatePlayerRotation();
  } else if (currentState == playerAimingState.get()) {
    playerAimingState->RotateCameraRig(side);
    playerAimingState->RotatePlayerPivot(up);
    playerAimingState->UpdatePlayerRotation();
  }
  // Driving or dead: the view direction is left alone.
}

void TPSCamera::OnValidate() {
  PlayerCameraSettings& p = playerCameraSettings;
  // Within this range the tangent of half the angle, which the aiming state divides by, stays
  // positive and finite.
  p.normalFieldOfView = std::clamp(p.normalFieldOfView, 1.0f, 179.0f);
  p.hideCharacterDistance = std::max(p.hideCharacterDistance, 0.0f);
  // In each pair the upper limit is settled first and then bounds the lower one, so the range is
  // always ordered. A minimum of 80 with a maximum of 70 becomes 70.
  p.standMaxAngle = std::clamp(p.standMaxAngle, -90.0f, 90.0f);
  p.standMinAngle = std::clamp(p.standMinAngle, -90.0f, p.standMaxAngle);
  p.crouchMaxAngle = std::clamp(p.crouchMaxAngle, -90.0f, 90.0f);
  p.crouchMinAngle = std::clamp(p.crouchMinAngle, -90.0f, p.crouchMaxAngle);
  VehicleCameraSettings& v = vehicleCameraSettings;
  v.distanceToVehicle = std::max(v.distanceToVehicle, 0.0f);
  v.minTouchTime = std::max(v.minTouchTime, 0.0f);
  v.vehiclePitchMinMax.y = std::clamp(v.vehiclePitchMinMax.y, -90.0f, 90.0f);
  v.vehiclePitchMinMax.x = std::clamp(v.vehiclePitchMinMax.x, -90.0f, v.vehiclePitchMinMax.y);
  // Needs the finished pitch range: with -15..45, a resting pitch of 60 becomes 45.
  v.normalVehiclePitch = std::clamp(v.normalVehiclePitch, v.vehiclePitchMinMax.x, v.vehiclePitchMinMax.y);
}

std::string TPSCamera::CurrentStateName() const {
  // No state exists until Awake has run, and the name is then empty.
  if (!currentState) return "";
  if (currentState == playerState.get()) return "CameraPlayerState";
  if (currentState == playerAimingState.get()) return "CameraPlayerAimingState";
  if (currentState == vehicleState.get()) return "CameraVehicleState";
  if (currentState == noMovementState.get()) return "NoMovementState";
  return "";
}

bool TPSCamera::WriteState(nlohmann::json& out) const {
  out["state"] = CurrentStateName();
  out["fieldOfView"] = _camera ? _camera->fieldOfView : 0.0f;
  // + 0 turns a pitch of -0 into 0 in the trace.
  out["pitch"] = (pivot ? CustomExtensions::WrapAngle(pivot->transform().localEulerAngles().x) : 0.0f) + 0.0f;
  // This is the root's heading. While driving it is the car's, and the view's swing around the car
  // is not part of it.
  out["yaw"] = transform().eulerAngles().y;
  return true;
}

void TPSCamera::Register() {
  // The quoted names are the keys for the fields in scene files, so renaming one breaks scenes
  // that set it.
  rf::RegisterRecord<PlayerCameraSettings>("PlayerCameraSettings")
      .Field("wallLayers", &PlayerCameraSettings::wallLayers)
      .Field("normalFieldOfView", &PlayerCameraSettings::normalFieldOfView)
      .Field("standMinAngle", &PlayerCameraSettings::standMinAngle)
      .Field("standMaxAngle", &PlayerCameraSettings::standMaxAngle)
      .Field("crouchMinAngle", &PlayerCameraSettings::crouchMinAngle)
      .Field("crouchMaxAngle", &PlayerCameraSettings::crouchMaxAngle)
      .Field("crouchPivotPositionOffset", &PlayerCameraSettings::crouchPivotPositionOffset)
      .Field("hideCharacterDistance", &PlayerCameraSettings::hideCharacterDistance);
  rf::RegisterRecord<VehicleCameraSettings>("VehicleCameraSettings")
      .Field("fieldOfView", &VehicleCameraSettings::fieldOfView)
      .Field("distanceToVehicle", &VehicleCameraSettings::distanceToVehicle)
      .Field("normalVehiclePitch", &VehicleCameraSettings::normalVehiclePitch)
      .Field("vehiclePitchMinMax", &VehicleCameraSettings::vehiclePitchMinMax)
      .Field("minTouchTime", &VehicleCameraSettings::minTouchTime)
      .Field("wallLayers", &VehicleCameraSettings::wallLayers);
  // Only the references and the two settings records are exposed; states, cached positions and the
  // hidden list are run-time values.
  rf::RegisterComponent<TPSCamera>()
      .Field("target", &TPSCamera::target)
      .Field("pivot", &TPSCamera::pivot)
      .Field("cameraContainer", &TPSCamera::cameraContainer)
      .Field("cameraTransform", &TPSCamera::cameraTransform)
      .Field("playerCameraSettings", &TPSCamera::playerCameraSettings)
      .Field("vehicleCameraSettings", &TPSCamera::vehicleCameraSettings)
      .Validate(&TPSCamera::OnValidate);
}

}  // namespace rimfire
