/*
 * Report logs a failed load, then shows it on the first notice found under the scene's roots,
 * inactive ones included. Show sets the label and starts a timer that blanks it.
 */
#include "game/core/load_error_notice.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"

namespace rimfire {
namespace {
constexpr size_t kMaxLength = 120;  // a long parse error would cover the panels (the log has it all)
}

void LoadErrorNotice::Awake() {
  if (!text) text = GetComponent<rf::Text>();
  if (rf::Text* t = text.Get()) t->SetText("");
}

void LoadErrorNotice::Show(const std::string& message) {
  rf::Text* t = text.Get();
  if (!t) return;
  // A 200-character message shows its first 120 plus three dots.
  std::string shown = message.size() > kMaxLength ? message.substr(0, kMaxLength) + "..." : message;
  t->SetText("The level could not be loaded:\n" + shown);
  // Stops the earlier timer, which would otherwise blank the newer message too soon.
  if (_clear) StopRoutine(_clear);
  _clear = DelayAction(showSeconds, [this] {
    if (rf::Text* label = text.Get()) label->SetText("");
  }, true);
}

void LoadErrorNotice::Report(rf::World& world, const std::string& message) {
  rf::log::Error("load failed: " + message);
  for (rf::GameObject* root : world.roots())
    if (auto* notice = root->GetComponentInChildren<LoadErrorNotice>(true)) {
      // Activated before Show, because an Awake running afterwards would blank the message.
      notice->gameObject()->SetActive(true);
      notice->Show(message);
      return;
    }
}

void RegisterLoadErrorNotice() {
  rf::RegisterComponent<LoadErrorNotice>()
      .Field("text", &LoadErrorNotice::text)
      .Field("showSeconds", &LoadErrorNotice::showSeconds);
}

}  // namespace rimfire
