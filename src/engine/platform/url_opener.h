// Opening web links (privacy policy, terms, store pages) in the user's browser. Only absolute
// http/https URLs made of plain URL characters are opened, always as one argument to the system
// opener and never through a shell. What became of an open is reported, so the game can say when no
// browser took the page. Must not depend on SDL, the object core or game code.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mud {

// What became of one open: refused (not a URL the game opens), failed (the opener could not be started,
// or it exited saying no browser took the page), still pending, or opened. An opener still running
// reports later, from the thread that waits for it; the game loop polls state().
class UrlOpening {
public:
  enum class State { Refused, Failed, Pending, Opened };
  // An open whose outcome is known at once: started (and taken for opened) or not.
  UrlOpening(bool opened = false) : state_(std::make_shared<std::atomic<State>>(opened ? State::Opened : State::Failed)) {}
  // One whose outcome comes later; Finish reports it, from any thread.
  static UrlOpening Pending() { return UrlOpening(State::Pending); }
  static UrlOpening Refused() { return UrlOpening(State::Refused); }
  void Finish(bool opened) const { state_->store(opened ? State::Opened : State::Failed); }

  State state() const { return state_->load(); }
  bool failed() const { return state() == State::Refused || state() == State::Failed; }
  // True unless the open is already known to have failed.
  explicit operator bool() const { return !failed(); }

private:
  explicit UrlOpening(State state) : state_(std::make_shared<std::atomic<State>>(state)) {}
  std::shared_ptr<std::atomic<State>> state_;
};

// Starts a program: argv[0] is looked up on PATH, the rest are its arguments, passed as they are.
// Returns what became of it: failed when it could not be started; a launcher that cannot tell more
// returns true for started.
using UrlLauncher = std::function<UrlOpening(const std::vector<std::string>& argv)>;

// Empty when `url` may be opened, else why not (for the log line).
std::string WhyUrlIsRefused(std::string_view url);

// Opens `url` with `xdg-open` through the installed launcher. A refused URL opens nothing and
// writes one log line.
UrlOpening OpenUrl(std::string_view url);
UrlOpening OpenUrl(std::string_view url, const UrlLauncher& launcher);

// Replaces the process-wide launcher (tests, headless runs); an empty function restores the
// default. Returns the previous one.
UrlLauncher SetUrlLauncher(UrlLauncher launcher);

// The default launcher: posix_spawnp in its own session with stdin from /dev/null; the child is
// reaped in the background so no zombie is left, and its exit reports the outcome: opened on exit
// status 0, failed otherwise (xdg-open with no browser to hand the page to exits non-zero).
UrlOpening SpawnDetached(const std::vector<std::string>& argv);

}  // namespace mud
