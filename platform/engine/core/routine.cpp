/*
 * Steps nested coroutines and records what they wait for. MoveNext follows the child links to the
 * innermost frame and resumes it; a wait awaited there becomes an instruction in await_transform,
 * is stamped on suspension and is kept in the promise for Current. Awaiting an unstarted Routine
 * links it to its parent and runs it at once, and its final suspension unlinks it and continues
 * the parent, all within the same MoveNext.
 */
#include "platform/engine/core/routine.h"

#include "platform/engine/core/engine.h"
#include "platform/engine/core/time.h"

namespace ostrel {

namespace {
const YieldInstruction kNoYield{};

Routine::YieldAwaiter Make(YieldKind kind) {
  Routine::YieldAwaiter a;
  a.instruction.kind = kind;
  return a;
}
}  // namespace

void Routine::YieldAwaiter::await_suspend(Handle h) {
  YieldInstruction& y = instruction;
  Engine::TimeState& t = Engine::Current().timeState();
  y.frame = t.frameCount;
  switch (y.kind) {
    case YieldKind::Seconds:
      // The frame's game time, also from inside a fixed step: the wait is
      // checked against it after Update.
      y.target = t.time + y.seconds;
      break;
    case YieldKind::SecondsRealtime:
      y.target = t.realtime + y.seconds;
      break;
    case YieldKind::EndOfFrame:
      y.phaseStamp = Engine::EndOfFrameCounter();
      break;
    case YieldKind::FixedUpdate:
      y.phaseStamp = Engine::FixedStepCounter();
      break;
    default:
      break;
  }
  // Replaces the whole instruction, which also releases a predicate or operation left from the
  // previous wait.
  h.promise().current = std::move(y);
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) {
  parent.promise().child = child;
  parent.promise().current = YieldInstruction{};
  parent.promise().current.kind = YieldKind::Routine;
  child.promise().parent = parent;
  if (child.promise().started) {
    // Already stepped by someone else: it keeps its own wait; the scheduler
    // resumes it when that wait is over.
    return std::noop_coroutine();
  }
  child.promise().started = true;
  return child;
}

// Runs in the parent, so the child's exception surfaces at the co_await and can be caught there.
// The child's frame still exists, as ChildAwaiter outlives this call.
void Routine::ChildAwaiter::await_resume() {
  if (child && child.promise().error) {
    std::rethrow_exception(child.promise().error);
  }
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  p.current = YieldInstruction{};
  if (p.parent) {
    Handle parent = p.parent;
    // Unlinked before the parent resumes, so Leaf no longer leads to the finished child.
    parent.promise().child = {};
    parent.promise().current = YieldInstruction{};
    return parent;
  }
  return std::noop_coroutine();
}

Routine::YieldAwaiter Routine::promise_type::await_transform(NextFrame) {
  return Make(YieldKind::NextFrame);
}
Routine::YieldAwaiter Routine::promise_type::await_transform(WaitForSeconds w) {
  auto a = Make(YieldKind::Seconds);
  a.instruction.seconds = w.seconds;
  return a;
}
Routine::YieldAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  auto a = Make(YieldKind::SecondsRealtime);
  a.instruction.seconds = w.seconds;
  return a;
}
Routine::YieldAwaiter Routine::promise_type::await_transform(WaitUntil w) {
  auto a = Make(YieldKind::Until);
  a.instruction.predicate = std::move(w.predicate);
  return a;
}
Routine::YieldAwaiter Routine::promise_type::await_transform(WaitWhile w) {
  auto a = Make(YieldKind::While);
  a.instruction.predicate = std::move(w.predicate);
  return a;
}
Routine::YieldAwaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
  return Make(YieldKind::EndOfFrame);
}
Routine::YieldAwaiter Routine::promise_type::await_transform(WaitForFixedUpdate) {
  return Make(YieldKind::FixedUpdate);
}
Routine::YieldAwaiter Routine::promise_type::await_transform(const Coroutine& c) {
  auto a = Make(YieldKind::Coroutine);
  // Shares the state, so it stays readable when the awaited handle is gone.
  a.instruction.coroutine = c.state();
  return a;
}
Routine::YieldAwaiter Routine::promise_type::await_transform(AsyncOperationPtr op) {
  auto a = Make(YieldKind::AsyncOperation);
  a.instruction.operation = std::move(op);
  return a;
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  // A frame suspended on a nested routine holds its ChildAwaiter, so this one call also destroys
  // the nested frames, innermost first.
  if (handle_) handle_.destroy();
}

Routine::promise_type* Routine::Leaf() const {
  if (!handle_) return nullptr;
  Handle h = handle_;
  while (h.promise().child) h = h.promise().child;
  return &h.promise();
}

bool Routine::MoveNext() {
  if (!handle_ || handle_.done()) return false;
  Handle leaf = handle_;
  while (leaf.promise().child) leaf = leaf.promise().child;
  leaf.promise().started = true;
  // The next suspension replaces the whole instruction; until then it reads as none.
  leaf.promise().current.kind = YieldKind::None;
  leaf.resume();
  // Tests handle_ and not leaf: the leaf may have ended during the resume, letting its parent run
  // on and destroy it.
  if (handle_.done() && handle_.promise().error) {
    auto error = handle_.promise().error;
    // Cleared first, so the exception is thrown once; later calls just return false.
    handle_.promise().error = nullptr;
    std::rethrow_exception(error);
  }
  return !handle_.done();
}

// The reference points into the innermost promise, so it must not be kept across a step or the
// routine's destruction.
const YieldInstruction& Routine::Current() const {
  promise_type* leaf = Leaf();
  return leaf ? leaf->current : kNoYield;
}

}  // namespace ostrel
