#pragma once
// The touch controls: a thumb stick, camera touchpads and hold-to-act buttons (the widgets), and
// the three panels that copy their numbers into the shared input state and turn presses into
// requests on the hub. `ControlScheme` shows them on a touch screen and hides them while a
// keyboard, mouse or pad is in use, switching live as the player changes hands.
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_event.h"
#include "game/ui/hud/canvas_element.h"

namespace rimfire {

class PlayerWeapon;

class VirtualJoystick : public Base, public rf::IPointerDownHandler, public rf::IDragHandler, public rf::IPointerUpHandler {
 public:
  static constexpr const char* kTypeName = "VirtualJoystick";
  /// The stick's base: a pointer target with its pivot at its centre.
  rf::Handle<rf::Image> _imgBackground;
  /// The knob, a child of the base.
  rf::Handle<rf::Image> _imgJoystick;

  float HorizontalValue = 0, VerticalValue = 0;  // -1..1, the vector no longer than 1
  bool IsRun = false;  // pushed past the top of the base within its middle third

  void Start() override;
  void OnPointerDown(const rf::PointerEvent& e) override { OnDrag(e); }
  void OnDrag(const rf::PointerEvent& e) override;
  void OnPointerUp(const rf::PointerEvent& e) override;
  /// The drag for a point already in the base's local space (canvas units from its centre).
  void DragTo(Vec2 local);

  static void Register();

 private:
  float _backgroundWidth = 0, _backgroundHalfWidth = 0, _minBackgroundRunWidth = 0;
  float _fingerPositionX = 0, _fingerPostionY = 0;
  int _pointer = rf::kMousePointer - 1;  // the finger that holds the stick, or none
};

class Touchpad : public Base, public rf::IPointerDownHandler, public rf::IDragHandler, public rf::IPointerUpHandler {
 public:
  static constexpr const char* kTypeName = "Touchpad";
  float _sensitivity = 20;
  float _scopeSensitivity = 6;
  /// Take both sensitivities from the stored settings at creation.
  bool _saveData = false;

  void Awake() override;
  void OnDestroy() override;
  void OnPointerDown(const rf::PointerEvent& e) override;
  void OnDrag(const rf::PointerEvent& e) override;
  void OnPointerUp(const rf::PointerEvent& e) override;
  void OnPlayerAimActivated() { _currentSensitivity = _scopeSensitivity; }
  void OnPlayerAimDeactivated() { _currentSensitivity = _sensitivity; }

  /// The last drag, handed out once: a resting finger reads 0 from the next read on.
  float HorizontalValue();
  float VerticalValue();
  bool IsPressed() const { return _isPressed; }
  float CurrentSensitivity() const { return _currentSensitivity; }

  static void Register();

 private:
  void Wire(bool on);
  bool _isPressed = false;
  float _horizontalValue = 0, _verticalValue = 0;
  float _currentSensitivity = 20;
  float _previousHorizontalValue = 0, _previousVerticalValue = 0;
  int _pointer = rf::kMousePointer - 1;
};

/// A control that calls its list every frame while it is held (the fire button).
class PointerStay : public rf::Component, public rf::IPointerDownHandler, public rf::IPointerUpHandler {
 public:
  static constexpr const char* kTypeName = "PointerStay";
  rf::UiEvent<> pointerStayEvent;

  void OnPointerDown(const rf::PointerEvent&) override { _isPointerStay = true; }
  void OnPointerUp(const rf::PointerEvent&) override { _isPointerStay = false; }
  void OnDisable() override { _isPointerStay = false; }
  void Update() override;
  void RemapReferences(const rf::RefRemap& remap) override { pointerStayEvent.Remap(remap); }
  bool IsHeld() const { return _isPointerStay; }

  static void Register();

 private:
  bool _isPointerStay = false;
};

/// On foot: the stick and the jump, crouch, grenade and weapon-wheel buttons.
class PlayerMobileInput : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "PlayerMobileInput";
  rf::Handle<VirtualJoystick> joystick;

  void Update() override;
  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  virtual void OnGameResumed();

  void OnJumpClick();
  void OnCrouchClick();
  void OnGrenadeThrowDown();
  void OnGrenadeThrowUp();
  void OnWeaponChooseRequest();

 private:
  void Wire(bool on);
};

/// Fire, reload and aim, shown while a weapon is in hand on foot.
class PlayerWeaponMobileInput : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "PlayerWeaponMobileInput";
  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  virtual void NeedShow();
  virtual void OnPlayerDropWeapon(PlayerWeapon* weapon);

  void OnFireStay();
  void OnReloadClick();
  void OnAimActivateClick();

 private:
  void Wire(bool on);
};

/// The camera touchpads and the pause button, shown through the whole match.
class PermanentMobileInput : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "PermanentMobileInput";
  /// In priority order: the first pressed pad turns the camera.
  std::vector<rf::Handle<Touchpad>> touchpads;

  void Update() override;
  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnPauseGameClick();

 private:
  void Wire(bool on);
};

/// Which controls are in use: the touch group shows after a touch (or from the start on a
/// touch device or with --touch) and hides at a key, a mouse move or a pad button, which give
/// the desktop input back its say.
class ControlScheme : public rf::Component {
 public:
  static constexpr const char* kTypeName = "ControlScheme";
  /// The group holding the touch panels.
  rf::Handle<rf::GameObject> touchControls;
  /// The group holding what only the keyboard and mouse use (the held weapon wheel).
  rf::Handle<rf::GameObject> desktopControls;

  void Start() override;
  void Update() override;
  bool IsTouch() const { return _touch; }
  /// Switches by hand (tests, a settings screen).
  void SetTouch(bool touch);

  /// Starts levels in touch mode (the app's --touch, a phone).
  static inline bool startWithTouch = false;
  static void Register();

 private:
  bool _touch = false;
};

void RegisterTouchControls();

}  // namespace rimfire
