#include "engine/core/scheduler.h"

#include <algorithm>

namespace mud {

namespace {
// A repeating call at a tiny interval would spin within one frame; this bounds it.
constexpr double kMinIntervalSeconds = 1.0 / 1000.0;
}

void Scheduler::Schedule(Id owner, std::string name, double due, double interval, std::function<void()> call) {
  calls_.push_back(Call{++sequence_, owner, std::move(name), due, interval > 0 ? std::max(interval, kMinIntervalSeconds) : 0,
                        std::move(call)});
}

void Scheduler::Cancel(Id owner, const std::string& name) {
  for (auto& c : calls_)
    if (c.owner == owner && c.name == name) c.cancelled = true;
}

void Scheduler::CancelAll(Id owner) {
  for (auto& c : calls_)
    if (c.owner == owner) c.cancelled = true;
}

bool Scheduler::IsPending(Id owner, const std::string& name) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](const Call& c) { return !c.cancelled && c.owner == owner && c.name == name; });
}

void Scheduler::RunDue(double now, const std::function<bool(Id)>& isAlive) {
  const uint64_t lastSequence = sequence_;
  for (;;) {
    // Earliest due first; ties in scheduling order.
    int best = -1;
    for (size_t i = 0; i < calls_.size(); ++i) {
      const Call& c = calls_[i];
      if (c.cancelled || c.sequence > lastSequence || c.due > now) continue;
      if (best < 0 || c.due < calls_[best].due || (c.due == calls_[best].due && c.sequence < calls_[best].sequence))
        best = static_cast<int>(i);
    }
    if (best < 0) break;
    Call& c = calls_[best];
    if (!isAlive(c.owner)) {
      c.cancelled = true;
      continue;
    }
    auto fn = c.call;  // the call may schedule more and reallocate the list
    if (c.interval > 0) {
      c.due += c.interval;
      // A repeating call catches up at most once per frame, so a long pause does not replay a burst.
      if (c.due <= now) c.due = now + c.interval;
      c.sequence = ++sequence_;
    } else {
      c.cancelled = true;
    }
    fn();
  }
  DropDead(isAlive);
}

void Scheduler::DropDead(const std::function<bool(Id)>& isAlive) {
  std::erase_if(calls_, [&](const Call& c) { return c.cancelled || !isAlive(c.owner); });
}

}  // namespace mud
