#pragma once
// The reader of one scene or template file (internal to engine/scene).
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/scene/scene_desc.h"

namespace rf {

class SceneReader {
 public:
  explicit SceneReader(const std::string& file) { ctx.file = file; }
  const std::string& file() const { return ctx.file; }

  /// Parses JSON text; false with an error naming the line and column.
  bool Parse(std::string_view text, nlohmann::json& out);
  std::unique_ptr<ObjectDesc> ReadObject(const nlohmann::json& j, int depth);
  /// Points the file's references at their objects (after every object is read).
  void ResolveRefs(ObjectDesc& d);
  /// Warns about every key of `j` not in `known`.
  void Warn(const nlohmann::json& j, std::initializer_list<std::string_view> known, const char* what);

  ReadContext ctx;
  std::unordered_map<std::string, ObjectDesc*> ids;  // id as JSON text -> object
  size_t objects = 0;
  size_t components = 0;
  size_t expanded = 0;  // objects once every template is expanded (capped at kMaxSceneObjects)

 private:
  template <class V>
  bool ReadKey(const nlohmann::json& j, const char* key, V& out);
  void ReadProps(const nlohmann::json& j, ObjectDesc& d);
  void ReadId(const nlohmann::json& j, ObjectDesc& d);
  std::unique_ptr<Component> ReadComponent(const nlohmann::json& j, ObjectDesc& d, size_t index);
  void ReadComponents(const nlohmann::json& j, ObjectDesc& d);
  std::unique_ptr<ObjectDesc> Instance(const nlohmann::json& j);
  void ReadOverride(const nlohmann::json& j, ObjectDesc& root, const std::string& templatePath);
};

/// A template file read on its own: the template, or every error.
struct TemplateFile {
  std::shared_ptr<Template> result;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};
TemplateFile ReadTemplateText(std::string_view text, const std::string& path);
/// The first error, with a count of the others.
std::string JoinErrors(const std::vector<std::string>& errors);

}  // namespace rf
