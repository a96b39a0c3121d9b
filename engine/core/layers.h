#pragma once
// 32 named layers and layer masks. 0 "Default", 2 "Ignore Raycast", 5 "UI"; the game's own
// layers from 8 up.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rf {

using LayerMask = uint32_t;

namespace layers {
inline constexpr int kCount = 32;
inline constexpr int kDefault = 0;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr int kUI = 5;
inline constexpr LayerMask kAll = 0xffffffffu;
/// Every layer but "Ignore Raycast": what casts use when no mask is given.
inline constexpr LayerMask kDefaultCastMask = ~(1u << kIgnoreRaycast);

/// The layer's name, or "" for an unnamed layer.
const std::string& Name(int layer);
/// Names a layer (8 to 31); the built-in names cannot change.
bool SetName(int layer, std::string_view name);
/// Index of the layer with that name.
std::optional<int> FromName(std::string_view name);
/// Mask of the named layers; unknown names are left out.
LayerMask Mask(std::initializer_list<std::string_view> names);
inline LayerMask Bit(int layer) { return 1u << layer; }
}  // namespace layers
}  // namespace rf
