/*
 * Keeps three line objects for each living soldier and refills their points and colours every
 * frame while the view is on. Update only flips the flag; LateUpdate first removes the sets that
 * no longer apply, then finds or makes one per living soldier and passes it to Draw. Soldiers and
 * lines are held by handle and checked for null before use, since either can be destroyed between
 * frames.
 */
#include "game/enemies/soldiers/enemy_debug_draw.h"

#include <cmath>
#include <cstring>

#include "engine/core/world.h"
#include "engine/render/line_renderer.h"
#include "engine/scene/reflect.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

namespace {
constexpr int kArcSegments = 12;
constexpr int kRingSegments = 32;
}  // namespace

Color EnemyDebugDraw::StateColor(const char* s) {
  struct Entry {
    const char* name;
    Color color;
  };
  // The names must match what each state's Name() returns, letter for letter.
  static const Entry kColors[] = {{"Idle", {0.7f, 0.7f, 0.7f, 1}},       {"Patrol", {0.2f, 0.8f, 0.3f, 1}},
                                  {"Search", {1.0f, 0.85f, 0.1f, 1}},    {"Chase", {1.0f, 0.5f, 0.1f, 1}},
                                  {"Attack", {0.95f, 0.1f, 0.1f, 1}},    {"StrafeAttack", {0.95f, 0.1f, 0.6f, 1}},
                                  {"PlayerDied", {0.3f, 0.4f, 1.0f, 1}}, {"Death", {0.1f, 0.1f, 0.1f, 1}}};
  for (const Entry& e : kColors)
    if (std::strcmp(e.name, s) == 0) return e.color;
  // A state missing from the table is drawn white, so a newly added state stays visible but
  // unmarked.
  return {1, 1, 1, 1};
}

rf::LineRenderer* EnemyDebugDraw::MakeLine(const char* name, float width) {
  rf::GameObject* o = world().CreateObject(name, gameObject());
  auto* line = o->AddComponent<rf::LineRenderer>();
  line->startWidth = line->endWidth = width;
  return line;
}

void EnemyDebugDraw::Update() {
  if (rf::Input().GetKeyDown(toggleKey)) visible = !visible;
}

void EnemyDebugDraw::LateUpdate() {
  // When hidden the list stays empty, so the world is not searched and the second loop makes no
  // new lines.
  std::vector<EnemyBehaviour*> soldiers =
      visible ? world().FindComponents<EnemyBehaviour>() : std::vector<EnemyBehaviour*>{};
  // Lines of soldiers that are gone (or all of them, when hidden) go too.
  for (auto it = _lines.begin(); it != _lines.end();) {
    EnemyBehaviour* s = it->soldier.Get();
    if (visible && s && s->IsAlive()) {
      ++it;
      continue;
    }
    // MakeLine gave each line an object of its own, so the whole object is destroyed and not just
    // its renderer.
    for (auto* h : {&it->cone, &it->hearing, &it->sight})
      if (rf::LineRenderer* l = h->Get()) world().Destroy(l->gameObject());
    // erase returns the next entry, so the iterator must not be advanced on this path.
    it = _lines.erase(it);
  }
  for (EnemyBehaviour* s : soldiers) {
    if (!s->IsAlive()) continue;
    Lines* lines = nullptr;
    for (auto& l : _lines)
      if (l.soldier.Get() == s) lines = &l;
    if (!lines) {
      // push_back may move the vector's storage, so the pointer is taken from back() afterwards
      // and is not kept for the next soldier.
      _lines.push_back({s, MakeLine("Cone", 0.05f), MakeLine("Hearing", 0.04f), MakeLine("Sight", 0.03f)});
      lines = &_lines.back();
    }
    Draw(*s, *lines);
  }
}

void EnemyDebugDraw::Draw(EnemyBehaviour& s, Lines& lines) {
  const Vec3 base = s.GetPosition() + Vec3(0, 0.1f, 0);
  const Vec3 forward = s.transform().forward();
  if (rf::LineRenderer* cone = lines.cone.Get()) {
    // The cone's edges and the arc between them, on the ground plane.
    std::vector<Vec3> points{base};
    const float fov = s.VisionSettings.fov;
    for (int i = 0; i <= kArcSegments; ++i) {
      // The angle runs from -fov to +fov, so fov counts to each side of forward: with 60, i = 0
      // gives -60, i = 6 gives 0 and i = 12 gives 60, in steps of 10.
      float a = -fov + 2 * fov * float(i) / kArcSegments;
      points.push_back(base + rf::math::AngleAxis(a, rf::math::kUp) * forward * coneLength);
    }
    points.push_back(base);
    cone->SetPositions(points);
    cone->startColor = cone->endColor = StateColor(s.CurrentStateName());
  }
  if (rf::LineRenderer* ring = lines.hearing.Get()) {
    PlayerBehaviour* p = s.player();
    // Without a player, or with a silent one, the radius is 0 and the empty point list wipes the
    // previous ring.
    const float r = p ? p->Noise() : 0;
    std::vector<Vec3> points;
    if (r > 0)
      for (int i = 0; i <= kRingSegments; ++i) {
        // The last step, i = 32, comes back to the angle of i = 0 and closes the ring.
        float a = 6.2831853f * float(i) / kRingSegments;
        points.push_back(base + Vec3(std::cos(a) * r, 0, std::sin(a) * r));
      }
    ring->SetPositions(points);
    ring->startColor = ring->endColor = {0.3f, 0.7f, 1.0f, 0.8f};
  }
  if (rf::LineRenderer* sight = lines.sight.Get()) {
    EnemyBehaviourDebugFriend look(s);
    const bool sees = s.IsPlayerNoticedByRaycast();
    // With no hit point recorded, the line runs all the way to the player's vision point.
    Vec3 end = look.GetHitPos().value_or(look.GetPlayerVisionPos());
    sight->SetPositions({look.GetVisionPos(), end});
    sight->startColor = sight->endColor = sees ? Color{0.2f, 1, 0.2f, 1} : Color{1, 0.2f, 0.2f, 1};
  }
}

void EnemyDebugDraw::Register() {
  rf::RegisterComponent<EnemyDebugDraw>()
      .Field("visible", &EnemyDebugDraw::visible)
      .Field("toggleKey", &EnemyDebugDraw::toggleKey)
      .Field("coneLength", &EnemyDebugDraw::coneLength);
}

}  // namespace rimfire
