#pragma once
// Registration of the animation layer with the asset registry and the scene-file field tables.

namespace rf {

/// Loaders of clip libraries and controllers (safe to call from any thread, more than once).
void RegisterAnimationAssets();
/// The loaders plus the Animator's field table and enums (main thread, before loading scenes).
void RegisterAnimationTypes();

}  // namespace rf
