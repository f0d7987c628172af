/*
 * Runs coroutines that wait for frames, seconds or conditions. Each co_await records in the
 * promise what it waits for and in which frame it began; ResumeDue later checks that record and
 * resumes what is due. Start runs the first step at once and keeps the routine only if it is
 * unfinished. Stopping merely clears an entry's owner, and DropDead destroys such entries at once
 * or, during ResumeDue, after its loop.
 */
#include "engine/core/routine.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace mud {

void Routine::promise_type::unhandled_exception() {
  // The bare throw below rethrows the exception being handled so its type can be sorted out.
  // Nothing escapes, so resume() returns normally and the runner sees a finished routine.
  failed = true;
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Line(std::string("routine stopped by an error: ") + e.what());
  } catch (...) {
    Log::Line("routine stopped by an unknown error");
  }
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = RoutineWait{RoutineWait::Kind::NextFrame, 0, nullptr, time ? time->frameCount() : 0};
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  // The deadline is absolute: a wait of 2.5 seconds begun at time 10 is due once the scaled clock
  // reaches 12.5.
  wait = RoutineWait{RoutineWait::Kind::ScaledSeconds, (time ? time->time() : 0) + w.seconds, nullptr,
                     time ? time->frameCount() : 0};
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  wait = RoutineWait{RoutineWait::Kind::RealSeconds, (time ? time->unscaledTime() : 0) + w.seconds, nullptr,
                     time ? time->frameCount() : 0};
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  wait = RoutineWait{RoutineWait::Kind::Condition, 0, std::move(w.condition), time ? time->frameCount() : 0};
  return {};
}

RoutineRunner::~RoutineRunner() {
  for (auto& e : entries_)
    if (e.handle) e.handle.destroy();
}

RoutineId RoutineRunner::Start(Id owner, Routine routine) {
  auto handle = routine.Release();
  if (!handle) return {};
  // Must be set before the first resume, because the waits compute their deadlines and starting
  // frame from it.
  handle.promise().time = &time_;
  Entry entry{RoutineId{++nextId_}, owner, handle};
  // The first step runs now, exactly where the caller started it.
  handle.resume();
  // A routine that ends in its first step never enters the list; its id is still returned, and
  // stopping it later finds nothing.
  if (handle.done()) {
    handle.destroy();
    return entry.id;
  }
  entries_.push_back(entry);
  return entry.id;
}

void RoutineRunner::Stop(RoutineId id) {
  for (auto& e : entries_) {
    if (e.id.value == id.value && e.handle) {
      // Destroying a running frame from inside itself would be fatal; it is only marked then.
      e.owner = Id{};
    }
  }
  // The predicate accepts any non-null owner, so this sweep takes just the marked and the finished
  // entries without asking whether owners still live.
  if (!resuming_) DropDead([](Id owner) { return static_cast<bool>(owner); });
}

void RoutineRunner::StopAllOwnedBy(Id owner) {
  for (auto& e : entries_)
    if (e.owner == owner) e.owner = Id{};
  if (!resuming_) DropDead([](Id o) { return static_cast<bool>(o); });
}

size_t RoutineRunner::CountOwnedBy(Id owner) const {
  return std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.owner == owner; });
}

bool RoutineRunner::IsReady(const Routine::promise_type& p) const {
  // Tested before the kind of wait, so even a wait of zero seconds or a condition that already
  // holds lasts until a later frame.
  if (time_.frameCount() <= p.wait.suspendedInFrame) return false;
  switch (p.wait.kind) {
    case RoutineWait::Kind::NextFrame: return true;
    case RoutineWait::Kind::ScaledSeconds: return time_.time() >= p.wait.until;
    case RoutineWait::Kind::RealSeconds: return time_.unscaledTime() >= p.wait.until;
    case RoutineWait::Kind::Condition: return !p.wait.condition || p.wait.condition();
  }
  return true;
}

void RoutineRunner::ResumeDue(const std::function<bool(Id)>& isAlive) {
  resuming_ = true;
  // Routines started while resuming are appended and wait for the next frame.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    if (!entries_[i].handle || !entries_[i].owner || !isAlive(entries_[i].owner)) continue;
    if (!IsReady(entries_[i].handle.promise())) continue;
    // Copied out because the resumed body may start another routine, and the growing vector would
    // invalidate a reference into it. The index stays good since nothing is erased while resuming_
    // is set.
    auto handle = entries_[i].handle;
    handle.resume();
    if (handle.done()) entries_[i].owner = Id{};
  }
  resuming_ = false;
  DropDead(isAlive);
}

void RoutineRunner::DropDead(const std::function<bool(Id)>& isAlive) {
  // Frames are destroyed only after the erase has finished: that runs the destructors of their
  // locals, which could call back into this runner and must not find the list half changed.
  std::vector<std::coroutine_handle<Routine::promise_type>> doomed;
  std::erase_if(entries_, [&](const Entry& e) {
    const bool dead = !e.owner || !isAlive(e.owner) || e.handle.done();
    if (dead) doomed.push_back(e.handle);
    return dead;
  });
  for (auto h : doomed) h.destroy();
}

}  // namespace mud
