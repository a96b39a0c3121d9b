#pragma once
// The weapon wheel: one button per weapon slot with the weapon's icon and its total rounds. On
// the desktop it is open while its key is held and takes the slot under the pointer on release;
// on a touch screen the wheel button toggles it, a tap swaps to a slot and a one-second hold
// drops that slot's weapon. The wheel only asks: the player's inventory decides.
#include <string>
#include <vector>

#include "engine/scene/asset_ref.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_event.h"
#include "game/ui/hud/canvas_element.h"

namespace rimfire {

struct WeaponIconInfo {
  rf::Sprite weaponIcon;
  std::string objectTag;
};

/// The icon of each weapon, by the tag of its scene object.
struct WeaponIcons {
  std::vector<WeaponIconInfo> weaponIconInfos;
  /// The first entry whose tag matches exactly; none otherwise.
  const rf::Sprite* GetIconByObjectTag(const std::string& tag) const;
};

class WeaponChooseButton : public Base, public rf::IPointerEnterHandler, public rf::IPointerExitHandler {
 public:
  static constexpr const char* kTypeName = "WeaponChooseButton";
  int buttonID = -1;
  rf::Sprite spriteButton;
  rf::Sprite spriteButtonSelected;
  rf::Handle<rf::Image> imageWeapon;
  rf::Handle<rf::Text> textInfo;
  rf::UiEvent<int> onSelected;
  rf::UiEvent<int> onDeselected;

  void Awake() override;
  void OnPointerEnter(const rf::PointerEvent& e) override;
  void OnPointerExit(const rf::PointerEvent& e) override;
  void RemapReferences(const rf::RefRemap& remap) override;

  /// The icon (or none: the image turns clear, keeping its colour).
  void SetWeaponIcon(const rf::Sprite* icon);
  void SetInfo(const std::string& text);

 protected:
  void SetBackground(const rf::Sprite& sprite);
  rf::Handle<rf::Image> buttonImage;
};

class WeaponChooseButtonMobile : public WeaponChooseButton, public rf::IPointerClickHandler {
 public:
  static constexpr const char* kTypeName = "WeaponChooseButtonMobile";
  static constexpr float timeToDrop = 1.0f;
  float pressedTime = 0;
  bool isPressed = false;
  bool isUsed = false;
  rf::UiEvent<> requestWeaponSwap;
  rf::UiEvent<> requestWeaponDrop;

  void OnPointerEnter(const rf::PointerEvent& e) override;
  void OnPointerExit(const rf::PointerEvent& e) override;
  void OnPointerClick(const rf::PointerEvent& e) override;
  void OnEnable() override;
  void Update() override;
  void RemapReferences(const rf::RefRemap& remap) override;
};

class WeaponChoose : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "WeaponChoose";
  /// Button i stands for weapon slot i.
  std::vector<rf::Handle<WeaponChooseButton>> buttons;
  rf::AssetRef<WeaponIcons> weaponIcons;
  int selectedButtonId = -1;

  void Subscribe() override;
  void Unsubscribe() override;
  void OnStartShowing() override;
  virtual void UpdateButtonsInfo();
  void OnButtonSelected(int id) { selectedButtonId = id; }
  void OnButtonDeselected(int) { selectedButtonId = -1; }

 protected:
  /// The wheel of the controls not in use sits in a hidden group and must not open unseen.
  bool ControlsInUse() const;
};

class WeaponChooseDesktop : public WeaponChoose {
 public:
  static constexpr const char* kTypeName = "WeaponChooseDesktop";
  void Subscribe() override;
  void Unsubscribe() override;
  void OnStartHiding() override;
  void OnWeaponChooseStartRequest();
  void OnWeaponChooseFinishRequest() { Hide(); }
};

class WeaponChooseMobile : public WeaponChoose {
 public:
  static constexpr const char* kTypeName = "WeaponChooseMobile";
  void Subscribe() override;
  void Unsubscribe() override;
  virtual void TryShow();
  virtual void OnRequestSwap();
  virtual void OnRequestDrop();
};

void RegisterWeaponChoose();

}  // namespace rimfire
