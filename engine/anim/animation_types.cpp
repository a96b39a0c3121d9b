/*
 * Connects the animation assets and components to the engine's registries: ReadText fetches the
 * file, LoadJson parses it, and the asset type's own Parse builds the object.
 */
#include "engine/anim/animation_types.h"

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/scene/reflect.h"

namespace rf {
namespace {
// Returns null with error filled when the file can't be read or isn't JSON; errors in the content
// are left to T::Parse, which gets the path for its messages.
template <class T>
std::shared_ptr<T> LoadJson(const std::string& path, std::string& error) {
  std::string text;
  if (!Assets::ReadText(path, text, error)) return nullptr;
  // The false argument turns exceptions off, so malformed text gives a discarded value to test
  // instead of a throw.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = path + ": invalid JSON";
    return nullptr;
  }
  return T::Parse(j, path, error);
}
}  // namespace

void RegisterAnimationAssets() {
  // A function-local static is initialised once even when threads race here, so repeated calls
  // don't register the loaders again.
  static const bool once = [] {
    Assets::RegisterLoader<ClipLibrary>("animation clips", &LoadJson<ClipLibrary>);
    Assets::RegisterLoader<AnimatorController>("animator controller", &LoadJson<AnimatorController>);
    return true;
  }();
  (void)once;
}

void Animator::Register() {
  RegisterRecord<AnimatorParameterValue>("AnimatorParameterValue")
      .Field("name", &AnimatorParameterValue::name)
      .Field("value", &AnimatorParameterValue::value);
  RegisterEnum<AnimatorUpdateMode>("AnimatorUpdateMode",
                                   {{"Normal", AnimatorUpdateMode::Normal}, {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});
  RegisterComponent<Animator>()
      .Field("controller", &Animator::controller)
      .Field("applyRootMotion", &Animator::applyRootMotion)
      .Field("speed", &Animator::speed)
      .Field("updateMode", &Animator::updateMode)
      .Field("parameters", &Animator::parameters)
      .Field("restPoseOnDisable", &Animator::restPoseOnDisable)
      .TraceState();
}

void RegisterAnimationTypes() {
  RegisterAnimationAssets();
  Animator::Register();
  HumanoidBody::Register();
}

}  // namespace rf
