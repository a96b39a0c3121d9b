#pragma once
// AudioListener: the ears of the game, on the active camera. The most recently enabled one hears.
#include "engine/core/component.h"

namespace rf {

class AudioSystem;

class AudioListener : public Component {
 public:
  static constexpr const char* kTypeName = "AudioListener";
  AudioListener() = default;
  AudioListener(const AudioListener& other) : Component(other) {}

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  AudioSystem* _system = nullptr;
};

}  // namespace rf
