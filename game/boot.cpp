/*
 * Wires the game into the engine's app and, as a separate entry point, checks scene data without
 * an app. Boot registers the component types, starts the services and leaves hooks on the app: one
 * loads the first scene, another runs at the frame boundary. Both hooks share one scene manager,
 * which also tells the application manager when a scene has loaded. CheckScenes relies on the same
 * type registration, then reads the files, gathers errors and warnings and turns them into an exit
 * code.
 */
#include "game/boot.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/anim/animation_types.h"
#include "engine/audio/audio_types.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_registry.h"
#include "engine/render/install.h"
#include "engine/render/render_types.h"
#include "engine/terrain/terrain.h"
#include "engine/scene/reflect.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"
#include "game/camera/tps_camera.h"
#include "game/core/base.h"
#include "game/core/desired_frame_rate.h"
#include "game/core/desktop_input.h"
#include "game/core/game_manager.h"
#include "game/core/startup.h"
#include "game/player/player_registration.h"
#include "game/ui/hud/canvas_element.h"
#include "game/ui/hud/flow_panels.h"
#include "game/ui/menu/menu_screens.h"
#include "game/core/scene_utilities.h"
#include "game/core/game_settings.h"
#include "game/services/ads.h"
#include "game/core/load_error_notice.h"
#include "game/ui/hud/combat_hud.h"
#include "game/ui/hud/radar.h"
#include "game/ui/hud/touch_controls.h"
#include "game/ui/hud/weapon_choose.h"
#include "game/ui/hud/grenade_fuse.h"
#include "game/projectiles/grenade.h"
#include "game/enemies/soldiers/soldier_registration.h"
#include "game/enemies/zombies/zombie_registration.h"
#include "game/sandbox/training_turret.h"
#include "game/sandbox/crowd_stress.h"
#include "game/projectiles/bullet.h"
#include "game/sandbox/fly_camera.h"
#include "game/sandbox/play_button.h"
#include "game/vehicles/vehicle_registration.h"

namespace rimfire {

namespace {
// Turns its object about the vertical axis: the menu's camera over a level, the weapon stand.
class Spinner : public rf::Component {
 public:
  static constexpr const char* kTypeName = "Spinner";
  float degreesPerSecond = 45;
  // Scaling by the frame time keeps the speed the same at any frame rate: at 45 degrees per second
  // a full turn takes 8 seconds.
  void Update() override { transform().Rotate({0, degreesPerSecond * rf::Time().deltaTime, 0}); }
};

// A relative path, so it is looked up from the working directory.
constexpr const char* kTemplateFolder = "assets/templates";

// The first scene: --scene-file, else --scene (a name or a build index), else build index 0.
bool StartScene(rf::App& app, rf::SceneManager& scenes) {
  const rf::AppOptions& o = app.options();
  // The list must load even when a scene file is named; a failure here ends the start before the
  // options are looked at.
  if (!scenes.LoadSceneList()) return false;
  if (!o.sceneFile.empty()) return scenes.LoadNow(rf::SceneManager::FileEntry(o.sceneFile));
  const rf::SceneList& list = scenes.sceneList();
  const rf::SceneEntry* e = o.scene.empty() ? list.ByIndex(0) : list.ByNameOrIndex(o.scene);
  if (!e) {
    rf::log::Error("no scene '" + o.scene + "' in " + list.path());
    return false;
  }
  return scenes.LoadNow(*e);
}
}  // namespace

// Has to run before any scene or template is read, which is why both entry points call it first.
void RegisterTypes() {
  rf::RegisterRenderTypes();
  rf::RegisterPhysicsTypes();
  rf::RegisterNavTypes();
  rf::RegisterTerrainTypes();
  rf::RegisterAudioTypes();
  rf::RegisterAnimationTypes();
  rf::RegisterUiTypes();
  rf::RegisterComponent<Spinner>().Field("degreesPerSecond", &Spinner::degreesPerSecond);
  RegisterBulletTypes();
  RegisterPlayerTypes();
  TPSCamera::Register();
  DesktopInput::Register();
  RegisterDesiredFrameRate();
  RegisterFlyCamera();
  RegisterPlayButton();
  RegisterFlowPanels();
  RegisterMenu();
  RegisterSceneUtilities();
  RegisterAds();
  RegisterLoadErrorNotice();
  RegisterCombatHud();
  RegisterRadar();
  RegisterTouchControls();
  RegisterWeaponChoose();
  RegisterGrenades();
  GrenadeFuse::Register();
  RegisterSoldierTypes();
  RegisterZombieTypes();
  RegisterTrainingTurret();
  RegisterCrowdStress();
  RegisterVehicleTypes();
  rf::RegisterComponent<GameManager>();
  rf::RegisterComponent<CanvasManager>();
}

void Boot(rf::App& app) {
  RegisterTypes();
  // A phone or tablet starts with the on-screen controls (the desktop with --touch).
  if (app.touchScreen()) ControlScheme::startWithTouch = true;
  // A headless run gets no renderer, while the services, scenes and UI below are still set up.
  if (!app.headless()) rf::InstallRenderer(app);
  ApplicationManager* manager = StartServices(app);
  // Shared ownership, because the hooks below keep copies and go on using the manager after Boot
  // has returned.
  auto scenes = std::make_shared<rf::SceneManager>(app.world());
  rf::InstallNavBake(*scenes);
  // The callback holds a handle instead of the raw pointer, so it does nothing once the manager is
  // gone.
  rf::Handle<ApplicationManager> handle(manager);
  scenes->sceneLoaded.push_back([handle](const rf::SceneEntry&) {
    if (ApplicationManager* m = handle.Get()) m->OnSceneLoaded();
  });
  AdServices::forceOffline = app.options().offline;
  app.startScene = [scenes](rf::App& a) {
    // A failed load is passed back to the app as false, and the saved settings are then not
    // applied.
    if (!StartScene(a, *scenes)) return false;
    // The player's volume and graphics from the first frame; the window goes fullscreen when
    // they chose it, and --fullscreen is never undone by a setting left off.
    GameSettings settings = GameSettings::Load();
    settings.Apply(a.world(), settings.fullscreen);
    return true;
  };
  app.frameBoundary.push_back([scenes](rf::App&) { scenes->FrameBoundary(); });
  rf::InstallUi(app);
}

// Problems are collected over the whole run instead of stopping at the first, so one run reports
// them all. Only errors affect the exit code.
int CheckScenes(const rf::AppOptions& options) {
  RegisterTypes();
  std::vector<std::string> errors, warnings;
  rf::SceneList list;
  list.Load(rf::SceneList::kDefaultPath, errors);
  std::vector<std::string> scenes;
  // Naming one scene file narrows the check to that file: the listed scenes and the templates are
  // both skipped.
  if (!options.sceneFile.empty()) {
    scenes.push_back(options.sceneFile);
  } else {
    for (auto& s : list.scenes()) scenes.push_back(s.path);
  }
  for (auto& path : scenes) {
    rf::SceneDesc desc = rf::ReadSceneFile(path);
    errors.insert(errors.end(), desc.errors.begin(), desc.errors.end());
    // The navigation check runs only on a scene that was read without trouble; otherwise the read
    // errors above already stand for it.
    if (desc.ok())
      for (auto& e : rf::CheckSceneNav(desc)) errors.push_back(e);
    warnings.insert(warnings.end(), desc.warnings.begin(), desc.warnings.end());
  }
  int templates = 0;
  std::error_code ec;
  // With the error code passed in, a missing folder gives false instead of an exception, and the
  // summary then shows 0 templates.
  if (options.sceneFile.empty() && std::filesystem::is_directory(kTemplateFolder, ec)) {
    std::vector<std::string> files;
    for (auto& f : std::filesystem::recursive_directory_iterator(kTemplateFolder, ec))
      if (f.is_regular_file() && f.path().extension() == ".json") files.push_back(f.path().generic_string());
    // Directory iteration has no fixed order; sorting makes the report come out the same each
    // time.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
      auto e = rf::CheckTemplateFile(f, &warnings);
      errors.insert(errors.end(), e.begin(), e.end());
      ++templates;
    }
  }
  std::set<std::string> seen;  // a template's warnings come with each scene that reads it first
  for (auto& w : warnings)
    if (seen.insert(w).second) std::fprintf(stderr, "warning: %s\n", w.c_str());
  for (auto& e : errors) std::fprintf(stderr, "error: %s\n", e.c_str());
  // The summary goes to standard output and the messages to standard error, so the two can be
  // separated.
  std::printf("scenes checked: %zu, templates checked: %d, errors: %zu\n", scenes.size(), templates, errors.size());
  return errors.empty() ? 0 : 1;
}

}  // namespace rimfire
