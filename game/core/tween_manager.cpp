/*
 * Configures a world's tween service and ties it to the application's pause and resume events,
 * which stop and restart all tweens together.
 */
#include "game/core/tween_manager.h"

#include "engine/tween/tween_system.h"
#include "game/core/events.h"

namespace rimfire {
namespace {
// The event bindings keep this object's address, so it has to live as long as the program.
TweenManager g_manager;
}

void TweenManager::Setup(rf::World& world) {
  rf::TweenSystem& tweens = rf::TweenSystem::Install(world);
  tweens.SetCapacity(500, 100);
  tweens.SetDefaultEase(rf::Ease::Linear);
  tweens.SetDefaultUpdate(rf::UpdateMode::Scaled);
  // Setup may run again for a new world (tests): keep one subscription.
  Events::ApplicationPaused -= Bind<&TweenManager::OnApplicationPaused>(&g_manager);
  Events::ApplicationResumed -= Bind<&TweenManager::OnApplicationResumed>(&g_manager);
  Events::ApplicationPaused += Bind<&TweenManager::OnApplicationPaused>(&g_manager);
  Events::ApplicationResumed += Bind<&TweenManager::OnApplicationResumed>(&g_manager);
}

void TweenManager::OnApplicationPaused() {
  // The subscription is not tied to a world's life, so an event may arrive while none is current.
  if (rf::World::HasCurrent()) rf::Tweens().PauseAll();
}
void TweenManager::OnApplicationResumed() {
  if (rf::World::HasCurrent()) rf::Tweens().PlayAll();
}

}  // namespace rimfire
