/*
 * Declares panels that share one pattern: Subscribe and Unsubscribe pass true or false to a
 * private Wire, so both work from the same list of events. The canvas manager makes those calls,
 * which is why a hidden panel still hears the hub and can show itself. UI parts are public handles
 * filled by registered fields and may be empty, so code must check them before use.
 */
#pragma once
// The combat HUD: ammunition text, crosshair, health bar, hit markers and the head-shot notice.
// The panels only listen to the hub and read the player.
#include "engine/scene/asset_ref.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/ui/hud/canvas_element.h"

namespace rimfire {

// Forward declarations are enough for the pointers and handles below and keep the gameplay headers
// out of code that includes this one.
class PlayerBehaviour;
class PlayerWeapon;
class EnemyBullet;
class ZombieBehaviour;

class PlayerBulletsCount : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "PlayerBulletsCount";
  rf::Handle<rf::Text> bulletsCountText;

  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnStartShowing() override;
  void TryShow();
  void PlayerDropWeapon(PlayerWeapon* weapon);
  /// "{spare}/{magazine}" of the current weapon.
  void UpdateWeaponCountText();
 private:
  void Wire(bool on);
};

class PlayerCrosshair : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "PlayerCrosshair";
  rf::Handle<rf::Image> peacefulCrosshair;
  rf::Handle<rf::Image> enemyCrosshair;
  // When false, running switches off both crosshair images while the panel itself stays active.
  bool showCrosshairWhileRunning = true;

  void Start() override;
  void Update() override;
  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }

 private:
  void Wire(bool on);
  // Cached in Start because Update reads it every frame.
  rf::Handle<PlayerBehaviour> _player;
};

class PlayerHP : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "PlayerHP";
  rf::Handle<rf::Image> healthBar;

  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnPlayerChangedHP();
 private:
  void Wire(bool on);
};

class PlayerHitMarker : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "PlayerHitMarker";
  rf::TemplateRef hitMarkerTemplate;

  void Start() override;
  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnPlayerBulletHit(EnemyBullet* bullet);
  void OnPlayerZombieHit(ZombieBehaviour* zombie);
  /// A marker that points toward a world position, gone after a second.
  void CreateMarker(Vec3 worldPosition);

 private:
  void Wire(bool on);
  // May be empty or expired; CreateMarker then looks the player up again.
  rf::Handle<PlayerBehaviour> player;
};

class EnemyHeadshot : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "EnemyHeadshot";
  // Held as Base because the notice is driven only through the fade and sequence calls.
  rf::Handle<Base> info;

  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnStartShowing() override;
  void OnHeadshot();
 private:
  void Wire(bool on);
};

void RegisterCombatHud();

}  // namespace rimfire
