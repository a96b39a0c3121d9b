#pragma once
// The tween service: sequences of tween steps (value tweens, waits, callbacks) that the frame
// advances once, after the per-frame update and the routines and before animation. Sequences
// are reached through generation handles, so a handle to a killed or finished sequence reads
// as dead even after its slot has been reused.
//
// Callbacks may kill any sequence (their own included) or start new ones while the service is
// updating: a killed sequence is never advanced again, and one started during an update first
// moves in the next update.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace rf {

namespace detail {
struct SequenceData;
}

/// Which clock advances a sequence: game time (stops at time scale 0) or real time.
enum class UpdateMode { Scaled, Unscaled };
/// How a looping sequence starts its next pass: from the beginning, or playing backwards.
enum class LoopType { Restart, Yoyo };

/// Handle to a sequence owned by the tween service. Every call on a dead handle does nothing.
/// Steps can be added until the sequence first moves (the update after its creation).
class TweenSequence {
 public:
  TweenSequence() = default;

  /// True until the sequence is killed or has finished.
  bool IsActive() const;
  /// Active and not paused.
  bool IsPlaying() const;

  /// Adds a step after everything added so far.
  TweenSequence& Append(Tween step);
  /// Adds a step that starts together with the previously added step.
  TweenSequence& Join(Tween step);
  /// Adds a step starting `seconds` after the sequence starts (0 or more).
  TweenSequence& Insert(float seconds, Tween step);
  TweenSequence& AppendInterval(float seconds);
  TweenSequence& AppendCallback(std::function<void()> callback);
  TweenSequence& InsertCallback(float seconds, std::function<void()> callback);

  /// Number of passes (1 by default; -1 loops for ever) and how each new pass begins.
  TweenSequence& SetLoops(int loops, LoopType type = LoopType::Restart);
  /// Text id used to find and kill sequences; ids need not be unique.
  TweenSequence& SetId(std::string id);
  TweenSequence& SetUpdate(UpdateMode mode);
  /// Seconds before the first pass begins (not repeated by loops).
  TweenSequence& SetDelay(float seconds);
  /// Called once when the last pass ends (also when a kill completes the sequence).
  TweenSequence& OnComplete(std::function<void()> callback);
  /// Called once when the sequence dies for any reason, after OnComplete.
  TweenSequence& OnKill(std::function<void()> callback);

  /// Kills the sequence. With `complete` it first plays out at once: the rest of the current
  /// pass and any remaining passes (an endless sequence ends with its current pass), running
  /// their callbacks in order and leaving every value at its end, then OnComplete; without it,
  /// values stay where they are and no further callback but OnKill runs.
  void Kill(bool complete = false);
  void Pause();
  void Play();

  /// Empty for a dead handle.
  const std::string& Id() const;
  /// Seconds of one pass (0 for a dead handle).
  float Duration() const;
  /// Seconds played in the current pass.
  float Position() const;
  /// Passes completed so far.
  int CompletedLoops() const;
  UpdateMode updateMode() const;

  HandleId handleId() const { return _id; }
  bool operator==(const TweenSequence&) const = default;

 private:
  friend class TweenSystem;
  explicit TweenSequence(HandleId id) : _id(id) {}
  detail::SequenceData* Get() const;
  HandleId _id;
};

class TweenSystem : public WorldSystem {
 public:
  TweenSystem();
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  /// The world's tween service, added to it if it has none. Add it before the first frame (the
  /// game's start-up does): a world must not gain systems while it runs one of their hooks.
  static TweenSystem& Install(World& world);

  /// Before animation, so animation and late update see this frame's tweened values.
  int order() const override { return -100; }
  /// Advances scaled sequences by `dt` and real-time ones by the frame's real time.
  void Animate(float dt) override;
  /// Advances scaled sequences by `scaledDt` and real-time ones by `unscaledDt` (seconds).
  void Update(float scaledDt, float unscaledDt);

  /// A new, empty sequence; it starts moving on its own at the next update.
  TweenSequence CreateSequence();
  /// A sequence holding just `step`.
  TweenSequence Play(Tween step);

  /// Kills every active sequence with that id, newest first (see TweenSequence::Kill); returns
  /// how many. An empty id matches nothing.
  int Kill(std::string_view id, bool complete = false);
  int KillAll(bool complete = false);
  /// Pauses every playing sequence; PlayAll plays every paused one. Repeats are harmless.
  void PauseAll();
  void PlayAll();
  bool IsAnyActive(std::string_view id) const;
  int ActiveCount() const { return _activeCount; }

  /// Presizes for this many tweens and sequences; more still work (hints, not limits).
  void SetCapacity(int tweens, int sequences);
  /// Curve for value tweens added without one (linear unless changed).
  void SetDefaultEase(Ease ease) { _defaultEase = ease; }
  Ease defaultEase() const { return _defaultEase; }
  /// Clock of sequences created from now on (game time unless changed).
  void SetDefaultUpdate(UpdateMode mode) { _defaultUpdate = mode; }

 private:
  friend class TweenSequence;
  friend struct detail::SequenceAccess;
  using Data = detail::SequenceData;

  void Advance(Data& s, float dt);
  void Finish(Data& s, bool complete);
  void Release(Data& s);
  void Compact();

  std::vector<std::unique_ptr<Data>> _active;  // in creation order; dead ones until compacted
  std::vector<std::unique_ptr<Data>> _pool;    // recycled, cleared sequences
  int _activeCount = 0;
  uint64_t _updateSerial = 0;
  bool _updating = false;
  size_t _tweenCapacity = 0;
  Ease _defaultEase = Ease::Linear;
  UpdateMode _defaultUpdate = UpdateMode::Scaled;
};

/// The current world's tween service (installed on first use; see TweenSystem::Install).
TweenSystem& Tweens();

}  // namespace rf
