// Delayed named calls in scaled game time: once after a delay, or repeating at an interval.
// A call whose owner is gone never runs; calls are cancelled by owner and name.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/handle.h"

namespace mud {

class Scheduler {
public:
  // intervalSeconds <= 0 means once.
  void Schedule(Id owner, std::string name, double dueScaledTime, double intervalSeconds, std::function<void()> call);
  void Cancel(Id owner, const std::string& name);
  void CancelAll(Id owner);
  bool IsPending(Id owner, const std::string& name) const;
  // Runs every call due at scaledNow, earliest first; calls scheduled while running wait for the next frame.
  void RunDue(double scaledNow, const std::function<bool(Id)>& isAlive);
  void DropDead(const std::function<bool(Id)>& isAlive);
  size_t PendingCount() const { return calls_.size(); }

private:
  struct Call {
    uint64_t sequence;
    Id owner;
    std::string name;
    double due;
    double interval;
    std::function<void()> call;
    bool cancelled = false;
  };
  std::vector<Call> calls_;
  uint64_t sequence_ = 0;
};

}  // namespace mud
