// The design-event client: checks each event name, keeps the accepted events in memory (so automation
// can ask what was sent) and appends each one as a JSON line to <stateDir>/events.jsonl (a regular file
// only, rotated to events.jsonl.1 at kMaxFileBytes). Sending never fails towards the caller: a rejected
// name or a file problem is a log line. Main thread only.
// Depends on the platform log and engine/core's file helpers; the JSON library stays in the .cpp.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/file_io.h"

namespace mud::analytics {

// One accepted event as the client keeps it.
struct DesignEvent {
  double timeSeconds = 0;  // the client's clock when it was sent
  std::string name;
  float value = 0;  // the game sends every event with 0
};

class AnalyticsClient {
public:
  // The service's name rule: 1 to kMaxParts parts separated by ":", each 1 to kMaxPartLength characters
  // of letters, digits, white space and - _ . ( ) ! ?. Anything else is dropped, never cut or mended, so
  // no two events merge.
  static constexpr size_t kMaxParts = 5;
  static constexpr size_t kMaxPartLength = 64;
  // The memory copy keeps this many recent events, so a long soak run cannot grow it without end.
  static constexpr size_t kMaxKeptEvents = 10000;
  static constexpr std::string_view kEventsFileName = "events.jsonl";
  static constexpr size_t kMaxFileBytes = 8u << 20;

  // Seconds written as "t"; by default seconds since the client was made (the app may pass its game clock).
  using Clock = std::function<double()>;

  AnalyticsClient();
  ~AnalyticsClient();
  AnalyticsClient(const AnalyticsClient&) = delete;
  AnalyticsClient& operator=(const AnalyticsClient&) = delete;

  // Opens <stateDir>/events.jsonl for appending (creating the folder if needed). An empty stateDir, or a
  // file that cannot be opened, keeps events in memory only (one log line). Calling again reopens.
  void Initialise(const std::string& stateDir);
  bool initialised() const { return initialised_; }
  // Empty while no file is open.
  const std::string& eventsPath() const { return path_; }

  // Sends a design event with the value 0. Returns false (and logs why) when the name is rejected.
  // Before Initialise an accepted event is kept in memory only.
  bool SendDesignEvent(std::string_view name);

  // Empty when the name keeps the name rule above; otherwise the reason, for the log line.
  static std::string WhyNameIsRejected(std::string_view name);

  // Accepted events, oldest first (the most recent kMaxKeptEvents).
  const std::deque<DesignEvent>& Events() const { return events_; }
  bool WasSent(std::string_view name) const;
  int CountOf(std::string_view name) const;
  // Forgets the memory copy (tests, automation between scripts); the file is untouched.
  void ClearEvents() { events_.clear(); }

  void SetClock(Clock clock);

private:
  void CloseFile();

  std::deque<DesignEvent> events_;
  Clock clock_;
  std::string path_;
  RotatingFile file_;
  bool initialised_ = false;
  bool warnedNotInitialised_ = false;
  bool warnedWriteFailure_ = false;
};

}  // namespace mud::analytics
