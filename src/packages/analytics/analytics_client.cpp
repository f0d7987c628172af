/*
 * Checks event names and records the accepted ones twice: as a JSON line in the open file, if
 * there is one, and in a bounded in-memory queue. Initialise decides whether the file half works;
 * without it, sending still fills the queue. The name check runs before either record is made, so
 * the queue and the file see only names that passed. File trouble reaches the log but never
 * changes what SendDesignEvent returns.
 */
#include "packages/analytics/analytics_client.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace mud::analytics {

namespace {


double SteadySeconds() {
  using Clock = std::chrono::steady_clock;
  // A steady clock's epoch is arbitrary, so only the difference between two readings means
  // anything.
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

}  // namespace

AnalyticsClient::AnalyticsClient() {
  const double start = SteadySeconds();
  clock_ = [start] { return SteadySeconds() - start; };
}

AnalyticsClient::~AnalyticsClient() { CloseFile(); }

void AnalyticsClient::CloseFile() {
  file_.Close();
  path_.clear();
}

void AnalyticsClient::SetClock(Clock clock) {
  // An empty function is ignored, which keeps clock_ callable for every send.
  if (clock) clock_ = std::move(clock);
}

void AnalyticsClient::Initialise(const std::string& stateDir) {
  CloseFile();
  // Set before the file is tried: a client that falls back to memory still counts as initialised.
  initialised_ = true;
  warnedWriteFailure_ = false;
  if (stateDir.empty()) {
    Log::Line("analytics: no state directory; events are kept in memory only");
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(stateDir, ec);
  const std::string path = (std::filesystem::path(stateDir) / kEventsFileName).string();
  std::string error;
  if (!file_.Open(path, kMaxFileBytes, error)) {
    Log::Line("analytics: cannot open " + PrintableText(path) + " for appending (" + PrintableText(error) +
              "); events are kept in memory only");
    return;
  }
  if (const std::string problem = file_.TakeProblem(); !problem.empty()) Log::Line("analytics: " + PrintableText(problem));
  // Stored only once the open has succeeded, so a failed open leaves the path empty.
  path_ = path;
}

std::string AnalyticsClient::WhyNameIsRejected(std::string_view name) {
  if (name.empty()) return "the name is empty";
  auto allowed = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\t' ||
           c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '-' || c == '_' || c == '.' || c == '(' ||
           c == ')' || c == '!' || c == '?';
  };
  size_t parts = 0;
  size_t partStart = 0;
  // Runs one step past the last character so that the end closes the final part as a ":" would.
  // "a:b" closes parts at i = 1 and i = 3; "a:" is rejected because its second part has length 0.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != ':') {
      if (!allowed(static_cast<unsigned char>(name[i])))
        return "part " + std::to_string(parts + 1) +
               " holds a character other than letters, digits, white space and - _ . ( ) ! ?";
      continue;
    }
    const size_t length = i - partStart;
    ++parts;
    if (length == 0) return "part " + std::to_string(parts) + " is empty";
    if (length > kMaxPartLength)
      return "part " + std::to_string(parts) + " is " + std::to_string(length) + " characters long (at most " +
             std::to_string(kMaxPartLength) + ")";
    if (parts > kMaxParts) return "the name has more than " + std::to_string(kMaxParts) + " parts";
    partStart = i + 1;
  }
  return {};
}

bool AnalyticsClient::SendDesignEvent(std::string_view name) {
  if (const std::string why = WhyNameIsRejected(name); !why.empty()) {
    // The name may hold anything; only its printable part goes into the log line.
    std::string shown;
    for (unsigned char c : name.substr(0, 80)) shown += (c >= 0x20 && c <= 0x7e) ? static_cast<char>(c) : '?';
    Log::Line("analytics: design event '" + shown + "' rejected: " + why);
    return false;
  }
  DesignEvent event{clock_(), std::string(name), 0.0f};
  if (!initialised_ && !warnedNotInitialised_) {
    warnedNotInitialised_ = true;
    Log::Line("analytics: design event sent before the client was initialised; kept in memory only");
  }
  if (file_.isOpen()) {
    nlohmann::ordered_json line;
    line["t"] = event.timeSeconds;
    line["event"] = event.name;
    line["value"] = 0;
    // Only ASCII gets past the name check, so dump() cannot throw here over invalid UTF-8.
    const std::string text = line.dump() + "\n";
    const bool written = file_.Write(text);
    if (const std::string problem = file_.TakeProblem(); !problem.empty())
      Log::Line("analytics: " + PrintableText(problem));
    if (!written && !warnedWriteFailure_) {
      warnedWriteFailure_ = true;
      Log::Line("analytics: could not append to " + PrintableText(path_) +
                "; later events may be missing from the file");
    }
  }
  // Comes after the file write because the move gives the event's name away.
  events_.push_back(std::move(event));
  while (events_.size() > kMaxKeptEvents) events_.pop_front();
  return true;
}

bool AnalyticsClient::WasSent(std::string_view name) const {
  return std::any_of(events_.begin(), events_.end(), [&](const DesignEvent& e) { return e.name == name; });
}

int AnalyticsClient::CountOf(std::string_view name) const {
  // Counts only events still in the queue, so the number can drop as old ones are pushed out or
  // after ClearEvents.
  return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const DesignEvent& e) { return e.name == name; }));
}

}  // namespace mud::analytics
