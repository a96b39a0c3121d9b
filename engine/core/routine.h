#pragma once
// Routines: C++20 coroutines owned by a component. A routine runs synchronously from its start
// until its first wait; the world resumes it when the wait is over.
//
//   Routine Blink(Light* l) { for (;;) { l->on = !l->on; co_await WaitSeconds(0.5f); } }
//   StartRoutine(Blink(light));
//
// Capture nothing by reference that may die before the routine ends: write routines as member
// functions or take their arguments by value.
#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser build's libc++ 13 has coroutines only under std::experimental; the compiler
// looks for them in std.
#include <experimental/coroutine>
namespace std {
using experimental::coroutine_handle;
using experimental::coroutine_traits;
using experimental::suspend_always;
using experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <functional>

namespace rf {

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0;            // absolute time for Seconds and RealSeconds
  uint64_t issuedFrame = 0;    // the frame in which the wait began
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : _h(h) {}
  Routine(Routine&& o) noexcept : _h(o._h) { o._h = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  /// Gives up ownership of the coroutine frame (the world takes it).
  Handle Release() {
    Handle h = _h;
    _h = {};
    return h;
  }

 private:
  Handle _h;
};

/// Identifies a started routine; stopping a finished one does nothing.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
struct WaitAwaiter {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes in the next frame.
detail::WaitAwaiter WaitNextFrame();
/// Resumes in the first frame whose scaled time reaches now + seconds (0: next frame).
detail::WaitAwaiter WaitSeconds(float seconds);
/// Same in real (unscaled) time: keeps running while the game is paused.
detail::WaitAwaiter WaitRealSeconds(float seconds);
/// Resumes after this frame has been rendered.
detail::WaitAwaiter WaitEndOfFrame();
/// Resumes in the first frame (checked with the other routines) where the condition holds.
detail::WaitAwaiter WaitUntil(std::function<bool()> condition);

}  // namespace rf
