/*
 * Draws tracked objects as markers on a disc that turns with the player. A tracked object creates
 * its marker under the disc and then joins the radar's list; each frame the radar drops dead
 * entries and places the remaining markers from world positions. Opponents listen for kill events
 * and withdraw their own marker, and destruction does the same. The radar must have run Awake
 * before an object initializes, since that is when it becomes findable and measures its disc.
 */
#include "game/ui/hud/radar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/zombies/zombie_behaviour.h"
#include "game/player/player_behaviour.h"

namespace rimfire {

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// Gives 0 for a null object or one without a rectangle, so callers need no check.
float HalfHeightOf(rf::GameObject* o) {
  auto* rect = o ? o->GetComponent<rf::RectTransform>() : nullptr;
  return rect ? rect->height() * 0.5f : 0.0f;
}
}  // namespace

// ---------------------------------------------------------------- radar

void Radar::Awake() {
  CanvasElement::Awake();
  instance = this;
  rf::Image* disc = radarImg.Get();
  // Measured once, so a disc resized later keeps the old reach.
  _radarImageHalfHeight = disc ? HalfHeightOf(disc->gameObject()) : 0.0f;
}

void Radar::Start() {
  // The player may not exist yet; Update tries again until it does.
  if (PlayerBehaviour* p = PlayerBehaviour::GetInstance()) player = p->gameObject();
}

void Radar::OnDestroy() {
  // Clears the shared handle only if it still points here, so an old radar going away can't unset
  // a newer one.
  if (instance.Get() == this) instance = {};
  CanvasElement::OnDestroy();
}

void Radar::Wire(bool on) {
  Link(Events::SceneLoaded, Bind<&Radar::Show>(this), on);
  Link(Events::GameResumed, Bind<&Radar::Show>(this), on);
  Link(Events::GamePaused, Bind<&Radar::Hide>(this), on);
  Link(Events::PlayerDied, Bind<&Radar::Hide>(this), on);
}

// Call once per object: duplicates aren't filtered, and removal erases a single entry.
void Radar::AddRadarableObject(RadarableObject* o) { _radarableObjects.emplace_back(o); }

void Radar::RemoveRadarableObject(RadarableObject* o) {
  auto it = std::find_if(_radarableObjects.begin(), _radarableObjects.end(),
                         [o](const rf::Handle<RadarableObject>& h) { return h.Get() == o; });
  if (it != _radarableObjects.end()) _radarableObjects.erase(it);
}

Vec3 Radar::MarkerPosition(Vec3 from, float playerYaw, Vec3 target, float markerHalfHeight) const {
  float dx = target.x - from.x, dz = target.z - from.z;
  float d = glm::length(target - from);
  // Taking off the marker's half height keeps a marker at the rim fully inside the disc.
  float usable = _radarImageHalfHeight - markerHalfHeight;
  // Targets beyond the radius are pinned to the rim, and a radius of 0 or less also lands there
  // instead of dividing by zero. With a disc half height of 100, a marker half height of 10 and a
  // radius of 50, a target 25 away sits at 25 * 90 / 50 = 45.
  float r = (d > radarRadius || radarRadius <= 0) ? usable : d * usable / radarRadius;
  // Bearing relative to the player's heading, shifted so that ahead is up. At yaw 0 a target
  // straight ahead gives -270 degrees, hence (0, r); one to the right gives -180, hence (r, 0).
  float theta = (std::atan2(dx, dz) * kRadToDeg - 270.0f - playerYaw) * kDegToRad;
  return {-r * std::cos(theta), r * std::sin(theta), dz};
}

void Radar::Update() {
  rf::GameObject* p = player.Get();
  if (!p) {
    if (PlayerBehaviour* pb = PlayerBehaviour::GetInstance()) player = p = pb->gameObject();
    if (!p) return;
  }
  Vec3 from = p->transform().position();
  float yaw = p->transform().eulerAngles().y;
  // Objects destroyed without a kill notice drop out here rather than leaving a stale entry.
  std::erase_if(_radarableObjects, [](const rf::Handle<RadarableObject>& h) { return !h; });
  for (auto& h : _radarableObjects) {
    RadarableObject* o = h.Get();
    rf::RectTransform* marker = o->Marker();
    if (!marker) continue;
    Vec3 pos = MarkerPosition(from, yaw, o->transform().position(), o->ImageHalfHeight);
    // Only x and y place the marker; the z of the result isn't used here.
    marker->SetAnchoredPosition({pos.x, pos.y});
  }
}

// ---------------------------------------------------------------- tracked objects

void RadarableObject::InitializeRadarableObject() {
  Radar* radar = Radar::GetInstance();
  // Remembered so that removal goes to the radar that was joined, even if another has become the
  // instance since.
  _radar = radar;
  if (!radar) {
    rf::log::Error("No radar on the scene.");
    return;
  }
  rf::Image* disc = radar->GetRadarImage();
  // Without a disc or a template the object simply stays off the radar.
  if (!disc || !RadarableImageTemplate) return;
  rf::GameObject* marker = RadarableImageTemplate.Instantiate(world(), disc->gameObject());
  if (!marker) return;
  // Resets the scale after parenting, so the marker starts at 1 relative to the disc.
  marker->transform().SetLocalScale({1, 1, 1});
  _radarableImgObject = marker;
  auto* image = marker->GetComponentInChildren<rf::Image>(true);  // the radar may be hidden now
  if (!image) {
    rf::log::Error("RadarableObject: the marker template must carry a UI image.");
    world().Destroy(marker);
    return;
  }
  _createdRect = image->gameObject()->GetComponent<rf::RectTransform>();
  // Must be known before the object joins the list, because the radar uses it to keep the marker
  // inside the rim.
  ImageHalfHeight = HalfHeightOf(marker);
  // Joining comes last, so a setup that failed above never leaves an entry in the list.
  radar->AddRadarableObject(this);
}

// Can run twice, after a kill and again on destruction: the handles are emptied the first time, so
// the second call finds nothing to do.
void RadarableObject::DestroyRadarableObject() {
  if (rf::GameObject* marker = _radarableImgObject.Get()) world().Destroy(marker);
  _radarableImgObject = {};
  _createdRect = {};
  if (Radar* radar = _radar.Get()) radar->RemoveRadarableObject(this);
  _radar = {};
}

void RadarableObject::OnDestroy() {
  DestroyRadarableObject();
  Base::OnDestroy();
}

void RadarableObject::SetRectLocalPosition(Vec3 p) {
  if (rf::RectTransform* rect = _createdRect.Get()) rect->SetAnchoredPosition({p.x, p.y});
}

void RadarableObject::Register() {
  auto reg = rf::RegisterComponent<RadarableObject>();
  RegisterFields(reg);
}

// ---------------------------------------------------------------- opponents

void EnemyRadarableObject::Awake() {
  RadarableObject::Awake();
  enemy = GetComponent<EnemyBehaviour>();
  Link(Events::EnemyKilled, Bind<&EnemyRadarableObject::OnEnemyKilled>(this), true);
}

void EnemyRadarableObject::OnDestroy() {
  // Mirrors the link made in Awake with the same event and method; without it the hub would keep a
  // binding to a destroyed object.
  Link(Events::EnemyKilled, Bind<&EnemyRadarableObject::OnEnemyKilled>(this), false);
  RadarableObject::OnDestroy();
}

void EnemyRadarableObject::OnEnemyKilled(EnemyBehaviour* killed) {
  // The event goes out for any enemy, so only the owner of this marker reacts. The null test
  // matters because an object without the component holds an empty handle, which would equal a
  // null argument.
  if (killed && enemy.Get() == killed) DestroyRadarableObject();
}

void ZombieRadarableObject::Awake() {
  RadarableObject::Awake();
  zombie = GetComponent<ZombieBehaviour>();
  Link(Events::ZobmieKilled, Bind<&ZombieRadarableObject::OnEnemyKilled>(this), true);
}

void ZombieRadarableObject::OnDestroy() {
  Link(Events::ZobmieKilled, Bind<&ZombieRadarableObject::OnEnemyKilled>(this), false);
  RadarableObject::OnDestroy();
}

void ZombieRadarableObject::OnEnemyKilled(ZombieBehaviour* killed) {
  // Same rule as for soldiers: act only on this object's own zombie, and never match null with
  // null.
  if (killed && zombie.Get() == killed) DestroyRadarableObject();
}

void RegisterRadar() {
  RegisterPanel<Radar>()
      .Field("radarImg", &Radar::radarImg)
      .Field("radarRadius", &Radar::radarRadius);
  // Tracked objects aren't panels, so they register as plain components without show and hide
  // entry points.
  RadarableObject::Register();
  auto enemy = rf::RegisterComponent<EnemyRadarableObject>();
  enemy.Inherit<RadarableObject>();
  auto zombie = rf::RegisterComponent<ZombieRadarableObject>();
  zombie.Inherit<RadarableObject>();
}

}  // namespace rimfire
