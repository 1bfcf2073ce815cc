// Routines: C++20 coroutines that run across frames on the main thread (see Component::StartRoutine).
//
//   Routine Blink() {
//     co_await WaitForSeconds(0.5f);          // game time: stands still while the time scale is 0
//     co_await WaitForSecondsRealtime(1.0f);  // real time
//     co_await NextFrame();
//     co_await WaitUntil([&] { return ready; });
//     co_await Other();                       // runs another routine to its end first
//   }
#pragma once

#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class AsyncOperation;

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
};
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};

enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime, Until, Operation, Child };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    long long frame = 0;  // frame in which the wait began
    std::function<bool()> predicate;
    std::shared_ptr<AsyncOperation> operation;
    std::coroutine_handle<promise_type> child;  // nested routine awaited by this one

    // Frames come from a pool of recycled blocks (main thread only), so starting a routine once warmed up
    // costs no heap allocation.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() noexcept;

    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitForEndOfFrame);
    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForSecondsRealtime w);
    std::suspend_always await_transform(WaitUntil w);
    std::suspend_always await_transform(WaitWhile w);
    std::suspend_always await_transform(std::shared_ptr<AsyncOperation> op);
    std::suspend_always await_transform(Routine&& child);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Hands the coroutine frame to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

}  // namespace engine
