#pragma once
// Routines: functions that run across frames, written as C++20 coroutines.
//
//   Routine Blink(Renderer* r) {
//     for (;;) { r->SetEnabled(!r->enabled()); co_await WaitForSeconds(0.5f); }
//   }
//   StartCoroutine(Blink(renderer));
//
// A routine may await NextFrame, WaitForSeconds (game time),
// WaitForSecondsRealtime, WaitUntil, WaitWhile, WaitForEndOfFrame,
// WaitForFixedUpdate, another Routine (run as a nested child to its end), a
// Coroutine handle (until that routine ends) or any AsyncOperation. A routine
// can also be stepped by hand with MoveNext, inspecting Current().
//
// g++ 12 destroys closure and aggregate temporaries of a co_await expression
// twice, so a lambda that captures a Ref or a shared_ptr must not be made
// inside the co_await itself; build the routine or condition in a local:
//
//   auto wait = WaitUntil([ref] { return ref->ready; });
//   co_await std::move(wait);
//
// tools/coawait-check enforces this over the sources in the tests.
//
// When waits end:
//   NextFrame, WaitForSeconds (0 included), WaitUntil, ...  in a later frame's
//                       routine pass (after Update), never in the frame they began
//   WaitForEndOfFrame   at the end of this frame, or of the next one when asked
//                       during the end of a frame
//   WaitForFixedUpdate  right after the next FixedUpdate; frames without a fixed
//                       step (time scale 0) do not end it
//   a Coroutine         in the frame the awaited routine ends or is stopped: in
//                       the routine pass, or right after the awaited one when it
//                       ends in that pass
//   an AsyncOperation   in the first routine pass that finds it done (this frame's
//                       when it completed before the pass, also when it was done
//                       before the await)
// A nested routine's exception is thrown out of the parent's co_await; one that
// leaves the outermost routine is logged and ends it. A nested routine that
// was stepped by hand before it is awaited goes on from where it stands.
// Stopping a routine destroys its frame (and those of its nested routines,
// innermost first) at once, or, when it stops itself, at its next suspension.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/engine/core/async_operation.h"
#include "platform/engine/core/object.h"

namespace ostrel {

class Behaviour;
struct CoroutineState;

enum class YieldKind {
  None,             // not suspended on anything (not started, or finished)
  NextFrame,
  Seconds,          // scaled game time
  SecondsRealtime,
  Until,
  While,
  EndOfFrame,
  FixedUpdate,
  Coroutine,
  AsyncOperation,
  Routine,          // a nested routine; Current() of the routine reports the innermost wait
};

// What a suspended routine waits for. Stamped when the routine suspends.
struct YieldInstruction {
  YieldKind kind = YieldKind::None;
  float seconds = 0.0f;
  double target = 0.0;          // time to reach for the timed waits
  std::function<bool()> predicate;
  std::shared_ptr<CoroutineState> coroutine;
  AsyncOperationPtr operation;
  int frame = -1;               // frame count at suspension
  long long phaseStamp = 0;     // end-of-frame or fixed-step counter at suspension
};

struct NextFrame {};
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
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};

class Coroutine;

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct YieldAwaiter {
    YieldInstruction instruction;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h);
    void await_resume() noexcept {}
  };

  // Owns the nested routine's frame while the parent awaits it.
  struct ChildAwaiter {
    Handle child;
    explicit ChildAwaiter(Handle h) : child(h) {}
    ChildAwaiter(ChildAwaiter&& o) noexcept : child(std::exchange(o.child, {})) {}
    ChildAwaiter(const ChildAwaiter&) = delete;
    ~ChildAwaiter() {
      if (child) child.destroy();
    }
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume();
  };

  struct promise_type {
    YieldInstruction current;
    Handle child;   // the nested routine this one awaits
    Handle parent;  // set while this routine runs as a child
    std::exception_ptr error;
    bool started = false;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() const noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    YieldAwaiter await_transform(NextFrame);
    YieldAwaiter await_transform(WaitForSeconds w);
    YieldAwaiter await_transform(WaitForSecondsRealtime w);
    YieldAwaiter await_transform(WaitUntil w);
    YieldAwaiter await_transform(WaitWhile w);
    YieldAwaiter await_transform(WaitForEndOfFrame);
    YieldAwaiter await_transform(WaitForFixedUpdate);
    YieldAwaiter await_transform(const Coroutine& c);
    YieldAwaiter await_transform(AsyncOperationPtr op);
    template <typename Op, typename = std::enable_if_t<std::is_base_of_v<AsyncOperation, Op>>>
    YieldAwaiter await_transform(std::shared_ptr<Op> op) {
      return await_transform(AsyncOperationPtr(std::move(op)));
    }
    ChildAwaiter await_transform(Routine&& child);
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  // Resumes the innermost routine once. Returns false once the routine has
  // ended. An exception that left the routine is thrown to the caller.
  bool MoveNext();
  // What the innermost routine waits for now.
  const YieldInstruction& Current() const;
  // The innermost nested routine's promise (this one when none is nested).
  promise_type* Leaf() const;
  std::exception_ptr error() const { return handle_ ? handle_.promise().error : nullptr; }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

inline Routine::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
  return ChildAwaiter(std::exchange(child.handle_, {}));
}

// Bookkeeping of one started routine.
struct CoroutineState {
  Routine routine;
  Ref<Behaviour> owner;
  bool hasOwner = false;
  bool done = false;
  int executing = 0;  // >0 while its code is on the stack
  bool stopRequested = false;
};

// Handle of a started routine; can be awaited or stopped.
class Coroutine {
 public:
  Coroutine() = default;
  explicit Coroutine(std::shared_ptr<CoroutineState> state) : state_(std::move(state)) {}
  bool valid() const { return static_cast<bool>(state_); }
  bool isDone() const { return !state_ || state_->done; }
  explicit operator bool() const { return valid(); }
  const std::shared_ptr<CoroutineState>& state() const { return state_; }
  friend bool operator==(const Coroutine& a, const Coroutine& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<CoroutineState> state_;
};

}  // namespace ostrel
