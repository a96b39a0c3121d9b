#pragma once
// Drawable UI elements (images and texts): colour with alpha, a pointer-target flag and the
// triangles they draw, built in the rectangle's local space.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rf {

class RectTransform;
class UiTexture;

struct UiVertex {
  Vec2 position;  // canvas units in the rectangle's local space (screen pixels once batched)
  Vec2 uv;        // texture coordinates, v up
  Color color;
};

/// Triangles of one graphic, all drawn with one texture.
struct UiMesh {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  /// Null draws untextured (white).
  UiTexture* texture = nullptr;

  void Clear() {
    vertices.clear();
    indices.clear();
    texture = nullptr;
  }
  void AddQuad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c);
  /// Sum of the triangles' areas (canvas units squared).
  float Area() const;
};

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  /// Pointers stop at this graphic (and go to its handlers) when set; invisible (alpha 0)
  /// graphics still catch pointers.
  bool raycastTarget = true;
  /// Multiplies the colour when drawn; selectables tint their target with it. Not saved.
  Color tint{1, 1, 1, 1};

  void Awake() override;

  RectTransform* rectTransform() const;
  float alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }
  /// Appends the triangles of this graphic, in local space, untinted.
  virtual void BuildMesh(UiMesh& out) = 0;

 protected:
  mutable RectTransform* _rect = nullptr;
};

/// Multiplies two colours channel by channel.
inline Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace rf
