#pragma once
// The event hub: one process-wide event per game-wide notification. Producers raise requests,
// deciders announce outcomes, followers react; nothing holds references across subsystems.
//
//   Events::PlayerDied += Bind<&GameManager::OnPlayerDied>(this);   // when created
//   Events::PlayerDied -= Bind<&GameManager::OnPlayerDied>(this);   // when destroyed
//   Events::PlayerDied.Call();
//
// A raise calls the subscribers newest first, synchronously. A handler added during a raise is
// not called in it; one removed during a raise before its turn is not called; every other
// subscriber of the raise runs exactly once.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rimfire {

class EnemyBehaviour;
class ZombieBehaviour;
class PlayerWeapon;
class EnemyBullet;

/// A bound callback: a target object plus a method. Two are equal when both match.
template <class... Args>
struct Callback {
  void* target = nullptr;
  void (*thunk)(void*, Args...) = nullptr;
  void operator()(Args... args) const { thunk(target, args...); }
  bool operator==(const Callback&) const = default;
};

/// Binds a member function of `target` as a hub handler.
template <auto Method, class T>
auto Bind(T* target) {
  return [&]<class R, class C, class... A>(R (C::*)(A...)) {
    return Callback<A...>{static_cast<void*>(target), [](void* t, A... a) { (static_cast<T*>(t)->*Method)(a...); }};
  }(Method);
}

/// Common base of all events: the name, used in the duplicate-subscription report and the trace.
class IEvent {
 public:
  explicit IEvent(std::string name) : _name(std::move(name)) {}
  virtual ~IEvent() = default;
  const std::string& name() const { return _name; }
  virtual size_t subscriberCount() const = 0;

 protected:
  void ThrowSubscribeException() const;
  void TraceRaise() const;
  void TraceRaise(int payload) const;
  void TraceRaise(const void* object, std::string_view objectName) const;

 private:
  std::string _name;
};

template <class... Args>
class EventOf;

/// The name of the scene object a payload component sits on (for the trace).
template <class T>
std::string_view ObjectName(const T* o) {
  return o && o->gameObject() ? std::string_view(o->gameObject()->name) : std::string_view();
}

template <class... Args>
class EventOf : public IEvent {
 public:
  using Handler = Callback<Args...>;
  using IEvent::IEvent;

  /// Subscribes (also a second time, after reporting the duplicate).
  EventOf& operator+=(Handler h) {
    DoubleSubscriptionCheck(h);
    _subscribers.push_back({h, ++_lastTicket});
    return *this;
  }
  /// Removes the oldest equal subscription; nothing when there is none.
  EventOf& operator-=(Handler h) {
    for (auto it = _subscribers.begin(); it != _subscribers.end(); ++it)
      if (it->handler == h) {
        _subscribers.erase(it);
        break;
      }
    return *this;
  }
  void DoubleSubscriptionCheck(const Handler& h) const {
    if (Contains(h)) ThrowSubscribeException();
  }
  /// Raises the event: newest subscriber first. Every subscription present when the raise
  /// starts and not removed before its turn runs exactly once, whatever the handlers add or
  /// remove meanwhile.
  void Call(Args... args) {
    Trace(args...);
    // Tickets grow with each subscription and the list stays in ticket order, so the next one
    // to run is the newest entry older than the one that ran last; removals only move entries
    // towards the front, so the walk never has to look behind its position.
    uint64_t below = _lastTicket + 1;
    size_t i = _subscribers.size();
    for (;;) {
      i = std::min(i, _subscribers.size());
      while (i > 0 && _subscribers[i - 1].ticket >= below) --i;
      if (i == 0) return;
      Entry e = _subscribers[--i];
      below = e.ticket;
      e.handler(args...);
    }
  }
  size_t subscriberCount() const override { return _subscribers.size(); }
  bool Contains(const Handler& h) const {
    for (auto& s : _subscribers)
      if (s.handler == h) return true;
    return false;
  }
  /// Drops every subscriber (tests only: the game unsubscribes in pairs).
  void ClearForTests() { _subscribers.clear(); }

 private:
  void Trace() const { TraceRaise(); }
  void Trace(int v) const { TraceRaise(v); }
  template <class T>
  void Trace(T* object) const {
    TraceRaise(object, ObjectName(object));
  }
  struct Entry {
    Handler handler;
    uint64_t ticket;  // order of subscription
  };
  std::vector<Entry> _subscribers;
  uint64_t _lastTicket = 0;
};


/// Subscribes (`on`) or unsubscribes a handler: one list of links serves both directions, so
/// a component removes exactly what it added.
template <class... Args>
void Link(EventOf<Args...>& event, Callback<Args...> handler, bool on) {
  if (on)
    event += handler;
  else
    event -= handler;
}

using Event = EventOf<>;
template <class T>
using EventT = EventOf<T>;

struct Events {
  static inline Event ApplicationPaused{"ApplicationPaused"};
  static inline Event ApplicationResumed{"ApplicationResumed"};
  static inline Event SceneLoaded{"SceneLoaded"};
  static inline EventT<EnemyBehaviour*> EnemyCreated{"EnemyCreated"};
  static inline EventT<EnemyBehaviour*> EnemyKilled{"EnemyKilled"};
  static inline Event EnemyHeadshot{"EnemyHeadshot"};
  static inline Event GamePaused{"GamePaused"};
  static inline Event GameResumed{"GameResumed"};
  static inline Event GameFinished{"GameFinished"};
  static inline Event GameReplay{"GameReplay"};
  static inline Event GameLoadHomeScene{"GameLoadHomeScene"};
  static inline Event SceneUnload{"SceneUnload"};
  static inline Event JumpRequested{"JumpRequested"};
  static inline Event CrouchRequested{"CrouchRequested"};
  static inline Event FireRequested{"FireRequested"};
  static inline Event ReloadRequested{"ReloadRequested"};
  static inline Event AimActivateRequested{"AimActivateRequested"};
  static inline Event WeaponChooseStartRequest{"WeaponChooseStartRequest"};
  static inline Event WeaponChooseFinishRequest{"WeaponChooseFinishRequest"};
  static inline EventT<int> SwapWeaponRequested{"SwapWeaponRequested"};
  static inline EventT<int> DropWeaponRequested{"DropWeaponRequested"};
  static inline Event UseVehicleRequested{"UseVehicleRequested"};
  static inline Event GrenadeStartThrowRequest{"GrenadeStartThrowRequest"};
  static inline Event GrenadeFinishThrowRequest{"GrenadeFinishThrowRequest"};
  static inline Event GamePauseRequested{"GamePauseRequested"};
  static inline Event GameResumeRequested{"GameResumeRequested"};
  static inline Event GameReplayRequested{"GameReplayRequested"};
  static inline Event GameLoadHomeSceneRequested{"GameLoadHomeSceneRequested"};
  static inline Event RequestMenu{"RequestMenu"};
  static inline Event RequestMenuSettings{"RequestMenuSettings"};
  static inline Event RequestMenuWeapon{"RequestMenuWeapon"};
  static inline Event RequestMenuLocation{"RequestMenuLocation"};
  static inline EventT<int> RequestMenuDownloading{"RequestMenuDownloading"};
  static inline Event MenuClickSound{"MenuClickSound"};
  static inline Event PlayerAimActivated{"PlayerAimActivated"};
  static inline Event PlayerAimDeactivated{"PlayerAimDeactivated"};
  static inline Event PlayerStartGrenadeThrow{"PlayerStartGrenadeThrow"};
  static inline Event PlayerFinishGreandeThrow{"PlayerFinishGreandeThrow"};
  static inline EventT<PlayerWeapon*> PlayerPickedUpWeapon{"PlayerPickedUpWeapon"};
  static inline EventT<PlayerWeapon*> PlayerDropWeapon{"PlayerDropWeapon"};
  static inline Event PlayerHideWeapon{"PlayerHideWeapon"};
  static inline Event PlayerShowWeapon{"PlayerShowWeapon"};
  static inline Event PlayerChangedWeapon{"PlayerChangedWeapon"};
  static inline Event PlayerReloaded{"PlayerReloaded"};
  static inline Event PlayerStand{"PlayerStand"};
  static inline Event PlayerCrouch{"PlayerCrouch"};
  static inline Event PlayerFire{"PlayerFire"};
  static inline Event PlayerDied{"PlayerDied"};
  static inline Event PlayerDetectVehicle{"PlayerDetectVehicle"};
  static inline Event PlayerUndetectVehicle{"PlayerUndetectVehicle"};
  static inline Event PlayerGetInVehicle{"PlayerGetInVehicle"};
  static inline Event PlayerGetOutVehicle{"PlayerGetOutVehicle"};
  static inline Event PlayerChangedHP{"PlayerChangedHP"};
  static inline EventT<EnemyBullet*> PlayerBulletHit{"PlayerBulletHit"};
  static inline EventT<ZombieBehaviour*> PlayerZombieHit{"PlayerZombieHit"};
  static inline EventT<ZombieBehaviour*> ZombieCreated{"ZombieCreated"};
  static inline EventT<ZombieBehaviour*> ZobmieKilled{"ZobmieKilled"};
  static inline Event ZombieHeadshot{"ZombieHeadshot"};

  /// Every event in declaration order.
  static const std::vector<IEvent*>& All();
};

/// The six continuous input values producers write every frame and movement code reads.
struct InputController {
  static inline float VerticalMovement = 0;
  static inline float HorizontalMovement = 0;
  static inline float VerticalRotation = 0;
  static inline float HorizontalRotation = 0;
  static inline bool IsRun = false;
  static inline bool IsBrakePressed = false;
};

}  // namespace rimfire
