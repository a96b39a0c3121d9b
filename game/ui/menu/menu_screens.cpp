/*
 * Leads the player from the title through the weapon and location choices to a level load, with
 * settings as a side branch. Each panel links its own request event in Wire, so showing a screen
 * takes no pointer to it. The weapon's tag is stored as soon as the weapon is displayed, while the
 * location's scene index travels as the argument of the loading request. Desktop settings and key
 * bindings are read from GameSettings, edited and saved again for every change, so the screens
 * keep no copy that could go stale. RegisterMenu exposes the fields and button methods by name.
 */
#include "game/ui/menu/menu_screens.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/core/entry_points.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/desktop_input.h"
#include "game/core/events.h"
#include "game/core/game_settings.h"
#include "game/core/save_load.h"
#include "game/player/player_weapon.h"

namespace rimfire {

// ---- Title screen

void Menu::Wire(bool on) {
  // The title has two triggers: a finished scene load opens it without a request, and the other
  // screens' back paths raise RequestMenu. One function links and unlinks, so the two lists can't
  // drift apart.
  Link(Events::SceneLoaded, Bind<&Menu::Show>(this), on);
  Link(Events::RequestMenu, Bind<&Menu::Show>(this), on);
}

void Menu::OnStartShowing() {
  // The three buttons pop in one after another; none takes a click before its own pop ends.
  float delay = 0;
  // The pops start at 0, 0.15 and 0.3 s and last 0.3 s each, so the last button becomes clickable
  // at about 0.6 s. The delay grows even for a missing button, which keeps the rhythm of the
  // others.
  for (auto* h : {&playButton, &settingsButton, &exitButton}) {
    if (ButtonScale* b = h->Get()) b->AnimateScaleShow(delay, 0.3f);
    delay += 0.15f;
  }
}

void Menu::OnPlay() {
  Events::MenuClickSound.Call();
  Events::RequestMenuWeapon.Call();
  Hide();
}

void Menu::OnSettings() {
  Events::MenuClickSound.Call();
  Events::RequestMenuSettings.Call();
  Hide();
}

void Menu::OnExit() {
  if (rf::App* app = rf::App::Current()) app->Quit();
}

// ---- Settings

void Settings::Wire(bool on) { Link(Events::RequestMenuSettings, Bind<&Settings::Show>(this), on); }

void Settings::OnStartShowing() {
  _filling = true;
  // One snapshot feeds all the desktop controls. If setting a control runs its change handler, the
  // handler's save can't alter what the later controls are given.
  GameSettings s = GameSettings::Load();
  if (rf::Toggle* t = autoShootToggle.Get()) t->SetIsOn(SaveLoad::IsAutoShoot());
  if (rf::Slider* sl = touchpadSensitivitySlider.Get()) sl->SetValue(SaveLoad::TouchpadSensitivity());
  if (rf::Slider* sl = touchpadAimingSensitivitySlider.Get()) sl->SetValue(SaveLoad::TouchpadAimingSensitivity());
  // The volume sliders work in percent while the settings hold fractions: 0.75 is shown as 75, and
  // the change handlers divide by 100 on the way back.
  if (rf::Slider* sl = masterVolumeSlider.Get()) sl->SetValue(s.masterVolume * 100);
  if (rf::Slider* sl = effectsVolumeSlider.Get()) sl->SetValue(s.effectsVolume * 100);
  if (rf::Slider* sl = mouseSensitivitySlider.Get()) sl->SetValue(s.mouseSensitivity);
  if (rf::Toggle* t = invertYToggle.Get()) t->SetIsOn(s.invertY);
  if (rf::Toggle* t = fullscreenToggle.Get()) t->SetIsOn(s.fullscreen);
  ShowQuality();
  _filling = false;
}

void Settings::OnAutoshootValueChanged(bool on) {
  // The flag mutes only the click; the value is stored either way, which is harmless during
  // filling because it is the one just read.
  if (!_filling) Events::MenuClickSound.Call();
  SaveLoad::SetIsAutoShoot(on);
}
void Settings::OnTouchpadSensitivityChanged(float v) { SaveLoad::SetTouchpadSensitivity(v); }
void Settings::OnTouchpadAimingSensitivityChanged(float v) { SaveLoad::SetTouchpadAimingSensitivity(v); }

namespace {
// Stores one change and applies the whole set at once, so what the player sees is what is kept.
template <class F>
void Change(rf::World& world, F&& edit) {
  // Loads afresh for each change and edits a single field, so key bindings saved meanwhile by a
  // KeyBindButton are not overwritten with older values.
  GameSettings s = GameSettings::Load();
  edit(s);
  s.Save();
  s.Apply(world);
}
}  // namespace

void Settings::OnMasterVolumeChanged(float v) {
  Change(world(), [v](GameSettings& s) { s.masterVolume = v / 100; });
}
void Settings::OnEffectsVolumeChanged(float v) {
  Change(world(), [v](GameSettings& s) { s.effectsVolume = v / 100; });
}
void Settings::OnMouseSensitivityChanged(float v) {
  Change(world(), [v](GameSettings& s) { s.mouseSensitivity = v; });
}
void Settings::OnInvertYChanged(bool on) {
  if (!_filling) Events::MenuClickSound.Call();
  Change(world(), [on](GameSettings& s) { s.invertY = on; });
}
void Settings::OnFullscreenChanged(bool on) {
  if (!_filling) Events::MenuClickSound.Call();
  Change(world(), [on](GameSettings& s) { s.fullscreen = on; });
}
void Settings::OnQualityNext() {
  Events::MenuClickSound.Call();
  // Cycles through four levels: 2 gives (2 + 1) % 4 = 3, and 3 gives (3 + 1) % 4 = 0. A level
  // added to the enum needs this number raised too.
  Change(world(), [](GameSettings& s) { s.quality = rf::ShadowQuality((int(s.quality) + 1) % 4); });
  // Must come after Change, since ShowQuality reads the stored level and not a value passed to it.
  ShowQuality();
}
void Settings::ShowQuality() {
  if (rf::Text* t = qualityText.Get()) t->SetText(rf::ShadowQualityName(GameSettings::Load().quality));
}

void Settings::OnBack() {
  Events::MenuClickSound.Call();
  Events::RequestMenu.Call();
  Hide();
}

// ---- Key rebinding

namespace {
// The key each action has before any rebinding (the desktop input's own defaults).
rf::Key DefaultKey(const std::string& action) {
  // A temporary DesktopInput supplies the defaults, so a key changed there needs no second edit
  // here. The action names must match those on the buttons exactly; a name that isn't listed falls
  // through to the vehicle key, so a new action needs its own line.
  const DesktopInput d;  // its field defaults
  if (action == "Run") return d.runKeyCode;
  if (action == "Jump") return d.jumpKeyCode;
  if (action == "Crouch") return d.crouchKeyCode;
  if (action == "Reload") return d.reloadKeyCode;
  if (action == "Grenade") return d.grenadeKeyCode;
  if (action == "Wheel") return d.chooseWeaponKeyCode;
  if (action == "Drop") return d.dropWeaponKeyCode;
  return d.useVehicleKeyCode;
}
}  // namespace

// Shows the prompt while listening, otherwise the key now in the settings, with the action's
// default as fallback. It reads the stored settings, so call it after a save and after _listening
// has changed.
void KeyBindButton::ShowKey() {
  if (rf::Text* t = label.Get())
    t->SetText(_listening ? "press a key"
                          : std::string(rf::KeyName(GameSettings::Load().KeyFor(action, DefaultKey(action)))));
}

void KeyBindButton::OnListen() {
  Events::MenuClickSound.Call();
  _listening = true;
  // Remembers the frame of the click so that Update skips it. Otherwise the key that pressed this
  // button would be taken at once as the new binding.
  _listenFrame = rf::Time().frameCount;
  ShowKey();
}

void KeyBindButton::Update() {
  if (!_listening || rf::Time().frameCount == _listenFrame) return;
  const rf::InputState& in = rf::Input();
  // Keys are tried in enum order and the first one that went down this frame wins, so two keys
  // pressed together still give one binding.
  for (size_t k = 0; k < size_t(rf::Key::Count); ++k) {
    rf::Key key = rf::Key(k);
    if (!in.GetKeyDown(key)) continue;
    // Listening ends before the key is judged, so Escape and F11 also close the prompt; they leave
    // the stored binding as it was and make no click.
    _listening = false;
    if (key != rf::Key::Escape && key != rf::Key::F11) {
      GameSettings s = GameSettings::Load();
      s.keys[action] = key;
      s.Save();
      Events::MenuClickSound.Call();
    }
    ShowKey();
    return;
  }
}

// ---- Click sound

void MenuSoundManager::Awake() { Events::MenuClickSound += Bind<&MenuSoundManager::OnMenuClickSound>(this); }
// Removes the same binding that Awake added, so the event doesn't call into a destroyed component.
void MenuSoundManager::OnDestroy() { Events::MenuClickSound -= Bind<&MenuSoundManager::OnMenuClickSound>(this); }
void MenuSoundManager::OnMenuClickSound() {
  if (rf::AudioSource* s = clickSource.Get()) {
    // Stopping first makes a quick second click start the sound over from the beginning.
    s->Stop();
    s->Play();
  }
}

// ---- Weapon screen

namespace {
// Moves an index around a ring in either direction. C++ keeps the sign in %, so the count is added
// before the second %: from 0 by -1 with 3 entries, -1 % 3 is -1, plus 3 is 2. An empty list gives
// 0 and avoids a division by zero.
int Step(int index, int by, size_t count) {
  if (count == 0) return 0;
  int n = int(count);
  return ((index + by) % n + n) % n;
}

// Builds one line from whatever the weapon object carries: damage from its MenuWeaponFigures, rate
// and magazine from a PlayerWeapon on it or below it. A missing component drops its part, and with
// neither the line is empty.
std::string Figures(rf::GameObject& o) {
  std::vector<std::string> parts;
  if (auto* f = o.GetComponent<MenuWeaponFigures>()) parts.push_back("Damage " + std::to_string(f->damage));
  if (auto* w = o.GetComponentInChildren<PlayerWeapon>(true)) {
    // ShootFrequency is the time in seconds between shots, not a rate: 0.13 gives 60 / 0.13 =
    // 461.5, rounded to 462 rounds/min. Zero or less shows 0 instead of dividing.
    int perMinute = w->ShootFrequency > 0 ? int(60.0f / w->ShootFrequency + 0.5f) : 0;
    parts.push_back(std::to_string(perMinute) + " rounds/min");
    parts.push_back("Magazine " + std::to_string(w->MagCapacity));
  }
  std::string out;
  for (auto& p : parts) out += (out.empty() ? "" : "     ") + p;
  return out;
}
}  // namespace

void MenuWeaponChoose::Wire(bool on) { Link(Events::RequestMenuWeapon, Bind<&MenuWeaponChoose::Show>(this), on); }

void MenuWeaponChoose::OnStartShowing() {
  // The stand lies outside the panel's own showing and hiding, so it is switched here and switched
  // off again in OnStartHiding.
  if (rf::GameObject* s = stand.Get()) s->SetActive(true);
  UpdateInfo();
}

void MenuWeaponChoose::OnStartHiding() {
  if (rf::GameObject* s = stand.Get()) s->SetActive(false);
}

// Displays the weapon at weaponIndex and makes it the player's choice in the same step. It runs
// when the screen opens and after each step through the list, so a weapon is stored even if the
// player never browses.
void MenuWeaponChoose::UpdateInfo() {
  if (weapons.empty()) return;
  // The index is also a scene field and may lie outside the list; with 3 weapons, 7 becomes 2. The
  // empty list has to be ruled out first, because the upper bound would be -1.
  weaponIndex = std::clamp(weaponIndex, 0, int(weapons.size()) - 1);
  rf::GameObject* shown = weapons[weaponIndex].Get();
  if (shown) {
    SaveLoad::SetWeaponTag(shown->tag);
    if (rf::Text* t = infoText.Get()) {
      auto* f = shown->GetComponent<MenuWeaponFigures>();
      // The tag stands in when the weapon has no figures component or its title is empty.
      t->SetText(f && !f->title.empty() ? f->title : shown->tag);
    }
    if (rf::Text* t = figuresText.Get()) t->SetText(Figures(*shown));
  }
  // Leaves just the chosen weapon active. If its handle is empty, `shown` is null and matches no
  // object, so all the others are switched off and the stored tag stays as it was.
  for (auto& w : weapons)
    if (rf::GameObject* o = w.Get()) o->SetActive(o == shown);
}

void MenuWeaponChoose::OnNext() {
  weaponIndex = Step(weaponIndex, 1, weapons.size());
  UpdateInfo();
  Events::MenuClickSound.Call();
}
void MenuWeaponChoose::OnPrevious() {
  weaponIndex = Step(weaponIndex, -1, weapons.size());
  UpdateInfo();
  Events::MenuClickSound.Call();
}
// Passes no weapon along, because UpdateInfo has already stored the tag.
void MenuWeaponChoose::OnPlay() {
  Events::MenuClickSound.Call();
  Events::RequestMenuLocation.Call();
  Hide();
}
void MenuWeaponChoose::OnBack() {
  Events::MenuClickSound.Call();
  Events::RequestMenu.Call();
  Hide();
}

// ---- Location screen

void LocationChoose::Wire(bool on) { Link(Events::RequestMenuLocation, Bind<&LocationChoose::Show>(this), on); }

// Refreshes the text and picture only. Unlike the weapon screen it stores nothing; the choice
// leaves this screen in OnPlay.
void LocationChoose::UpdateLocationInfo() {
  if (locations.empty()) return;
  locationIndex = std::clamp(locationIndex, 0, int(locations.size()) - 1);
  const LocationInfo& l = locations[locationIndex];
  if (rf::Text* t = locationInfoText.Get()) t->SetText(l.info);
  if (rf::Image* i = locationImage.Get()) i->sprite = l.image;
}

void LocationChoose::OnNext() {
  locationIndex = Step(locationIndex, 1, locations.size());
  UpdateLocationInfo();
  Events::MenuClickSound.Call();
}
void LocationChoose::OnPrevious() {
  locationIndex = Step(locationIndex, -1, locations.size());
  UpdateLocationInfo();
  Events::MenuClickSound.Call();
}
void LocationChoose::OnPlay() {
  if (locations.empty()) return;  // nothing to play: the screen stays
  Events::MenuClickSound.Call();
  // Sends the entry's sceneIndex, not its place in the list, so locations can be reordered without
  // changing which level loads. The clamp covers an index set out of range in the scene.
  Events::RequestMenuDownloading.Call(locations[std::clamp(locationIndex, 0, int(locations.size()) - 1)].sceneIndex);
  Hide();
}
void LocationChoose::OnBack() {
  Events::MenuClickSound.Call();
  Events::RequestMenuWeapon.Call();
  Hide();
}

// ---- Loading screen

void MenuDownloading::Wire(bool on) {
  Link(Events::RequestMenuDownloading, Bind<&MenuDownloading::OnRequestMenuDownloading>(this), on);
}

// Shows the panel, clears the message of an earlier failed load and then starts two routines side
// by side. They share _load: LoadScene fills it, and the bar only reads it.
void MenuDownloading::OnRequestMenuDownloading(int sceneIndex) {
  Show();
  if (rf::Text* e = errorText.Get()) e->SetText("");
  StartRoutine(AnimateProgressBar());
  StartRoutine(LoadScene(sceneIndex));
}

void MenuDownloading::ShowProgress(int percent) {
  if (rf::Text* t = progressText.Get()) t->SetText(std::to_string(percent) + "%");
  if (rf::Slider* s = progressBar.Get()) s->SetValue(float(percent));
}

rf::Routine MenuDownloading::AnimateProgressBar() {
  // The bar follows the real load where it is ahead of the clock, so a slow level never sits at
  // a full-looking bar; it stays below 100 until the level takes over.
  for (float t = 0; t < 1; t += rf::Time().deltaTime) {
    // Progress up to 0.9 is stretched over the whole bar: 0.45 counts as 0.5, and 0.9 would be 1
    // but is capped at 0.99. Before LoadScene has made the operation, the real part is 0 and the
    // clock alone moves the bar.
    float real = _load ? std::clamp(_load->progress() / 0.9f, 0.0f, 0.99f) : 0.0f;
    // The larger value wins: at t = 0.3 with real = 0.5 the bar shows 50%, and at t = 0.8 it shows
    // 80%.
    ShowProgress(int(std::max(t, real) * 100));
    co_await rf::WaitNextFrame();
  }
}

rf::Routine MenuDownloading::LoadScene(int sceneIndex) {
  // Lets the loading screen run for a moment before the load begins; _load is still empty during
  // this wait.
  co_await rf::WaitSeconds(0.1f);
  std::string error;
  _load = LoadSceneAsync(sceneIndex, &error);
  while (_load && !_load->isDone()) {
    // The new scene may take over only once progress has reached 0.9. The call repeats each frame
    // until the operation reports that it is done.
    if (_load->progress() >= 0.9f) _load->AllowSceneActivation();
    co_await rf::WaitNextFrame();
  }
  // Success ends here without hiding the panel. What follows handles both an operation that was
  // never created, whose reason arrives through `error`, and one that failed on the way.
  if (_load && !_load->failed()) co_return;
  // The level could not be loaded: say why, and give the player the menu back.
  if (_load) error = _load->error();
  rf::log::Error("the level could not be loaded: " + error);
  // Dropped only after its error text has been copied; the bar then no longer reads a failed
  // operation.
  _load.reset();
  if (rf::Text* e = errorText.Get()) e->SetText("The level could not be loaded:\n" + error);
  // Keeps the message readable for three seconds of real time, whatever the game's time scale,
  // before the title comes back.
  co_await rf::WaitRealSeconds(3);
  Events::RequestMenu.Call();
  Hide();
}

// Registers the menu's components with the names that scene data uses for their fields and
// methods. Renaming a string breaks the scenes that refer to it, while a renamed C++ member only
// needs its pointer changed here.
void RegisterMenu() {
  RegisterButtons();
  RegisterPanel<Menu>()
      .Field("playButton", &Menu::playButton)
      .Field("settingsButton", &Menu::settingsButton)
      .Field("exitButton", &Menu::exitButton);
  rf::EntryPoints::Register<Menu>("OnPlay", &Menu::OnPlay);
  rf::EntryPoints::Register<Menu>("OnSettings", &Menu::OnSettings);
  rf::EntryPoints::Register<Menu>("OnExit", &Menu::OnExit);

  RegisterPanel<Settings>()
      .Field("autoShootToggle", &Settings::autoShootToggle)
      .Field("touchpadSensitivitySlider", &Settings::touchpadSensitivitySlider)
      .Field("touchpadAimingSensitivitySlider", &Settings::touchpadAimingSensitivitySlider)
      .Field("masterVolumeSlider", &Settings::masterVolumeSlider)
      .Field("effectsVolumeSlider", &Settings::effectsVolumeSlider)
      .Field("mouseSensitivitySlider", &Settings::mouseSensitivitySlider)
      .Field("invertYToggle", &Settings::invertYToggle)
      .Field("fullscreenToggle", &Settings::fullscreenToggle)
      .Field("qualityText", &Settings::qualityText);
  // The value handlers take the control's new value as their argument, so a toggle has to be tied
  // to a bool method and a slider to a float one.
  rf::EntryPoints::Register<Settings>("OnAutoshootValueChanged", &Settings::OnAutoshootValueChanged);
  rf::EntryPoints::Register<Settings>("OnTouchpadSensitivityChanged", &Settings::OnTouchpadSensitivityChanged);
  rf::EntryPoints::Register<Settings>("OnTouchpadAimingSensitivityChanged",
                                      &Settings::OnTouchpadAimingSensitivityChanged);
  rf::EntryPoints::Register<Settings>("OnMasterVolumeChanged", &Settings::OnMasterVolumeChanged);
  rf::EntryPoints::Register<Settings>("OnEffectsVolumeChanged", &Settings::OnEffectsVolumeChanged);
  rf::EntryPoints::Register<Settings>("OnMouseSensitivityChanged", &Settings::OnMouseSensitivityChanged);
  rf::EntryPoints::Register<Settings>("OnInvertYChanged", &Settings::OnInvertYChanged);
  rf::EntryPoints::Register<Settings>("OnFullscreenChanged", &Settings::OnFullscreenChanged);
  rf::EntryPoints::Register<Settings>("OnQualityNext", &Settings::OnQualityNext);
  rf::EntryPoints::Register<Settings>("OnBack", &Settings::OnBack);

  rf::RegisterComponent<KeyBindButton>().Field("action", &KeyBindButton::action).Field("label", &KeyBindButton::label);
  rf::EntryPoints::Register<KeyBindButton>("OnListen", &KeyBindButton::OnListen);
  rf::RegisterComponent<MenuSoundManager>().Field("clickSource", &MenuSoundManager::clickSource);
  rf::RegisterComponent<MenuWeaponFigures>()
      .Field("title", &MenuWeaponFigures::title)
      .Field("damage", &MenuWeaponFigures::damage);

  RegisterPanel<MenuWeaponChoose>()
      .Field("infoText", &MenuWeaponChoose::infoText)
      .Field("figuresText", &MenuWeaponChoose::figuresText)
      .Field("weapons", &MenuWeaponChoose::weapons)
      .Field("weaponIndex", &MenuWeaponChoose::weaponIndex)
      .Field("stand", &MenuWeaponChoose::stand);
  rf::EntryPoints::Register<MenuWeaponChoose>("OnBack", &MenuWeaponChoose::OnBack);
  rf::EntryPoints::Register<MenuWeaponChoose>("OnPlay", &MenuWeaponChoose::OnPlay);
  rf::EntryPoints::Register<MenuWeaponChoose>("OnNext", &MenuWeaponChoose::OnNext);
  rf::EntryPoints::Register<MenuWeaponChoose>("OnPrevious", &MenuWeaponChoose::OnPrevious);

  // LocationInfo is a plain struct and not a component, so it is registered as a record; the
  // `locations` list below is made of these.
  rf::RegisterRecord<LocationInfo>("LocationInfo")
      .Field("image", &LocationInfo::image)
      .Field("sceneIndex", &LocationInfo::sceneIndex)
      .Field("info", &LocationInfo::info);
  RegisterPanel<LocationChoose>()
      .Field("locationInfoText", &LocationChoose::locationInfoText)
      .Field("locationImage", &LocationChoose::locationImage)
      .Field("locations", &LocationChoose::locations)
      .Field("locationIndex", &LocationChoose::locationIndex);
  rf::EntryPoints::Register<LocationChoose>("OnBack", &LocationChoose::OnBack);
  rf::EntryPoints::Register<LocationChoose>("OnPlay", &LocationChoose::OnPlay);
  rf::EntryPoints::Register<LocationChoose>("OnNext", &LocationChoose::OnNext);
  rf::EntryPoints::Register<LocationChoose>("OnPrevious", &LocationChoose::OnPrevious);

  // Has no entry points: the loading request starts this screen, and the load's outcome ends it
  // without any button.
  RegisterPanel<MenuDownloading>()
      .Field("progressBar", &MenuDownloading::progressBar)
      .Field("progressText", &MenuDownloading::progressText)
      .Field("errorText", &MenuDownloading::errorText);
}

}  // namespace rimfire
