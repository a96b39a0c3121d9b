/*
 * Keeps one table of 32 layer names and translates between names, indices and bit masks. The table
 * starts with the built-in names, and SetName changes only the entries from 8 up.
 */
#include "engine/core/layers.h"

#include <array>

namespace rf::layers {
namespace {
std::array<std::string, kCount>& Names() {
  static std::array<std::string, kCount> names = [] {
    std::array<std::string, kCount> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

const std::string& Name(int layer) {
  static const std::string empty;
  return layer >= 0 && layer < kCount ? Names()[layer] : empty;
}

bool SetName(int layer, std::string_view name) {
  if (layer < 8 || layer >= kCount) return false;
  Names()[layer] = std::string(name);
  return true;
}

std::optional<int> FromName(std::string_view name) {
  // Unnamed layers hold an empty string, so an empty name would otherwise match layer 3.
  if (name.empty()) return std::nullopt;
  // If two layers share a name, the lowest index wins.
  for (int i = 0; i < kCount; ++i)
    if (Names()[i] == name) return i;
  return std::nullopt;
}

LayerMask Mask(std::initializer_list<std::string_view> names) {
  LayerMask m = 0;
  for (auto n : names)
    if (auto l = FromName(n)) m |= Bit(*l);
  return m;
}

}  // namespace rf::layers
