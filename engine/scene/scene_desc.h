#pragma once
// A scene or template file read into memory: an object tree with its components already
// built and validated (not yet in any world) and the references between objects resolved to
// nodes of the tree. Reading and preparing need no world and may run on a worker thread;
// building puts the tree into a world on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/scene/read_context.h"

namespace rf {

class World;
class GameObject;

/// One object of a file, with its components (prototypes) and children.
struct ObjectDesc {
  std::string name = "GameObject";
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1};
  std::vector<std::unique_ptr<Component>> components;
  std::vector<PendingRef> refs;  // handle fields of `components`, with their target nodes
  std::vector<std::unique_ptr<ObjectDesc>> children;
  std::string jsonPath;          // where the object was written ("/objects/3")

  /// A deep copy (components copied, references pointed at the copied nodes); null with
  /// `error` set when a component type cannot be copied.
  std::unique_ptr<ObjectDesc> Clone(std::string& error) const;
  /// The descendant at a path of names separated by '/' ("" is this object).
  ObjectDesc* Find(std::string_view path);
};

/// A whole file, read and prepared.
struct SceneDesc {
  std::string file;
  std::vector<std::unique_ptr<ObjectDesc>> roots;
  size_t objectCount = 0;
  size_t componentCount = 0;
  std::vector<std::string> errors;    // "file: /json/path: message"; empty when the load can go on
  std::vector<std::string> warnings;  // unknown fields and the like
  bool ok() const { return errors.empty(); }
};

/// A template file: one object tree, instantiated as often as the game wants.
class Template {
 public:
  std::string path;
  std::unique_ptr<ObjectDesc> root;
  size_t objects = 0;  // in the tree, nested templates expanded
};

/// Reads a scene file ({"objects": [...]}) from text. Never throws; errors are in the result.
/// `progress`, when given, hears 0..1 as the root objects are read.
SceneDesc ReadSceneText(std::string_view text, const std::string& file,
                        const std::function<void(float)>& progress = {});
/// Reads the scene file at `path` (relative to the asset root).
SceneDesc ReadSceneFile(const std::string& path);

/// Reads a template file on its own, bypassing the cache, and returns every error (checking
/// tools); warnings go to `warnings` when given.
std::vector<std::string> CheckTemplateFile(const std::string& path, std::vector<std::string>* warnings = nullptr);

/// Builds the tree into the world: every object is made under construction (file order, depth
/// first), references are set, then each root is finished in order, so components are created
/// in file order. The prototypes are moved out of `desc`. Returns the roots built.
std::vector<GameObject*> BuildScene(World& world, SceneDesc& desc);

}  // namespace rf
