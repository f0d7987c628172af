/*
 * Delayed calls and routines are handed to the engine's scheduler and routine runner under this
 * component's id, which is how they are later found or cancelled by owner. The engine is reached
 * through object_, which is still null in a constructor, so these helpers must wait until the
 * component is attached.
 */
#include "engine/core/component.h"

#include <charconv>

#include "engine/core/engine.h"

namespace mud {

Engine& Component::engine() const { return object_->engine(); }
Scene& Component::scene() const { return object_->scene(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the engine is told, so code run by that notice already reads the new value.
  enabled_ = enabled;
  engine().OnComponentEnabledChanged(*this);
}

// Not the same as enabled(): a component can be enabled and still not have had OnEnable.
bool Component::isActiveAndEnabled() const { return enableCalled_ && !destroyed_; }

void Component::Invoke(const std::string& name, double delaySeconds, std::function<void()> call) {
  // The scheduler takes a due time, not a delay: at time 12, a delay of 3 is passed as 15.
  engine().scheduler().Schedule(id_, name, engine().time().time() + delaySeconds, 0, std::move(call));
}

void Component::InvokeRepeating(const std::string& name, double delaySeconds, double intervalSeconds,
                                std::function<void()> call) {
  engine().scheduler().Schedule(id_, name, engine().time().time() + delaySeconds, intervalSeconds, std::move(call));
}

void Component::CancelInvoke(const std::string& name) { engine().scheduler().Cancel(id_, name); }
void Component::CancelInvoke() { engine().scheduler().CancelAll(id_); }
bool Component::IsInvoking(const std::string& name) const { return engine().scheduler().IsPending(id_, name); }

RoutineId Component::StartRoutine(Routine routine) { return engine().routines().Start(id_, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { engine().routines().Stop(id); }
void Component::StopAllRoutines() { engine().routines().StopAllOwnedBy(id_); }

std::optional<int> ParseWholeNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  // from_chars succeeds on a leading number, so "12x" yields 12 with stop at the x; only reaching
  // the end proves the whole text was used. A number too large for int sets ec.
  if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

OperationList::ArgumentCheck WholeNumberFrom(int lo, int hi) {
  return [lo, hi](const std::string& argument) -> std::string {
    const std::optional<int> n = ParseWholeNumber(argument);
    // Both bounds are included, and the empty string means accepted.
    if (n && *n >= lo && *n <= hi) return {};
    return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  };
}

}  // namespace mud
