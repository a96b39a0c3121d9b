/*
 * Turns pointer events into movement, camera and action input for touch play. Widgets keep the
 * latest finger state, and panels read it in their Update and write it to the static fields of
 * InputController, while button handlers raise request events on the hub. Each panel also links
 * itself to game events that show or hide it, so pausing, finishing a match or entering a vehicle
 * changes what is on screen. The scheme switch at the end decides whether the touch group or the
 * desktop group is active, and enables DesktopInput only in desktop mode.
 */
#include "game/ui/hud/touch_controls.h"

#include <cmath>

#include "engine/core/entry_points.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "engine/ui/rect_transform.h"
#include "game/core/desktop_input.h"
#include "game/core/events.h"
#include "game/core/save_load.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

namespace {
// Marks a free widget. It must equal the initial `_pointer` in the header, or a fresh stick would
// refuse its first finger.
constexpr int kNoPointer = rf::kMousePointer - 1;
constexpr float kTouchpadScale = 0.0061f;

// Accepts null, so callers can pass an unset handle's result straight in and test only the
// returned rect.
rf::RectTransform* RectOf(rf::Component* c) {
  return c ? c->gameObject()->GetComponent<rf::RectTransform>() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- the stick

void VirtualJoystick::Start() {
  // A wrong raycast setting is only logged; setup carries on.
  rf::Image* base = _imgBackground.Get();
  if (base && !base->raycastTarget)
    rf::log::Error("VirtualJoystick (ImgBackground): UI gameObject raycastTarger value has to be true.");
  rf::RectTransform* rect = RectOf(base);
  // The size is read once, here, so a base resized later keeps the old limits. A width of 300
  // gives a half width of 150 and a run width of 100.
  _backgroundWidth = rect ? rect->sizeDelta.x : 0;
  _backgroundHalfWidth = _backgroundWidth * 0.5f;
  _minBackgroundRunWidth = _backgroundWidth / 3;
}

// Also serves the press itself, since OnPointerDown forwards here, so the knob jumps to the finger
// before any movement.
void VirtualJoystick::OnDrag(const rf::PointerEvent& e) {
  // The finger that took the stick keeps it; a second finger sliding over it does not steal it.
  if (_pointer != kNoPointer && _pointer != e.pointerId) return;
  rf::RectTransform* rect = RectOf(_imgBackground.Get());
  if (!rect) return;
  std::optional<Vec2> local = rect->ScreenPointToLocalPoint(e.position, false);
  if (!local) return;
  // The stick is claimed only after the point converts; a failed conversion leaves it free for
  // another finger.
  _pointer = e.pointerId;
  DragTo(*local);
}

void VirtualJoystick::DragTo(Vec2 local) {
  // Guards the divisions below while the width is still zero, as it is before Start or without a
  // base image.
  if (_backgroundHalfWidth <= 0) return;
  _fingerPositionX = local.x;
  _fingerPostionY = local.y;
  // Tested on the raw point, before the clamp: afterwards y can't exceed the half width and
  // running would never trigger. With a width of 300 the finger must be above 150 and less than 50
  // to either side.
  IsRun = local.y > _backgroundHalfWidth && std::abs(local.x) < _minBackgroundRunWidth * 0.5f;
  float length = std::hypot(local.x, local.y);
  // Both axes shrink by the same factor, which keeps the direction. With a half width of 150, a
  // finger at (300, 400) has length 500 and factor 0.3, so the knob sits at (90, 120) and the
  // values become 0.6 and 0.8.
  if (length > _backgroundHalfWidth) {
    _fingerPositionX *= _backgroundHalfWidth / length;
    _fingerPostionY *= _backgroundHalfWidth / length;
  }
  if (rf::RectTransform* knob = RectOf(_imgJoystick.Get())) knob->SetAnchoredPosition({_fingerPositionX, _fingerPostionY});
  HorizontalValue = _fingerPositionX / _backgroundHalfWidth;
  VerticalValue = _fingerPostionY / _backgroundHalfWidth;
}

// Lifting a finger other than the holder changes nothing. The zeros set here reach the shared
// input at the panel's next Update.
void VirtualJoystick::OnPointerUp(const rf::PointerEvent& e) {
  if (_pointer != kNoPointer && _pointer != e.pointerId) return;
  _pointer = kNoPointer;
  HorizontalValue = VerticalValue = 0;
  IsRun = false;
  _fingerPositionX = _fingerPostionY = 0;
  if (rf::RectTransform* knob = RectOf(_imgJoystick.Get())) knob->SetAnchoredPosition({0, 0});
}

// ---------------------------------------------------------------- the camera pad

void Touchpad::Awake() {
  Base::Awake();
  // Stored settings must be loaded before `_currentSensitivity` is copied below, or the pad would
  // start with the serialized value.
  if (_saveData) {
    _sensitivity = SaveLoad::TouchpadSensitivity();
    _scopeSensitivity = SaveLoad::TouchpadAimingSensitivity();
  }
  _currentSensitivity = _sensitivity;
  if (auto* image = GetComponent<rf::Image>(); image && !image->raycastTarget)
    rf::log::Error("Touchpad: UI gameObject raycast value has to be true.");
  Wire(true);
}

void Touchpad::OnDestroy() {
  Wire(false);
  Base::OnDestroy();
}

// Aim events swap the active sensitivity between the normal and scope values. Awake and OnDestroy
// call this as a pair, so both links made are also undone.
void Touchpad::Wire(bool on) {
  Link(Events::PlayerAimActivated, Bind<&Touchpad::OnPlayerAimActivated>(this), on);
  Link(Events::PlayerAimDeactivated, Bind<&Touchpad::OnPlayerAimDeactivated>(this), on);
}

void Touchpad::OnPointerDown(const rf::PointerEvent& e) {
  if (_isPressed) return;  // one finger turns the camera at a time
  _isPressed = true;
  _pointer = e.pointerId;
}

void Touchpad::OnDrag(const rf::PointerEvent& e) {
  // While no finger holds the pad `_pointer` matches no press, so drags that began elsewhere are
  // ignored.
  if (e.pointerId != _pointer) return;
  // The value replaces the last one instead of adding to it. At sensitivity 20 a delta of 10 gives
  // 20 * 10 * 0.0061 = 1.22; at the scope value of 6 it gives 0.366.
  _horizontalValue = _currentSensitivity * e.delta.x * kTouchpadScale;
  _verticalValue = _currentSensitivity * e.delta.y * kTouchpadScale;
}

void Touchpad::OnPointerUp(const rf::PointerEvent& e) {
  if (e.pointerId != _pointer) return;
  _pointer = kNoPointer;
  _isPressed = false;
  _horizontalValue = _verticalValue = 0;
}

// The drag value stays stored while the finger rests, so it is compared with the one already
// handed out; otherwise the camera would keep turning. Reading changes state, so a second reader
// in the same frame would get 0.
float Touchpad::HorizontalValue() {
  if (_horizontalValue == _previousHorizontalValue) return 0;
  _previousHorizontalValue = _horizontalValue;
  return _horizontalValue;
}

// Keeps its own previous value, so reading one axis does not use up the other.
float Touchpad::VerticalValue() {
  if (_verticalValue == _previousVerticalValue) return 0;
  _previousVerticalValue = _verticalValue;
  return _verticalValue;
}

// ---------------------------------------------------------------- hold-to-act

void PointerStay::Update() {
  if (_isPointerStay) pointerStayEvent.Invoke();
}

// ---------------------------------------------------------------- the on-foot panel

void PlayerMobileInput::Wire(bool on) {
  Link(Events::SceneLoaded, Bind<&PlayerMobileInput::Show>(this), on);
  Link(Events::GamePaused, Bind<&PlayerMobileInput::Hide>(this), on);
  // Resume has its own handler because the player may have paused while driving, when this panel
  // must stay hidden.
  Link(Events::GameResumed, Bind<&PlayerMobileInput::OnGameResumed>(this), on);
  Link(Events::GameFinished, Bind<&PlayerMobileInput::Hide>(this), on);
  Link(Events::PlayerGetInVehicle, Bind<&PlayerMobileInput::Hide>(this), on);
  Link(Events::PlayerGetOutVehicle, Bind<&PlayerMobileInput::Show>(this), on);
}

void PlayerMobileInput::Update() {
  VirtualJoystick* stick = joystick.Get();
  // Without a stick the shared movement values are left as they are, not zeroed.
  if (!stick) return;
  InputController::HorizontalMovement = stick->HorizontalValue;
  InputController::VerticalMovement = stick->VerticalValue;
  InputController::IsRun = stick->IsRun;
}

void PlayerMobileInput::OnGameResumed() {
  PlayerBehaviour* p = PlayerBehaviour::GetInstance();
  // A missing player counts as being on foot.
  if (!p || !p->IsDrivingVehicle) Show();
}

void PlayerMobileInput::OnJumpClick() { Events::JumpRequested.Call(); }
void PlayerMobileInput::OnCrouchClick() { Events::CrouchRequested.Call(); }
// Down and up are separate requests, so a throw spans the time the button is held.
void PlayerMobileInput::OnGrenadeThrowDown() { Events::GrenadeStartThrowRequest.Call(); }
void PlayerMobileInput::OnGrenadeThrowUp() { Events::GrenadeFinishThrowRequest.Call(); }
void PlayerMobileInput::OnWeaponChooseRequest() { Events::WeaponChooseStartRequest.Call(); }

// ---------------------------------------------------------------- the weapon panel

void PlayerWeaponMobileInput::Wire(bool on) {
  // One loop can serve these events because they share a type. The drop event passes a weapon, so
  // it is linked on its own through a handler that discards the argument.
  for (auto* e : {&Events::SceneLoaded, &Events::GameResumed, &Events::PlayerGetOutVehicle, &Events::PlayerShowWeapon})
    Link(*e, Bind<&PlayerWeaponMobileInput::NeedShow>(this), on);
  Link(Events::PlayerDropWeapon, Bind<&PlayerWeaponMobileInput::OnPlayerDropWeapon>(this), on);
  for (auto* e : {&Events::PlayerHideWeapon, &Events::GamePaused, &Events::GameFinished, &Events::PlayerGetInVehicle})
    Link(*e, Bind<&PlayerWeaponMobileInput::Hide>(this), on);
}

void PlayerWeaponMobileInput::NeedShow() {
  PlayerBehaviour* p = PlayerBehaviour::GetInstance();
  // SceneLoaded and GameResumed say nothing about the player's state, so it is checked here: the
  // panel stays hidden when driving or unarmed.
  if (p && (p->IsDrivingVehicle || p->IsUnarmedMode)) return;
  Show();
}

void PlayerWeaponMobileInput::OnPlayerDropWeapon(PlayerWeapon*) { Hide(); }
void PlayerWeaponMobileInput::OnFireStay() { Events::FireRequested.Call(); }
void PlayerWeaponMobileInput::OnReloadClick() { Events::ReloadRequested.Call(); }
void PlayerWeaponMobileInput::OnAimActivateClick() { Events::AimActivateRequested.Call(); }

// ---------------------------------------------------------------- the permanent panel

void PermanentMobileInput::Wire(bool on) {
  Link(Events::SceneLoaded, Bind<&PermanentMobileInput::Show>(this), on);
  Link(Events::GameResumed, Bind<&PermanentMobileInput::Show>(this), on);
  Link(Events::GamePaused, Bind<&PermanentMobileInput::Hide>(this), on);
  Link(Events::GameFinished, Bind<&PermanentMobileInput::Hide>(this), on);
}

void PermanentMobileInput::Update() {
  for (auto& h : touchpads) {
    Touchpad* pad = h.Get();
    if (!pad) continue;
    bool pressed = pad->IsPressed();
    // An unpressed pad writes zeros, and a later pressed one overwrites them. The break keeps pads
    // after the pressed one from zeroing its turn.
    InputController::VerticalRotation = pressed ? pad->VerticalValue() : 0;
    InputController::HorizontalRotation = pressed ? pad->HorizontalValue() : 0;
    if (pressed) break;
  }
}

void PermanentMobileInput::OnPauseGameClick() { Events::GamePauseRequested.Call(); }

// ---------------------------------------------------------------- which controls show

void ControlScheme::Start() { SetTouch(startWithTouch || rf::Input().mouseAsTouch); }

void ControlScheme::Update() {
  const rf::InputState& in = rf::Input();
  if (!_touch) {
    // Returns whether or not it switched, so a touch and a key in the same frame can't flip the
    // scheme twice.
    if (!in.touches().empty()) SetTouch(true);
    return;
  }
  // When the mouse stands in for a finger its movement must not count as desktop use, or dragging
  // with it would hide the controls being dragged.
  bool mouseMoved = !in.mouseAsTouch && (in.mouseDelta().x != 0 || in.mouseDelta().y != 0);
  if (in.AnyKeyDown() || mouseMoved) SetTouch(false);
}

// Can be called repeatedly with the same value: the groups are set again, and inputs already in
// the right state are skipped. Either group may be unset.
void ControlScheme::SetTouch(bool touch) {
  _touch = touch;
  if (rf::GameObject* group = touchControls.Get()) group->SetActive(touch);
  if (rf::GameObject* group = desktopControls.Get()) group->SetActive(!touch);
  // The two schemes never write the shared input at once: the keyboard and mouse stand aside
  // while fingers drive, and the cursor is free for them.
  for (DesktopInput* d : world().FindComponents<DesktopInput>()) {
    if (d->enabled() == !touch) continue;
    d->SetEnabled(!touch);
    if (touch)
      d->UnlockCursor();
    else if (d->isCursorLocked)
      d->LockCursor();
  }
  // A turn left over from the mouse would otherwise stay in the shared state until a pad writes
  // over it.
  if (touch) InputController::VerticalRotation = InputController::HorizontalRotation = 0;
}

// ---------------------------------------------------------------- registration

void VirtualJoystick::Register() {
  rf::RegisterComponent<VirtualJoystick>()
      .Field("_imgBackground", &VirtualJoystick::_imgBackground)
      .Field("_imgJoystick", &VirtualJoystick::_imgJoystick);
}

void Touchpad::Register() {
  rf::RegisterComponent<Touchpad>()
      .Field("_sensitivity", &Touchpad::_sensitivity)
      .Field("_scopeSensitivity", &Touchpad::_scopeSensitivity)
      .Field("_saveData", &Touchpad::_saveData);
}

void PointerStay::Register() {
  rf::RegisterComponent<PointerStay>().Field("pointerStayEvent", &PointerStay::pointerStayEvent);
}

void ControlScheme::Register() {
  rf::RegisterComponent<ControlScheme>()
      .Field("touchControls", &ControlScheme::touchControls)
      .Field("desktopControls", &ControlScheme::desktopControls);
}

// Panel handlers are registered by name below, apart from their fields; a new button handler needs
// its own line here.
void RegisterTouchControls() {
  VirtualJoystick::Register();
  Touchpad::Register();
  PointerStay::Register();
  ControlScheme::Register();
  RegisterPanel<PlayerMobileInput>().Field("joystick", &PlayerMobileInput::joystick);
  RegisterPanel<PlayerWeaponMobileInput>();
  RegisterPanel<PermanentMobileInput>().Field("touchpads", &PermanentMobileInput::touchpads);
  using M = PlayerMobileInput;
  rf::EntryPoints::Register<M>("OnJumpClick", &M::OnJumpClick);
  rf::EntryPoints::Register<M>("OnCrouchClick", &M::OnCrouchClick);
  rf::EntryPoints::Register<M>("OnGrenadeThrowDown", &M::OnGrenadeThrowDown);
  rf::EntryPoints::Register<M>("OnGrenadeThrowUp", &M::OnGrenadeThrowUp);
  rf::EntryPoints::Register<M>("OnWeaponChooseRequest", &M::OnWeaponChooseRequest);
  using W = PlayerWeaponMobileInput;
  rf::EntryPoints::Register<W>("OnFireStay", &W::OnFireStay);
  rf::EntryPoints::Register<W>("OnReloadClick", &W::OnReloadClick);
  rf::EntryPoints::Register<W>("OnAimActivateClick", &W::OnAimActivateClick);
  rf::EntryPoints::Register<PermanentMobileInput>("OnPauseGameClick", &PermanentMobileInput::OnPauseGameClick);
}

}  // namespace rimfire
