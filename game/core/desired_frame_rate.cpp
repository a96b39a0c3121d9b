/*
 * Hands the configured rate to the engine once on waking; zero or negative values become -1.
 */
#include "game/core/desired_frame_rate.h"

#include "engine/core/time.h"
#include "engine/scene/reflect.h"

namespace rimfire {

void DesiredFrameRate::Awake() { rf::Time().targetFrameRate = frameRate > 0 ? frameRate : -1; }

void RegisterDesiredFrameRate() {
  rf::RegisterComponent<DesiredFrameRate>().Field("frameRate", &DesiredFrameRate::frameRate);
}

}  // namespace rimfire
