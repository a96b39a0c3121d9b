#pragma once
// Whether this build may start threads of its own. The browser build has none (no shared memory
// without cross-origin isolation): work that would go to a thread runs on the main thread.
namespace rf {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHaveThreads = false;
#else
inline constexpr bool kHaveThreads = true;
#endif
}  // namespace rf
