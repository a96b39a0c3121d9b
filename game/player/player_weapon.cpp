/*
 * Carries a weapon through shots, reloads and the scope pose. Fire shuts the lock and starts a
 * timer that ends in CanShootNow; Reload shuts _canShoot and _canReload together, and
 * ReloadFinished or CancelReload opens both, so a shot timer that runs out during a reload opens
 * nothing. ScopeActive moves the weapon to the scope parent and ScopeDisactivate returns it to the
 * pose stored by UpdateParent, which therefore has to run first.
 */
#include "game/player/player_weapon.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/world.h"

namespace rimfire {

void PlayerWeapon::Start() {
  _canShoot = BulletsInMag > 0;
  if (ScopeSettings.IsAimingAvailable) UpdateParent();
}

void PlayerWeapon::OnDisable() {
  // Put away while reloading (a reload asked for during a change, a car entered): the reload
  // animation finishes for other hands, so this weapon's reload is abandoned.
  CancelReload();
  // Put away or dropped while the lock timer ran: the timer died with the object, so settle
  // the lock now; it must be open when the weapon is next in the hands.
  if (_lockPending) {
    _lockPending = false;
    // CancelReload has already set _canReload again, so this call does open the lock.
    CanShootNow();
  }
  Base::OnDisable();
}

// Call it only while the weapon hangs in the hand: during scoping it would store the scope pose as
// the one to return to. A pick-up calls it again after attaching the weapon to its new bone.
void PlayerWeapon::UpdateParent() {
  auto& t = transform();
  _startParent = gameObject()->parent();
  _startLocalPosition = t.localPosition();
  _startLocalRotation = t.localEulerAngles();
}

void PlayerWeapon::HoldToward(Vec3 worldPoint, Vec3 lowered, float raise) {
  if (_isScoping) return;
  auto& t = transform();
  // Starting from the stored rotation every time keeps one call's blend from piling onto the last.
  t.SetLocalRotation(rf::math::FromEuler(_startLocalRotation));
  if (rf::math::Length(lowered) > rf::math::kEpsilon)
    t.SetRotation(rf::math::LookRotation(rf::math::Normalize(lowered), rf::math::kUp));
  if (raise <= 0) return;
  Vec3 toward = worldPoint - t.position();
  if (rf::math::Length(toward) < rf::math::kEpsilon) return;
  rf::Quat aimed = rf::math::LookRotation(rf::math::Normalize(toward), rf::math::kUp);
  t.SetRotation(rf::math::Slerp(t.rotation(), aimed, std::min(raise, 1.0f)));
}

void PlayerWeapon::Fire(Vec3 aimPoint) {
  if (_isScoping) {
    if (auto* pose = ScopeSettings.WeaponLocalPositionRotation.Get()) {
      // The kick is added to the pose's angles, not to the current ones, so rapid shots do not
      // climb further and further.
      transform().SetLocalEulerAngles(pose->transform().localEulerAngles() + ScopeSettings.WeaponRotationShooting);
      StopRoutine(_returnRoutine);
      _returnRoutine = StartRoutine(ReturnRotationBack());
    }
  }

  const auto& clock = rf::Time();
  // With an interval of 0.14, a shot at 10.00 sets _readyAt to 10.14. If the next frame is at
  // 10.15 and lasted 0.02, then 10.14 > 10.13 and the shot is dated 10.14, making the next one due
  // at 10.28 instead of 10.29.
  bool heldThrough = _lockPending && _readyAt > clock.time - double(clock.deltaTime);
  double shotAt = heldThrough ? _readyAt : clock.time;
  _readyAt = shotAt + double(ShootFrequency);
  _canShoot = false;
  _lockPending = true;
  // A timer left from the previous shot would open the new lock too early.
  StopRoutine(_lockTimer);
  _lockTimer = DelayAction(
      float(std::max(0.0, _readyAt - clock.time)),
      [this] {
        _lockPending = false;
        CanShootNow();
      },
      false);

  BulletsInMag -= 1;

  if (auto* sound = FireSound.Get()) {
    sound->Stop();
    sound->Play();
  }
  if (auto* flash = FireParticleSystem.Get()) {
    flash->Stop();
    flash->Play();
  }

  auto* muzzle = BulletPosition.Get();
  if (!muzzle) return;
  if (rf::math::Length(aimPoint) > rf::math::kEpsilon)
    muzzle->transform().LookAt(aimPoint);
  else
    muzzle->transform().SetEulerAngles(_emptyFireVector);
  if (BulletTemplate)
    BulletTemplate.Instantiate(world(), muzzle->transform().position(), muzzle->transform().rotation());
}

bool PlayerWeapon::IsLockOpen() const {
  // The timer that sets _canShoot runs after the frame's updates; the clock says it sooner.
  return _canShoot || (_lockPending && _canReload && rf::Time().time >= _readyAt);
}

void PlayerWeapon::CanShootNow() {
  if (_canReload) _canShoot = true;
}

void PlayerWeapon::DryFire() {
  if (auto* source = FireSound.Get(); source && DryFireSound) source->PlayOneShot(DryFireSound);
}

// Each frame covers the share BackSpeed of the remaining angle: at 0.1 a kick of 3 degrees leaves
// 2.7, then 2.43, and takes about 61 frames to come within 0.005. Only x is compared; the final
// assignment settles the other axes.
rf::Routine PlayerWeapon::ReturnRotationBack() {
  while (_isScoping) {
    auto* pose = ScopeSettings.WeaponLocalPositionRotation.Get();
    if (!pose) co_return;
    auto& t = transform();
    float delta = rf::math::DeltaAngle(t.localEulerAngles().x, pose->transform().localEulerAngles().x);
    if (std::abs(delta) <= 0.005f) {
      t.SetLocalEulerAngles(pose->transform().localEulerAngles());
      co_return;
    }
    t.SetLocalRotation(rf::math::Slerp(t.localRotation(), pose->transform().localRotation(), BackSpeed));
    co_await rf::WaitNextFrame();
  }
}

void PlayerWeapon::Reload() {
  _canShoot = false;
  _canReload = false;
  if (auto* source = FireSound.Get(); source && ReloadSound) source->PlayOneShot(ReloadSound);
  if (auto* m = models.Get()) m->SetActive(true);
  _isReloading = true;
}

void PlayerWeapon::ReloadFinished() {
  // With a capacity of 30, 12 rounds loaded and 10 in reserve, min(18, 10) = 10 move, leaving 22
  // and 0.
  int moved = std::min(MagCapacity - BulletsInMag, BulletsAmount);
  BulletsInMag += moved;
  BulletsAmount -= moved;
  _canShoot = true;
  _canReload = true;
  _isReloading = false;
}

void PlayerWeapon::CancelReload() {
  // OnDisable and DropWeapon call this without asking whether a reload runs; the early return
  // keeps them from opening a lock that a shot has just shut.
  if (!_isReloading) return;
  _canShoot = true;
  _canReload = true;
  _isReloading = false;
}

void PlayerWeapon::ScopeActive() {
  if (!ScopeSettings.IsAimingAvailable || !ScopeSettings.IsFPS) return;
  auto* pose = ScopeSettings.WeaponLocalPositionRotation.Get();
  gameObject()->SetParent(ScopeSettings.WeaponParent.Get(), false);
  if (pose) {
    transform().SetLocalPosition(pose->transform().localPosition());
    transform().SetLocalRotation(pose->transform().localRotation());
  }
  if (auto* hands = ScopeSettings.Hands.Get()) hands->SetActive(true);
  if (auto* model = ScopeSettings.WeaponModel.Get()) model->SetActive(false);
  if (auto* body = scelmesh.Get()) body->SetActive(false);
  _isScoping = true;
}

void PlayerWeapon::ScopeDisactivate() {
  if (!ScopeSettings.IsAimingAvailable || !ScopeSettings.IsFPS) return;
  gameObject()->SetParent(_startParent.Get(), false);
  transform().SetLocalPosition(_startLocalPosition);
  transform().SetLocalEulerAngles(_startLocalRotation);
  if (auto* hands = ScopeSettings.Hands.Get()) hands->SetActive(false);
  if (auto* model = ScopeSettings.WeaponModel.Get()) model->SetActive(true);
  _isScoping = false;
  if (auto* body = scelmesh.Get()) body->SetActive(true);
}

void PlayerWeapon::OnValidate() {
  // The capacity is settled first because it is the upper bound of the next clamp, which must not
  // fall below 0.
  MagCapacity = std::max(MagCapacity, 0);
  BulletsInMag = std::clamp(BulletsInMag, 0, MagCapacity);
  BulletsAmount = std::max(BulletsAmount, 0);
  ShootFrequency = std::max(ShootFrequency, 0.0f);
  // A minimum above the maximum is pulled down to it: 0.5 and 0.3 become 0.3 and 0.3.
  MinDeviationAlongY = std::clamp(MinDeviationAlongY, 0.0f, std::max(MaxDeviationAlongY, 0.0f));
  MaxDeviationAlongY = std::max(MaxDeviationAlongY, MinDeviationAlongY);
}

}  // namespace rimfire
