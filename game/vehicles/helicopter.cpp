#include "game/vehicles/helicopter.h"

#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/reflect.h"
#include "game/core/events.h"

namespace rimfire {

void Helicopter::Awake() {
  if (points.size() == 1) rf::log::Error("Helicopter: points count must be more than 1.");
  Subscribe(true);
  UpdatePointsRotation();
  SetupPosition();
  UpdateNextPoint();
  Move();
}

void Helicopter::OnDestroy() {
  Subscribe(false);
  Base::OnDestroy();
}

void Helicopter::Subscribe(bool on) {
  if (on == _subscribed) return;
  // The sound's own stop and play are the subscribers; the same source is unsubscribed later
  // even if the field has been pointed elsewhere meanwhile.
  rf::AudioSource* sound = on ? motorSound.Get() : _subscribedSound.Get();
  _subscribed = on;
  _subscribedSound = on ? sound : nullptr;
  if (!sound) return;
  Link(Events::GamePaused, Bind<&rf::AudioSource::Stop>(sound), on);
  Link(Events::GameResumed, Bind<&rf::AudioSource::Play>(sound), on);
}

void Helicopter::UpdatePointsRotation() {
  size_t n = points.size();
  for (size_t k = 0; k < n; ++k) {
    rf::GameObject* here = points[k].point.Get();
    rf::GameObject* next = points[(k + 1) % n].point.Get();
    if (!here || !next || here == next) continue;
    rf::Vec3 to = next->transform().position() - here->transform().position();
    if (rf::math::Length(to) > rf::math::kEpsilon) here->transform().SetRotation(rf::math::LookRotation(to));
  }
}

void Helicopter::SetupPosition() {
  if (points.size() < 2) return;
  if (rf::GameObject* first = points[0].point.Get())
    transform().SetPositionAndRotation(first->transform().position(), first->transform().rotation());
}

void Helicopter::UpdateNextPoint() {
  if (points.size() < 2) return;
  ++nextPointIndex;
  nextPoint = points[size_t(nextPointIndex) % points.size()];
}

void Helicopter::Move() {
  if (points.size() < 2 || !nextPoint.point.Get()) return;
  // The whole route as one endless sequence, built once, so flying it never allocates: each leg
  // flies to its checkpoint, makes the following one the target and turns to the checkpoint's
  // heading (toward the next one). A route with a missing checkpoint ends on the one before.
  rf::TweenSequence route = Sequence({});
  const size_t n = points.size();
  size_t legs = 0;
  for (; legs < n; ++legs) {
    const CheckPoint& leg = points[(size_t(nextPointIndex) + legs) % n];
    rf::GameObject* target = leg.point.Get();
    if (!target) break;
    route.Append(Base::Move(target->transform().position(), leg.moveTime).SetEase(rf::Ease::InOutQuad))
        .Append(OnFinish([this] { UpdateNextPoint(); }))
        .Append(Rotate(target->transform().rotation(), TurnTime).SetEase(rf::Ease::InOutQuad));
  }
  if (legs == n) route.SetLoops(-1);
}

void Helicopter::Update() { RotateRotor(); }

void Helicopter::RotateRotor() {
  rf::GameObject* r = rotor.Get();
  if (!r) return;
  rf::Transform& t = r->transform();
  t.RotateAround(t.position(), t.up(), rotorSpeed * rf::Time().deltaTime);
}

bool Helicopter::WriteState(nlohmann::json& out) const {
  rf::Vec3 p = transform().position();
  out["position"] = {p.x, p.y, p.z};
  out["yaw"] = transform().eulerAngles().y;
  out["nextPointIndex"] = nextPointIndex;
  const rf::AudioSource* sound = motorSound.Get();
  out["soundPlaying"] = sound && sound->isPlaying();
  return true;
}

void Helicopter::Register() {
  rf::RegisterRecord<CheckPoint>("CheckPoint")
      .Field("point", &CheckPoint::point)
      .Field("moveTime", &CheckPoint::moveTime);
  rf::RegisterComponent<Helicopter>()
      .Field("rotor", &Helicopter::rotor)
      .Field("motorSound", &Helicopter::motorSound)
      .Field("points", &Helicopter::points)
      .Field("rotorSpeed", &Helicopter::rotorSpeed);
}

}  // namespace rimfire
