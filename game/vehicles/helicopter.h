#pragma once
// A helicopter flying a closed route of checkpoints for ever, as scenery: fly to a checkpoint
// in its move time, turn on the spot for 2 s toward the next one, fly on. Tweens of the
// behaviour base drive it, so a pause (time scale 0) freezes the flight and the rotor; the
// engine sound stops on GamePaused and plays again on GameResumed.
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/core/handle.h"
#include "game/core/base.h"

namespace rf {
class AudioSource;
}

namespace rimfire {

struct CheckPoint {
  /// Where the checkpoint is and, after set-up, which way it faces (toward the next one).
  rf::Handle<rf::GameObject> point;
  /// Seconds of the leg that ends here.
  float moveTime = 5;
};

class Helicopter : public Base {
 public:
  static constexpr const char* kTypeName = "Helicopter";
  static constexpr float TurnTime = 2;  // seconds on the spot at each checkpoint

  /// Spun about its own up axis (optional).
  rf::Handle<rf::GameObject> rotor;
  rf::Handle<rf::AudioSource> motorSound;
  /// The route in flying order; the last point leads back to the first.
  std::vector<CheckPoint> points;
  CheckPoint nextPoint;
  /// Legs flown; the target is the checkpoint at this index modulo the count.
  int nextPointIndex = 0;
  /// Degrees per second.
  float rotorSpeed = 440;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  bool WriteState(nlohmann::json& out) const override;

  /// Turns every checkpoint toward the one after it.
  void UpdatePointsRotation();
  /// Puts the helicopter on the first checkpoint.
  void SetupPosition();
  /// Makes the following checkpoint the target.
  void UpdateNextPoint();
  /// Builds and starts the route from the current target on: fly, advance the target, turn,
  /// next leg, round for ever.
  void Move();
  void RotateRotor();

  static void Register();

 private:
  void Subscribe(bool on);
  bool _subscribed = false;
  rf::Handle<rf::AudioSource> _subscribedSound;
};

}  // namespace rimfire
