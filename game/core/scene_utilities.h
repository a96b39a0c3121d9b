#pragma once
// Small components level designers drop on objects: timed removal and re-activation, loading a
// level by name or after a boot delay, a turning sky, a button that moves an object to a spot,
// and the frame-rate cap.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace rimfire {

/// Destroys `Player` (any object: a spent effect, a hint) `seconds` of game time after the start.
class DisableObject : public rf::Component {
 public:
  static constexpr const char* kTypeName = "DisableObject";
  rf::Handle<rf::GameObject> Player;
  float seconds = 3;
  void Start() override;

 private:
  rf::Routine Remove();
};

/// Every 15 s of game time activates `loadbtn` again, whatever hid it meanwhile.
class EnableButton : public rf::Component {
 public:
  static constexpr const char* kTypeName = "EnableButton";
  rf::Handle<rf::GameObject> loadbtn;
  void Start() override;

 private:
  rf::Routine Again();
};

/// loadlevel() loads the scene named "GamePlay".
class LoadLeveol : public rf::Component {
 public:
  static constexpr const char* kTypeName = "LoadLeveol";
  void loadlevel();
};

/// One second after the start, loads the scene of build index 1.
class autosceneload : public rf::Component {
 public:
  static constexpr const char* kTypeName = "autosceneload";
  void Start() override;

 private:
  rf::Routine Load();
};

/// Turns the scene's sky: its "_Rotation" is the game time since start times RotateSpeed.
class rotatesky : public rf::Component {
 public:
  static constexpr const char* kTypeName = "rotatesky";
  float RotateSpeed = 1.2f;  // degrees per second
  void Update() override;
};
class RotateSky : public rotatesky {
 public:
  static constexpr const char* kTypeName = "RotateSky";
};
class skyrotate : public rotatesky {
 public:
  static constexpr const char* kTypeName = "skyrotate";
};

/// onclcik() moves `posclik` to (0, -0.3, 0).
class clickonpos : public rf::Component {
 public:
  static constexpr const char* kTypeName = "clickonpos";
  rf::Handle<rf::GameObject> posclik;
  void onclcik();
};

/// Asks for 300 frames a second every frame.
class framerate : public rf::Component {
 public:
  static constexpr const char* kTypeName = "framerate";
  void Update() override;
};

void RegisterSceneUtilities();

}  // namespace rimfire
