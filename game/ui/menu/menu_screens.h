#pragma once
// The main menu's screens: the title (play, settings, exit), settings, the weapon and location
// choices and the loading screen. They hand over to each other through hub requests; each one
// raises the next request, which shows the next screen, and then hides itself.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_navigation.h"
#include "game/core/scene_loading.h"
#include "game/ui/hud/canvas_element.h"
#include "game/ui/menu/buttons.h"

namespace rimfire {

class Menu : public CanvasElement, public rf::ICancelHandler {
 public:
  static constexpr const char* kTypeName = "Menu";
  rf::Handle<ButtonScale> playButton;
  rf::Handle<ButtonScale> settingsButton;
  rf::Handle<ButtonScale> exitButton;

  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnStartShowing() override;
  void OnPlay();
  void OnSettings();
  void OnExit();
  /// B on the title screen does nothing: leaving the game takes the exit button.
  void OnCancel() override {}

 private:
  void Wire(bool on);
};

class Settings : public CanvasElement, public rf::ICancelHandler {
 public:
  static constexpr const char* kTypeName = "Settings";
  rf::Handle<rf::Toggle> autoShootToggle;
  rf::Handle<rf::Slider> touchpadSensitivitySlider;
  rf::Handle<rf::Slider> touchpadAimingSensitivitySlider;
  // The desktop's own settings, next to the touch ones.
  rf::Handle<rf::Slider> masterVolumeSlider;
  rf::Handle<rf::Slider> effectsVolumeSlider;
  rf::Handle<rf::Slider> mouseSensitivitySlider;
  rf::Handle<rf::Toggle> invertYToggle;
  rf::Handle<rf::Toggle> fullscreenToggle;
  rf::Handle<rf::Text> qualityText;

  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnStartShowing() override;
  void OnAutoshootValueChanged(bool on);
  void OnTouchpadSensitivityChanged(float v);
  void OnTouchpadAimingSensitivityChanged(float v);
  void OnMasterVolumeChanged(float v);
  void OnEffectsVolumeChanged(float v);
  void OnMouseSensitivityChanged(float v);
  void OnInvertYChanged(bool on);
  void OnFullscreenChanged(bool on);
  /// Steps the graphics quality to the next level (wrapping).
  void OnQualityNext();
  void OnBack();
  void OnCancel() override { OnBack(); }

 private:
  void Wire(bool on);
  void ShowQuality();
  bool _filling = false;  // OnStartShowing is setting the controls: no click sounds
};

/// A button of the settings that puts one action on another key: pressed, it waits for the next
/// key (Escape keeps the old one) and stores it at once.
class KeyBindButton : public rf::Component {
 public:
  static constexpr const char* kTypeName = "KeyBindButton";
  std::string action;  // one of kRebindableActions
  rf::Handle<rf::Text> label;
  void Start() override { ShowKey(); }
  void Update() override;
  void OnListen();
  bool listening() const { return _listening; }

 private:
  void ShowKey();
  bool _listening = false;
  uint64_t _listenFrame = 0;
};

class MenuSoundManager : public rf::Component {
 public:
  static constexpr const char* kTypeName = "MenuSoundManager";
  rf::Handle<rf::AudioSource> clickSource;
  void Awake() override;
  void OnDestroy() override;
  void OnMenuClickSound();
};

class MenuWeaponChoose : public CanvasElement, public rf::ICancelHandler {
 public:
  static constexpr const char* kTypeName = "MenuWeaponChoose";
  rf::Handle<rf::Text> infoText;
  /// Damage, rate and magazine of the weapon on show.
  rf::Handle<rf::Text> figuresText;
  std::vector<rf::Handle<rf::GameObject>> weapons;
  int weaponIndex = 0;
  /// The 3D stand the weapons turn on: shown with the screen only.
  rf::Handle<rf::GameObject> stand;

  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnStartShowing() override;
  void OnStartHiding() override;
  void UpdateInfo();
  void OnNext();
  void OnPrevious();
  void OnPlay();
  void OnBack();
  void OnCancel() override { OnBack(); }

 private:
  void Wire(bool on);
};

/// On a weapon of the weapon screen: what the screen shows besides the tag.
class MenuWeaponFigures : public rf::Component {
 public:
  static constexpr const char* kTypeName = "MenuWeaponFigures";
  std::string title;
  int damage = 0;  // hit points a body shot takes
};

struct LocationInfo {
  rf::Sprite image;
  int sceneIndex = 1;
  std::string info;
};

class LocationChoose : public CanvasElement, public rf::ICancelHandler {
 public:
  static constexpr const char* kTypeName = "LocationChoose";
  rf::Handle<rf::Text> locationInfoText;
  rf::Handle<rf::Image> locationImage;
  std::vector<LocationInfo> locations;
  int locationIndex = 0;

  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnStartShowing() override { UpdateLocationInfo(); }
  void UpdateLocationInfo();
  void OnNext();
  void OnPrevious();
  void OnPlay();
  void OnBack();
  void OnCancel() override { OnBack(); }

 private:
  void Wire(bool on);
};

class MenuDownloading : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "MenuDownloading";
  rf::Handle<rf::Slider> progressBar;
  rf::Handle<rf::Text> progressText;
  /// Shown when the level could not be loaded.
  rf::Handle<rf::Text> errorText;

  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }
  void OnRequestMenuDownloading(int sceneIndex);

 private:
  void Wire(bool on);
  rf::Routine AnimateProgressBar();
  rf::Routine LoadScene(int sceneIndex);
  void ShowProgress(int percent);
  std::shared_ptr<SceneLoadOperation> _load;
};

void RegisterMenu();

}  // namespace rimfire
