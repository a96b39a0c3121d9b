#pragma once
// The "cleared" version of the finish panel: shown when a level's objective is met, with the
// time, kills, head shots and accuracy of the run, and Replay and Home.
#include <string>

#include "game/ui/hud/canvas_element.h"
#include "game/ui/hud/flow_panels.h"

namespace rimfire {

/// What a cleared run is summed up by.
struct ClearStats {
  float seconds = 0;  // game time from the level's start to the last kill
  int kills = 0;
  int headshots = 0;
  int shots = 0;  // player shots fired
  int hits = 0;   // of those, the ones that hurt a living soldier
};

class Cleared : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "Cleared";
  rf::Handle<BaseText> statsText;

  void Subscribe() override;
  void Unsubscribe() override { Wire(false); }
  /// The panel of the running level's canvas (found while it is hidden).
  static Cleared* GetInstance() { return instance.Get(); }
  /// Writes the numbers and shows the panel.
  void ShowResults(const ClearStats& stats);
  void OnReplay();
  void OnLoadHome();
  /// "Time 2:05   Kills 12" over "Head shots 3   Accuracy 41%" (no shots: accuracy "-").
  static std::string Summary(const ClearStats& stats);
  static void Register();

 private:
  void Wire(bool on);
  static inline rf::Handle<Cleared> instance;
};

}  // namespace rimfire
