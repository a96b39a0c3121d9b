#include "engine/tween/tween_system.h"

#include <algorithm>

#include "engine/core/log.h"

namespace rf {
namespace detail {

struct Entry {
  Tween step;
  float at = 0;         // seconds from the start of a pass
  bool captured = false;  // start value read (once; restarted passes rewind to it)
  int firedPass = -1;   // pass in which a callback last ran
};

struct SequenceData {
  TweenSystem* system = nullptr;
  HandleId id;
  std::string textId;
  std::vector<Entry> entries;  // sorted by start time when the sequence starts
  float duration = 0;
  float lastStepAt = 0;
  float delayLeft = 0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  UpdateMode mode = UpdateMode::Scaled;
  std::function<void()> onComplete;
  std::function<void()> onKill;
  bool alive = false;
  bool started = false;
  bool paused = false;
  bool finishing = false;  // completing or being killed: further kills are no-ops
  int pass = 0;
  float position = 0;       // seconds played in the current pass
  bool atPassStart = true;  // the first instant of the pass has not been swept yet
  uint64_t bornSerial = 0;

  /// Back to a fresh sequence, keeping the step storage for the next one.
  void Reset() {
    auto storage = std::move(entries);
    storage.clear();
    *this = SequenceData{};
    entries = std::move(storage);
  }
};

struct SequenceAccess {
  static void Add(SequenceData& s, float at, Tween step) {
    if (s.started) {
      log::Error("TweenSequence: steps must be added before the sequence starts");
      return;
    }
    if (step.kind() == Tween::Kind::Value && !step._ease) step._ease = s.system->defaultEase();
    const float end = at + step.length();
    s.duration = std::max(s.duration, end);
    s.lastStepAt = at;
    s.entries.push_back(Entry{std::move(step), at});
  }

  static void Start(SequenceData& s) {
    s.started = true;
    // Steps mostly arrive in time order: an insertion sort keeps equal times in the order they
    // were added and, unlike a stable sort, needs no scratch buffer.
    auto& e = s.entries;
    for (size_t i = 1; i < e.size(); ++i)
      for (size_t j = i; j > 0 && e[j].at < e[j - 1].at; --j) std::swap(e[j], e[j - 1]);
  }

  /// Sets a value tween to where it is at `time` seconds into the pass.
  static void Apply(Entry& e, float time) {
    const Tween& step = e.step;
    const float begin = e.at + step._delay;
    const float t = step._duration > 0 ? (time - begin) / step._duration : 1.0f;
    const float k = Evaluate(*step._ease, t);
    std::visit(
        [&](auto& track) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(track)>, std::monostate>) {
            if (!e.captured) {
              e.captured = true;
              if (!track.fixedStart) track.start = track.get ? track.get() : track.end;
            }
            if (track.set) track.set(TweenLerp(track.start, track.end, k));
          }
        },
        e.step._track);
  }

  /// Plays the current pass from `from` to `to` seconds (from <= to): fires the callbacks passed
  /// and moves every value tween whose span was touched, in timeline order (backwards on the
  /// return pass of a yoyo). False when the sequence died on the way.
  static bool Sweep(SequenceData& s, float from, float to) {
    const bool forward = !(s.loopType == LoopType::Yoyo && s.pass % 2 == 1);
    // Value tweens that end (or, backwards, begin) at the first instant of a sweep were left
    // there by the sweep before, unless the pass has just begun; where a yoyo turns, that
    // instant was the end of the pass before.
    const bool inclusive = s.atPassStart && (s.pass == 0 || s.loopType == LoopType::Restart);
    s.atPassStart = false;
    const int n = int(s.entries.size());
    if (forward) {
      for (int i = 0; i < n; ++i) {
        Entry& e = s.entries[i];
        if (e.at > to) break;
        if (!Visit(s, e, from, to, inclusive, true)) return false;
      }
    } else {
      const float a = s.duration - from, b = s.duration - to;  // a >= b
      for (int i = n - 1; i >= 0; --i)
        if (!Visit(s, s.entries[i], a, b, inclusive, false)) return false;
    }
    return s.alive;
  }

  // One entry of a sweep from timeline time `a` to `b` (a <= b forward, a >= b backward).
  static bool Visit(SequenceData& s, Entry& e, float a, float b, bool inclusive, bool forward) {
    const float lo = forward ? a : b, hi = forward ? b : a;
    switch (e.step.kind()) {
      case Tween::Kind::Interval: return true;
      case Tween::Kind::Callback: {
        // Each callback runs once per pass (a sweep may restart from a point already swept
        // when a callback completes its own sequence). Where a yoyo turns, the callback ran as
        // the last instant of the pass before.
        if (e.at < lo || e.at > hi || e.firedPass == s.pass) return true;
        const bool turn = s.loopType == LoopType::Yoyo && s.pass > 0 &&
                          e.at == (forward ? 0.0f : s.duration);
        if (turn) return true;
        e.firedPass = s.pass;
        if (e.step._callback) e.step._callback();
        return s.alive;
      }
      case Tween::Kind::Value: {
        const float begin = e.at + e.step._delay, end = begin + e.step._duration;
        if (begin > hi || end < lo) return true;
        // Already left at its far side by an earlier sweep of this pass.
        if (!inclusive && (forward ? end == a : begin == a)) return true;
        Apply(e, b);
        return s.alive;
      }
    }
    return true;
  }
};

}  // namespace detail

namespace {
// Endless sequences of no length would spin for ever; long frames over very short passes are
// cut off after this many passes in one update.
constexpr int kMaxPassesPerUpdate = 1000;
const std::string kNoId;
}  // namespace

using detail::SequenceAccess;
using detail::SequenceData;

// ---------------------------------------------------------------- handle

SequenceData* TweenSequence::Get() const {
  return static_cast<SequenceData*>(detail::HandleTable::Get().Resolve(_id));
}

bool TweenSequence::IsActive() const { return Get() != nullptr; }

bool TweenSequence::IsPlaying() const {
  auto* s = Get();
  return s && !s->paused;
}

TweenSequence& TweenSequence::Append(Tween step) {
  if (auto* s = Get()) SequenceAccess::Add(*s, s->duration, std::move(step));
  return *this;
}

TweenSequence& TweenSequence::Join(Tween step) {
  if (auto* s = Get()) SequenceAccess::Add(*s, s->lastStepAt, std::move(step));
  return *this;
}

TweenSequence& TweenSequence::Insert(float seconds, Tween step) {
  if (auto* s = Get()) SequenceAccess::Add(*s, std::max(0.0f, seconds), std::move(step));
  return *this;
}

TweenSequence& TweenSequence::AppendInterval(float seconds) {
  return Append(Tween::Interval(seconds));
}

TweenSequence& TweenSequence::AppendCallback(std::function<void()> callback) {
  return Append(Tween::Callback(std::move(callback)));
}

TweenSequence& TweenSequence::InsertCallback(float seconds, std::function<void()> callback) {
  return Insert(seconds, Tween::Callback(std::move(callback)));
}

TweenSequence& TweenSequence::SetLoops(int loops, LoopType type) {
  if (auto* s = Get()) {
    s->loops = loops < 0 ? -1 : std::max(1, loops);
    s->loopType = type;
  }
  return *this;
}

TweenSequence& TweenSequence::SetId(std::string id) {
  if (auto* s = Get()) s->textId = std::move(id);
  return *this;
}

TweenSequence& TweenSequence::SetUpdate(UpdateMode mode) {
  if (auto* s = Get()) s->mode = mode;
  return *this;
}

TweenSequence& TweenSequence::SetDelay(float seconds) {
  if (auto* s = Get(); s && !s->started) s->delayLeft = std::max(0.0f, seconds);
  return *this;
}

TweenSequence& TweenSequence::OnComplete(std::function<void()> callback) {
  if (auto* s = Get()) s->onComplete = std::move(callback);
  return *this;
}

TweenSequence& TweenSequence::OnKill(std::function<void()> callback) {
  if (auto* s = Get()) s->onKill = std::move(callback);
  return *this;
}

void TweenSequence::Kill(bool complete) {
  auto* s = Get();
  if (!s || s->finishing) return;
  s->finishing = true;
  if (complete) {
    if (!s->started) SequenceAccess::Start(*s);
    s->delayLeft = 0;
    for (;;) {
      SequenceAccess::Sweep(*s, s->position, s->duration);
      s->position = s->duration;
      ++s->pass;
      if (s->loops < 0 || s->pass >= s->loops) break;
      s->position = 0;
      s->atPassStart = true;
    }
  }
  s->system->Finish(*s, complete);
}

void TweenSequence::Pause() {
  if (auto* s = Get()) s->paused = true;
}

void TweenSequence::Play() {
  if (auto* s = Get()) s->paused = false;
}

const std::string& TweenSequence::Id() const {
  auto* s = Get();
  return s ? s->textId : kNoId;
}

float TweenSequence::Duration() const {
  auto* s = Get();
  return s ? s->duration : 0.0f;
}

float TweenSequence::Position() const {
  auto* s = Get();
  return s ? s->position : 0.0f;
}

int TweenSequence::CompletedLoops() const {
  auto* s = Get();
  return s ? s->pass : 0;
}

UpdateMode TweenSequence::updateMode() const {
  auto* s = Get();
  return s ? s->mode : UpdateMode::Scaled;
}

// ---------------------------------------------------------------- service

TweenSystem::TweenSystem() = default;

TweenSystem::~TweenSystem() {
  // The world is going away: sequences die silently, their owners are already gone.
  for (auto& s : _active)
    if (s->alive) detail::HandleTable::Get().Release(s->id);
}

TweenSystem& TweenSystem::Install(World& world) {
  if (auto* s = world.GetSystem<TweenSystem>()) return *s;
  auto system = std::make_unique<TweenSystem>();
  TweenSystem& out = *system;
  world.AddSystem(std::move(system));
  return out;
}

TweenSystem& Tweens() {
  if (World::HasCurrent()) return TweenSystem::Install(World::Current());
  // No world: tweens can be built but nothing will advance them.
  static TweenSystem* orphan = new TweenSystem;
  return *orphan;
}

void TweenSystem::Animate(float dt) { Update(dt, Time().unscaledDeltaTime); }

void TweenSystem::Update(float scaledDt, float unscaledDt) {
  if (_updating) return;  // a callback updating the service it runs in
  _updating = true;
  ++_updateSerial;
  Compact();
  // By index: callbacks may start sequences (appended, and skipped until the next update).
  for (size_t i = 0; i < _active.size(); ++i) {
    SequenceData& s = *_active[i];
    if (!s.alive || s.paused || s.bornSerial == _updateSerial) continue;
    Advance(s, std::max(0.0f, s.mode == UpdateMode::Scaled ? scaledDt : unscaledDt));
  }
  _updating = false;
  Compact();
}

void TweenSystem::Advance(SequenceData& s, float dt) {
  if (!s.started) SequenceAccess::Start(s);
  if (s.delayLeft > 0) {
    s.delayLeft -= dt;
    if (s.delayLeft > 0) return;
    dt = -s.delayLeft;
    s.delayLeft = 0;
  }
  for (int passes = 0; passes < kMaxPassesPerUpdate; ++passes) {
    const bool passEnds = s.position + dt >= s.duration;
    const float to = passEnds ? s.duration : s.position + dt;
    const float used = to - s.position;
    if (!SequenceAccess::Sweep(s, s.position, to)) return;
    s.position = to;
    if (!passEnds) return;
    dt = std::max(0.0f, dt - used);
    ++s.pass;
    if (s.loops >= 0 && s.pass >= s.loops) {
      s.finishing = true;
      Finish(s, true);
      return;
    }
    s.position = 0;
    s.atPassStart = true;
    // A pass that ends exactly with the frame shows its end; the next begins next update.
    // An empty endless loop runs one pass per update.
    if (dt <= 0 || s.duration <= 0) return;
  }
}

void TweenSystem::Finish(SequenceData& s, bool complete) {
  if (complete && s.onComplete) {
    auto callback = std::move(s.onComplete);
    callback();
  }
  Release(s);
}

void TweenSystem::Release(SequenceData& s) {
  if (!s.alive) return;
  s.alive = false;
  --_activeCount;
  detail::HandleTable::Get().Release(s.id);
  s.id = {};
  if (s.onKill) {
    auto callback = std::move(s.onKill);
    callback();
  }
}

void TweenSystem::Compact() {
  size_t w = 0;
  for (size_t r = 0; r < _active.size(); ++r) {
    if (_active[r]->alive) {
      if (w != r) _active[w] = std::move(_active[r]);
      ++w;
    } else {
      _active[r]->Reset();
      _pool.push_back(std::move(_active[r]));
    }
  }
  _active.resize(w);
}

TweenSequence TweenSystem::CreateSequence() {
  std::unique_ptr<SequenceData> s;
  if (_pool.empty()) {
    s = std::make_unique<SequenceData>();
  } else {
    s = std::move(_pool.back());
    _pool.pop_back();
  }
  s->system = this;
  s->id = detail::HandleTable::Get().Allocate(s.get());
  s->alive = true;
  s->mode = _defaultUpdate;
  s->bornSerial = _updateSerial;
  if (_tweenCapacity) s->entries.reserve(_tweenCapacity);
  ++_activeCount;
  TweenSequence handle(s->id);
  _active.push_back(std::move(s));
  return handle;
}

TweenSequence TweenSystem::Play(Tween step) {
  TweenSequence s = CreateSequence();
  s.Append(std::move(step));
  return s;
}

int TweenSystem::Kill(std::string_view id, bool complete) {
  int killed = 0;
  if (id.empty()) return 0;  // sequences without an id are never found by one
  // Last started first; sequences started by the kills' callbacks are left alone.
  for (size_t i = _active.size(); i-- > 0;) {
    SequenceData& s = *_active[i];
    if (!s.alive || s.textId != id) continue;
    TweenSequence(s.id).Kill(complete);
    ++killed;
  }
  return killed;
}

int TweenSystem::KillAll(bool complete) {
  int killed = 0;
  for (size_t i = _active.size(); i-- > 0;) {
    SequenceData& s = *_active[i];
    if (!s.alive) continue;
    TweenSequence(s.id).Kill(complete);
    ++killed;
  }
  return killed;
}

void TweenSystem::PauseAll() {
  for (auto& s : _active)
    if (s->alive) s->paused = true;
}

void TweenSystem::PlayAll() {
  for (auto& s : _active)
    if (s->alive) s->paused = false;
}

bool TweenSystem::IsAnyActive(std::string_view id) const {
  if (id.empty()) return false;
  for (auto& s : _active)
    if (s->alive && s->textId == id) return true;
  return false;
}

void TweenSystem::SetCapacity(int tweens, int sequences) {
  const size_t total = size_t(std::max(0, tweens) + std::max(0, sequences));
  _active.reserve(total);
  _pool.reserve(total);
  while (_pool.size() + _active.size() < total) _pool.push_back(std::make_unique<SequenceData>());
  // Tweens spread over the sequences: presize each for its share of steps.
  _tweenCapacity = sequences > 0 ? size_t(std::max(1, tweens / sequences)) : 0;
}

}  // namespace rf
