#include "engine/core/log.h"
#include "engine/scene/asset_ref.h"

namespace rf {

// Template files arrive with the scene loader; until then a template reference cannot load.
TemplateRef LoadTemplate(const std::string& path, std::string& error) {
  error = path + ": templates cannot be loaded yet";
  return {};
}

GameObject* TemplateRef::Instantiate(World&, GameObject*) const {
  log::Error("template " + _path + " cannot be instantiated yet");
  return nullptr;
}

GameObject* TemplateRef::Instantiate(World&, Vec3, Quat, GameObject*) const {
  log::Error("template " + _path + " cannot be instantiated yet");
  return nullptr;
}

}  // namespace rf
