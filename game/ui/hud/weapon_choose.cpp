/*
 * Runs the weapon wheel: slot buttons report hovering, clicks and holds, and the wheel turns them
 * into swap or drop requests on the hub. Each time it starts showing, the wheel clears its
 * selection and refills the slots from the player's weapon list, giving every filled slot its list
 * index as id. The desktop wheel sends its swap when it starts hiding. The mobile wheel toggles on
 * the start request and acts on a slot's tap or long hold. Both listen to the same start request,
 * and the active state of their parent group decides which one opens.
 */
#include "game/ui/hud/weapon_choose.h"

#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"

namespace rimfire {

// The first entry with the tag wins. The result points into `weaponIconInfos`, so it must not be
// kept across a change to that list; null means no match.
const rf::Sprite* WeaponIcons::GetIconByObjectTag(const std::string& tag) const {
  for (const WeaponIconInfo& info : weaponIconInfos)
    if (info.objectTag == tag) return &info.weaponIcon;
  return nullptr;
}

// ---------------------------------------------------------------- slot buttons

void WeaponChooseButton::Awake() {
  Base::Awake();
  buttonImage = GetComponent<rf::Image>();
}

void WeaponChooseButton::SetBackground(const rf::Sprite& sprite) {
  // An unset sprite leaves the current background in place.
  if (rf::Image* image = buttonImage.Get(); image && sprite) image->sprite = sprite;
}

void WeaponChooseButton::OnPointerEnter(const rf::PointerEvent&) {
  SetBackground(spriteButtonSelected);
  // An empty slot reports -1 here, since UpdateButtonsInfo gives it that id.
  onSelected.Invoke(buttonID);
}

void WeaponChooseButton::OnPointerExit(const rf::PointerEvent&) {
  SetBackground(spriteButton);
  onDeselected.Invoke(buttonID);
}

// Each event the button owns has to be remapped here; one added later needs its own line.
void WeaponChooseButton::RemapReferences(const rf::RefRemap& remap) {
  onSelected.Remap(remap);
  onDeselected.Remap(remap);
}

void WeaponChooseButton::SetWeaponIcon(const rf::Sprite* icon) {
  rf::Image* image = imageWeapon.Get();
  if (!image) return;
  image->sprite = icon ? *icon : rf::Sprite{};
  // Alpha hides the image when there is no icon; the other colour channels keep their values.
  image->color.a = icon ? 1.0f : 0.0f;
}

void WeaponChooseButton::SetInfo(const std::string& text) {
  if (rf::Text* t = textInfo.Get()) t->SetText(text);
}

// Makes the slot usable again each time it is enabled. `isUsed` is cleared nowhere else here, so a
// slot acts once per opening, and the background reset removes a highlight left from last time.
void WeaponChooseButtonMobile::OnEnable() {
  WeaponChooseButton::OnEnable();
  pressedTime = 0;
  isPressed = false;
  isUsed = false;
  SetBackground(spriteButton);
}

void WeaponChooseButtonMobile::OnPointerEnter(const rf::PointerEvent& e) {
  WeaponChooseButton::OnPointerEnter(e);
  isPressed = true;
}

void WeaponChooseButtonMobile::OnPointerExit(const rf::PointerEvent& e) {
  WeaponChooseButton::OnPointerExit(e);
  isPressed = false;
  // Leaving the slot restarts the hold, so separate short touches never add up to a drop.
  pressedTime = 0;
}

// With `timeToDrop` at 1 and frames of 0.25, the drop fires on the fourth frame of an unbroken
// hold.
void WeaponChooseButtonMobile::Update() {
  if (!isPressed || isUsed) return;
  pressedTime += rf::Time().deltaTime;
  if (pressedTime >= timeToDrop) {
    // Set before the event so the release that follows, if it arrives as a click, does not also
    // request a swap.
    isUsed = true;
    requestWeaponDrop.Invoke();
  }
}

void WeaponChooseButtonMobile::OnPointerClick(const rf::PointerEvent&) {
  if (isUsed) return;
  isUsed = true;
  requestWeaponSwap.Invoke();
}

void WeaponChooseButtonMobile::RemapReferences(const rf::RefRemap& remap) {
  WeaponChooseButton::RemapReferences(remap);
  requestWeaponSwap.Remap(remap);
  requestWeaponDrop.Remap(remap);
}

// ---------------------------------------------------------------- the wheel

void WeaponChoose::Subscribe() {
  for (auto& h : buttons)
    if (WeaponChooseButton* b = h.Get()) {
      // Hover events carry the slot's id to the wheel; Unsubscribe must name the same object and
      // methods to undo this.
      b->onSelected.AddListener(this, &WeaponChoose::OnButtonSelected);
      b->onDeselected.AddListener(this, &WeaponChoose::OnButtonDeselected);
    }
}

void WeaponChoose::Unsubscribe() {
  for (auto& h : buttons)
    if (WeaponChooseButton* b = h.Get()) {
      b->onSelected.RemoveListener(this, &WeaponChoose::OnButtonSelected);
      b->onDeselected.RemoveListener(this, &WeaponChoose::OnButtonDeselected);
    }
}

void WeaponChoose::OnStartShowing() {
  // Drops the choice from the previous opening, so closing without touching a slot can't repeat
  // it.
  selectedButtonId = -1;
  UpdateButtonsInfo();
}

// Slot i shows weapon i. Slots past the end of the list, null entries and a missing player all
// take the empty branch: with four buttons and two weapons, buttons 2 and 3 get id -1.
void WeaponChoose::UpdateButtonsInfo() {
  PlayerBehaviour* p = PlayerBehaviour::GetInstance();
  for (size_t i = 0; i < buttons.size(); ++i) {
    WeaponChooseButton* b = buttons[i].Get();
    if (!b) continue;
    PlayerWeapon* w = nullptr;
    if (p && i < p->weaponSettings.AllWeapons.size()) w = p->weaponSettings.AllWeapons[i].Get();
    const WeaponIcons* icons = weaponIcons.get();
    if (w) {
      // Shows one total: a BulletsAmount of 90 with 30 in BulletsInMag reads 120.
      b->SetInfo(std::to_string(w->BulletsAmount + w->BulletsInMag));
      // A weapon without a matching icon keeps its count and id, so it can still be chosen.
      b->SetWeaponIcon(icons ? icons->GetIconByObjectTag(w->gameObject()->tag) : nullptr);
      b->buttonID = int(i);
    } else {
      b->SetInfo("");
      b->SetWeaponIcon(nullptr);
      b->buttonID = -1;
    }
  }
}

// Asks the parent, not the wheel itself, because a hidden wheel is inactive and could never be
// opened. A wheel without a parent counts as in use.
bool WeaponChoose::ControlsInUse() const {
  rf::GameObject* parent = gameObject()->parent();
  return !parent || parent->activeInHierarchy();
}

void WeaponChooseDesktop::Subscribe() {
  WeaponChoose::Subscribe();
  Link(Events::WeaponChooseStartRequest, Bind<&WeaponChooseDesktop::OnWeaponChooseStartRequest>(this), true);
  Link(Events::WeaponChooseFinishRequest, Bind<&WeaponChooseDesktop::OnWeaponChooseFinishRequest>(this), true);
}

void WeaponChooseDesktop::Unsubscribe() {
  WeaponChoose::Unsubscribe();
  Link(Events::WeaponChooseStartRequest, Bind<&WeaponChooseDesktop::OnWeaponChooseStartRequest>(this), false);
  Link(Events::WeaponChooseFinishRequest, Bind<&WeaponChooseDesktop::OnWeaponChooseFinishRequest>(this), false);
}

void WeaponChooseDesktop::OnWeaponChooseStartRequest() {
  if (ControlsInUse()) Show();
}

// Sends -1 when no slot has been selected since the wheel opened.
void WeaponChooseDesktop::OnStartHiding() { Events::SwapWeaponRequested.Call(selectedButtonId); }

void WeaponChooseMobile::Subscribe() {
  WeaponChoose::Subscribe();
  for (auto& h : buttons)
    if (auto* b = dynamic_cast<WeaponChooseButtonMobile*>(h.Get())) {
      b->requestWeaponSwap.AddListener(this, &WeaponChooseMobile::OnRequestSwap);
      b->requestWeaponDrop.AddListener(this, &WeaponChooseMobile::OnRequestDrop);
    }
  Link(Events::WeaponChooseStartRequest, Bind<&WeaponChooseMobile::TryShow>(this), true);
}

void WeaponChooseMobile::Unsubscribe() {
  WeaponChoose::Unsubscribe();
  for (auto& h : buttons)
    if (auto* b = dynamic_cast<WeaponChooseButtonMobile*>(h.Get())) {
      b->requestWeaponSwap.RemoveListener(this, &WeaponChooseMobile::OnRequestSwap);
      b->requestWeaponDrop.RemoveListener(this, &WeaponChooseMobile::OnRequestDrop);
    }
  Link(Events::WeaponChooseStartRequest, Bind<&WeaponChooseMobile::TryShow>(this), false);
}

// Closing is not tied to ControlsInUse, so an open wheel can be closed even after the scheme has
// changed.
void WeaponChooseMobile::TryShow() {
  if (gameObject()->activeSelf())
    Hide();
  else if (ControlsInUse())
    Show();
}

void WeaponChooseMobile::OnRequestSwap() {
  // The id is sent before hiding, so whatever hiding does to the selection can't alter the
  // request.
  Events::SwapWeaponRequested.Call(selectedButtonId);
  Hide();
}

void WeaponChooseMobile::OnRequestDrop() {
  Events::DropWeaponRequested.Call(selectedButtonId);
  Hide();
}

// ---------------------------------------------------------------- registration

void RegisterWeaponChoose() {
  rf::RegisterRecord<WeaponIconInfo>("WeaponIconInfo")
      .Field("weaponIcon", &WeaponIconInfo::weaponIcon)
      .Field("objectTag", &WeaponIconInfo::objectTag);
  rf::RegisterRecord<WeaponIcons>("WeaponIcons").Field("weaponIconInfos", &WeaponIcons::weaponIconInfos);
  rf::RegisterComponent<WeaponChooseButton>()
      .Field("spriteButton", &WeaponChooseButton::spriteButton)
      .Field("spriteButtonSelected", &WeaponChooseButton::spriteButtonSelected)
      .Field("imageWeapon", &WeaponChooseButton::imageWeapon)
      .Field("textInfo", &WeaponChooseButton::textInfo)
      .Field("onSelected", &WeaponChooseButton::onSelected)
      .Field("onDeselected", &WeaponChooseButton::onDeselected);
  // Inherit brings in the base button's fields, so only the two new events are listed.
  rf::RegisterComponent<WeaponChooseButtonMobile>()
      .Inherit<WeaponChooseButton>()
      .Field("requestWeaponSwap", &WeaponChooseButtonMobile::requestWeaponSwap)
      .Field("requestWeaponDrop", &WeaponChooseButtonMobile::requestWeaponDrop);
  // Both wheels share these base fields; the generic lambda accepts whichever registration object
  // RegisterPanel returns for each.
  auto wheel = [](auto reg) {
    reg.Field("buttons", &WeaponChoose::buttons)
        .Field("weaponIcons", &WeaponChoose::weaponIcons);
  };
  wheel(RegisterPanel<WeaponChooseDesktop>());
  wheel(RegisterPanel<WeaponChooseMobile>());
}

}  // namespace rimfire
