#pragma once
// The scene list (assets/scenes/scene_list.json): every scene of the build with its build
// index (its place in the list; 0 is the home scene) and name, and the names of the game's
// layers.
//   {"layers": {"8": "Player"}, "scenes": [{"name": "home", "path": "assets/scenes/home.json"}]}
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rf {

struct SceneEntry {
  int buildIndex = 0;
  std::string name;
  std::string path;
};

class SceneList {
 public:
  static constexpr const char* kDefaultPath = "assets/scenes/scene_list.json";

  /// Reads the list and names its layers; false with every error in `errors`.
  bool Load(const std::string& path, std::vector<std::string>& errors);
  const std::vector<SceneEntry>& scenes() const { return _scenes; }
  const SceneEntry* ByIndex(int buildIndex) const;
  const SceneEntry* ByName(std::string_view name) const;
  /// A name, or a build index written as a number ("2").
  const SceneEntry* ByNameOrIndex(std::string_view nameOrIndex) const;
  const std::string& path() const { return _path; }

 private:
  std::string _path;
  std::vector<SceneEntry> _scenes;
};

}  // namespace rf
