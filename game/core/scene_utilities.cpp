/*
 * Gives a set of small scene components their behaviour and registers them with the engine. Some
 * wait in a routine begun at Start, some act in each Update, and others act when their registered
 * entry point is called. The scene loads here go through LoadBy, which does not use the held-back
 * background loading.
 */
#include "game/core/scene_utilities.h"

#include "engine/core/entry_points.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/sky.h"
#include "engine/scene/reflect.h"
#include "engine/scene/scene_manager.h"

namespace rimfire {
namespace {
// The key is a scene name or a build index; its type picks the LoadScene overload.
void LoadBy(auto key) {
  if (rf::SceneManager* scenes = rf::SceneManager::Current())
    scenes->LoadScene(key);
  else
    rf::log::Error("no scene can be loaded: no scene manager");
}
}  // namespace

void DisableObject::Start() { StartRoutine(Remove()); }
rf::Routine DisableObject::Remove() {
  co_await rf::WaitSeconds(seconds);
  // The handle is resolved after the wait, because the object may have gone in the meantime.
  if (rf::GameObject* o = Player.Get()) world().Destroy(o);
}

void EnableButton::Start() { StartRoutine(Again()); }
rf::Routine EnableButton::Again() {
  // The loop has no end of its own: it looks the object up anew on each pass and skips a missing
  // one.
  for (;;) {
    co_await rf::WaitSeconds(15);
    if (rf::GameObject* o = loadbtn.Get()) o->SetActive(true);
  }
}

void LoadLeveol::loadlevel() { LoadBy(std::string_view("GamePlay")); }

void autosceneload::Start() { StartRoutine(Load()); }
rf::Routine autosceneload::Load() {
  co_await rf::WaitSeconds(1);
  LoadBy(1);
}

// With RotateSpeed 1.2, 100 s of game time gives 120 degrees; the value is not wrapped at 360.
void rotatesky::Update() {
  // Absolute, not accumulated: a paused game (time scale 0) holds the sky still.
  if (rf::Material* m = rf::Sky::ActiveMaterial(world()))
    m->SetFloat("_Rotation", float(rf::Time().time) * RotateSpeed);
}

void clickonpos::onclcik() {
  if (rf::GameObject* o = posclik.Get()) o->transform().SetPosition({0, -0.3f, 0});
}

// Written again each frame, so a rate set elsewhere lasts only until the next Update.
void framerate::Update() { rf::Time().targetFrameRate = 300; }

void RegisterSceneUtilities() {
  rf::RegisterComponent<DisableObject>()
      .Field("Player", &DisableObject::Player)
      .Field("seconds", &DisableObject::seconds);
  rf::RegisterComponent<EnableButton>().Field("loadbtn", &EnableButton::loadbtn);
  rf::RegisterComponent<LoadLeveol>();
  rf::EntryPoints::Register<LoadLeveol>("loadlevel", &LoadLeveol::loadlevel);
  rf::RegisterComponent<autosceneload>();
  rf::RegisterComponent<rotatesky>().Field("RotateSpeed", &rotatesky::RotateSpeed);
  // RotateSpeed is a member of the base class, so the derived types register the base's member
  // pointer.
  rf::RegisterComponent<RotateSky>().Field("RotateSpeed", &rotatesky::RotateSpeed);
  rf::RegisterComponent<skyrotate>().Field("RotateSpeed", &rotatesky::RotateSpeed);
  rf::RegisterComponent<clickonpos>().Field("posclik", &clickonpos::posclik);
  rf::EntryPoints::Register<clickonpos>("onclcik", &clickonpos::onclcik);
  rf::RegisterComponent<framerate>();
}

}  // namespace rimfire
