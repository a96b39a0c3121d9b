/*
 * Computes UI rectangles from anchors, pivot and size delta, and keeps anchoredPosition and the
 * Transform's local position in step. Sizes are worked out on demand by recursing through parents
 * until a canvas-driven rectangle or a missing parent ends the chain. Positions are written by
 * Refresh, so queries about world placement run RefreshChain first unless the caller opts out.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace rf {

void RectTransform::Awake() {
  // An object already on another layer keeps it.
  if (gameObject()->layer() == layers::kDefault) gameObject()->SetLayer(layers::kUI);
}

RectTransform* RectTransform::parentRect() const {
  // Looks at the direct parent alone; null makes callers use a zero parent size.
  GameObject* p = gameObject()->parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const {
  const GameObject* o = gameObject();
  while (o->parent()) o = o->parent();
  return o->GetComponent<Canvas>();
}

Vec2 RectTransform::size() const {
  if (_drivingCanvas) return _drivingCanvas->size();
  RectTransform* parent = parentRect();
  Vec2 parentSize = parent ? parent->size() : Vec2(0);
  // A parent 400 wide with anchors 0.25 to 0.75 and a delta of 10 gives 210.
  return parentSize * (anchorMax - anchorMin) + sizeDelta;
}

Rect RectTransform::rect() const {
  Vec2 s = size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

void RectTransform::SetSize(Vec2 s) {
  RectTransform* parent = parentRect();
  Vec2 parentSize = parent ? parent->size() : Vec2(0);
  // Inverse of size(): asking for 300 under a fully stretched parent of 400 stores -100.
  sizeDelta = s - parentSize * (anchorMax - anchorMin);
}

void RectTransform::Stretch() {
  anchorMin = Vec2(0);
  anchorMax = Vec2(1);
  sizeDelta = Vec2(0);
  // Comes after the anchors, because it refreshes the position against them.
  SetAnchoredPosition(Vec2(0));
}

Vec2 RectTransform::AnchorReference() const {
  RectTransform* parent = parentRect();
  if (!parent) return Vec2(0);
  Rect pr = parent->rect();
  // The pivot picks a point between the anchors: with anchors 0.25 to 0.75 and pivot 0 it is 0.25
  // of the parent.
  Vec2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
  return pr.min() + anchor * pr.size();
}

void RectTransform::Refresh() {
  if (_drivingCanvas) return;  // the canvas places its own root
  Transform& t = transform();
  Vec3 local = t.localPosition();
  Vec2 ref = AnchorReference();
  // Someone moved the Transform itself: keep that move as the new anchored position.
  if (_synced && (local.x != _writtenLocal.x || local.y != _writtenLocal.y)) anchoredPosition = Vec2(local) - ref;
  Vec2 want = ref + anchoredPosition;
  if (!_synced || want.x != local.x || want.y != local.y) t.SetLocalPosition({want, local.z});
  // Remembering what was written lets the next refresh tell an outside move from a changed
  // reference: if the parent resizes, local still matches this and anchoredPosition is kept.
  _writtenLocal = want;
  _synced = true;
}

void RectTransform::RefreshChain() {
  std::vector<RectTransform*> chain;
  for (GameObject* o = gameObject(); o; o = o->parent())
    if (auto* r = o->GetComponent<RectTransform>()) chain.push_back(r);
  // Collected child first, so walked in reverse: a canvas refreshes before the rectangles whose
  // size depends on it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->_drivingCanvas) (*it)->_drivingCanvas->Refresh();
    (*it)->Refresh();
  }
}

Vec2 RectTransform::GetAnchoredPosition() {
  RefreshChain();
  return anchoredPosition;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
  RefreshChain();  // fold any direct move in first, so this value wins
  anchoredPosition = p;
  Refresh();
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() {
  RefreshChain();
  Rect r = rect();
  const Mat4& m = transform().localToWorld();
  auto at = [&m](float x, float y) { return Vec3(m * Vec4(x, y, 0, 1)); };
  return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

std::optional<Vec2> RectTransform::ScreenPointToLocalPoint(Vec2 screenPoint, bool refresh) {
  if (refresh) RefreshChain();
  const Mat4& m = transform().localToWorld();
  // The screen ray runs along +z through the point; meet it with the rectangle's plane.
  Vec3 origin(m[3]);
  Vec3 ax(m[0]), ay(m[1]);
  Vec3 normal = glm::cross(ax, ay);
  // Compares against the normal's length, so the edge-on test does not depend on scale. A zero x
  // or y scale gives a zero normal and also returns none, before the division and inverse below.
  if (std::abs(normal.z) <= 1e-5f * glm::length(normal)) return std::nullopt;
  Vec3 p(screenPoint, 0);
  // Solves for the z at which the point's offset from the origin is perpendicular to the normal.
  float t = glm::dot(origin - p, normal) / normal.z;
  Vec3 onPlane = p + Vec3(0, 0, t);
  Vec4 local = glm::inverse(m) * Vec4(onPlane, 1);
  return Vec2(local.x, local.y);
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPoint, bool refresh) {
  auto local = ScreenPointToLocalPoint(screenPoint, refresh);
  return local && rect().Contains(*local);
}

}  // namespace rf
