/*
 * Appends quads to a shared mesh, measures triangle area and ties each graphic to a RectTransform,
 * which Awake adds if missing and rectTransform() looks up late when asked before Awake.
 */
#include "engine/ui/graphic.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace rf {

void UiMesh::AddQuad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c) {
  // Offsetting by the current vertex count lets several quads share one mesh.
  auto base = uint32_t(vertices.size());
  vertices.push_back({{min.x, min.y}, {uvMin.x, uvMin.y}, c});
  vertices.push_back({{min.x, max.y}, {uvMin.x, uvMax.y}, c});
  vertices.push_back({{max.x, max.y}, {uvMax.x, uvMax.y}, c});
  vertices.push_back({{max.x, min.y}, {uvMax.x, uvMin.y}, c});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

float UiMesh::Area() const {
  float sum = 0;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    Vec2 a = vertices[indices[i]].position, b = vertices[indices[i + 1]].position, c = vertices[indices[i + 2]].position;
    // Half the cross product; abs per triangle stops opposite windings cancelling.
    sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return sum;
}

void Graphic::Awake() {
  _rect = GetComponent<RectTransform>();
  if (!_rect) _rect = gameObject()->AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
  if (!_rect && gameObject()) _rect = GetComponent<RectTransform>();
  return _rect;
}

}  // namespace rf
