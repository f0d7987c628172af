// Timed routines as C++20 coroutines: a routine runs a step, then waits for the next frame,
// scaled seconds, real seconds or a condition. The runner resumes them once per frame and drops a
// routine whose owning component is gone, so a routine never outlives its object or its scene.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/handle.h"

namespace mud {

class Time;

// What a suspended routine is waiting for.
struct RoutineWait {
  enum class Kind { NextFrame, ScaledSeconds, RealSeconds, Condition };
  Kind kind = Kind::NextFrame;
  double until = 0;               // clock value to reach (scaled or real)
  std::function<bool()> condition;
  uint64_t suspendedInFrame = 0;  // never resumes in this frame, so a wait of 0 still yields
};

struct NextFrame {};
struct WaitForSeconds { double seconds; };
struct WaitForSecondsRealtime { double seconds; };
struct WaitUntil { std::function<bool()> condition; };

class Routine {
public:
  struct promise_type {
    RoutineWait wait;
    const Time* time = nullptr;
    uint64_t frame = 0;
    bool failed = false;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForSecondsRealtime w);
    std::suspend_always await_transform(WaitUntil w);
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, nullptr); }

private:
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// Identifies a started routine so it can be stopped.
struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
};

class RoutineRunner {
public:
  explicit RoutineRunner(const Time& time) : time_(time) {}
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  // Runs the routine's first step now, in the caller's frame, then keeps it until it ends.
  // isOwnerAlive is asked before every resume.
  RoutineId Start(Id owner, Routine routine);
  void Stop(RoutineId id);
  void StopAllOwnedBy(Id owner);
  // Resumes every routine whose wait is over; isAlive(owner) drops routines of destroyed owners.
  void ResumeDue(const std::function<bool(Id)>& isAlive);
  // Drops routines whose owners are gone without resuming anything (scene change, sweeps).
  void DropDead(const std::function<bool(Id)>& isAlive);
  size_t Count() const { return entries_.size(); }
  size_t CountOwnedBy(Id owner) const;

private:
  struct Entry {
    RoutineId id;
    Id owner;
    std::coroutine_handle<Routine::promise_type> handle;
  };
  bool IsReady(const Routine::promise_type& p) const;
  void ResumeOne(Entry& e);

  const Time& time_;
  std::vector<Entry> entries_;
  uint64_t nextId_ = 0;
  bool resuming_ = false;
};

}  // namespace mud
