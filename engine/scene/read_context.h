#pragma once
// State of one read: the file and JSON path for messages, the errors and warnings so far, and
// the object references met (resolved once every object of the file is known).
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/reflect.h"

namespace rf {

struct ObjectDesc;

/// One step from a component to a handle inside it: a field of a record, or an array element.
struct RefStep {
  const detail::FieldInfo* field = nullptr;
  const detail::Codec* array = nullptr;
  size_t index = 0;
};

/// A handle field waiting for its target object.
struct PendingRef {
  size_t component = 0;  // index in the object's component list
  std::vector<RefStep> steps;
  const detail::Codec* codec = nullptr;
  nlohmann::json id;
  std::string path;  // of a descendant of the object with that id ("" for the object itself)
  std::string jsonPath;
  const ObjectDesc* target = nullptr;
};

class ReadContext {
 public:
  static constexpr size_t kMaxErrors = 50;

  std::string file;
  std::string path;  // JSON pointer of the value being read
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::vector<RefStep> steps;
  std::vector<PendingRef>* refs = nullptr;  // null where references are not allowed
  size_t component = 0;

  void Error(std::string_view message);
  void Warning(std::string_view message);
  std::string Where() const;
  bool ok() const { return errors.empty(); }

  /// Appends a key or index to the path; returns the length to restore.
  size_t Push(std::string_view key);
  size_t Push(size_t index);
  void Pop(size_t length) { path.resize(length); }
};

/// Where warnings of files read along the way (templates, record assets) go while a file is
/// read on this thread; with none set they are logged.
class AssetWarnings {
 public:
  explicit AssetWarnings(std::vector<std::string>& sink);
  ~AssetWarnings();
  AssetWarnings(const AssetWarnings&) = delete;
  AssetWarnings& operator=(const AssetWarnings&) = delete;
  static void Report(const std::vector<std::string>& warnings);

 private:
  std::vector<std::string>* _previous;
};

/// Appends `key` to a JSON pointer, escaping '~' and '/'.
void AppendPointer(std::string& pointer, std::string_view key);

}  // namespace rf
