/*
 * Installs the tween, physics and animation services in the world, then creates the
 * ApplicationManager and forwards the application's focus changes to it.
 */
#include "game/core/startup.h"

#include "engine/anim/animation_system.h"
#include "engine/core/handle.h"
#include "engine/physics/physics.h"
#include "game/core/game_manager.h"
#include "game/core/tween_manager.h"

namespace rimfire {

ApplicationManager* StartServices(rf::App& app) {
  TweenManager::Setup(app.world());
  // Every frame-driven service exists before the first frame, so none is added mid-loop.
  rf::Physics::Install(app.world());
  rf::AnimationSystem::Install(app.world());
  rf::GameObject* o = app.world().CreateObject("ApplicationManager");
  o->dontDestroyOnLoad = true;
  auto* manager = o->AddComponent<ApplicationManager>();
  // The callback stays in the application's list and may outlive the manager, so it holds a handle
  // and does nothing once the manager is gone.
  rf::Handle<ApplicationManager> handle(manager);
  app.focusChanged.push_back([handle](bool focused) {
    if (ApplicationManager* m = handle.Get()) m->OnFocusChanged(focused);
  });
  return manager;
}

}  // namespace rimfire
