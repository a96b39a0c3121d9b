/*
 * Supplies coroutine ownership and the awaitable waits. A Wait function describes the wait, and
 * suspending completes that description and stores it in the routine's promise.
 */
#include "engine/core/routine.h"

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace rf {

// Rethrows to learn the exception's type, then swallows it, so a failure ends this routine without
// reaching whoever resumed it.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log::Error(std::string("routine stopped by an exception: ") + e.what());
  } catch (...) {
    log::Error("routine stopped by an exception");
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (_h) _h.destroy();
    _h = o._h;
    // Emptied so that the coroutine frame is not destroyed twice.
    o._h = {};
  }
  return *this;
}

Routine::~Routine() {
  if (_h) _h.destroy();
}

namespace detail {
void WaitAwaiter::await_suspend(Routine::Handle h) noexcept {
  state.issuedFrame = Time().frameCount;
  // `until` arrives as a duration and becomes a deadline: 2 seconds requested at time 10 gives 12.
  if (state.kind == WaitKind::Seconds) state.until += Time().time;
  if (state.kind == WaitKind::RealSeconds) state.until += Time().unscaledTime;
  h.promise().wait = std::move(state);
}
}  // namespace detail

detail::WaitAwaiter WaitNextFrame() { return {{WaitKind::NextFrame}}; }
detail::WaitAwaiter WaitSeconds(float s) { return {{WaitKind::Seconds, double(s)}}; }
detail::WaitAwaiter WaitRealSeconds(float s) { return {{WaitKind::RealSeconds, double(s)}}; }
detail::WaitAwaiter WaitEndOfFrame() { return {{WaitKind::EndOfFrame}}; }
detail::WaitAwaiter WaitUntil(std::function<bool()> c) {
  detail::WaitAwaiter a{{WaitKind::Until}};
  a.state.condition = std::move(c);
  return a;
}

}  // namespace rf
