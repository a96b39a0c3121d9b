#pragma once
// Scene-file support of the UI layer.

namespace rf {

/// Registers the fields of the UI components (rectangles, canvases, images, texts, buttons,
/// toggles, sliders), their records (sprites, colour blocks, callback lists) and enums.
/// Safe to call more than once; main thread, before loading scenes. InstallUi calls it.
void RegisterUiTypes();

}  // namespace rf
