// Runs a parsed automation script against the game, one Tick() per frame, on the host's
// virtual clock. Waits span frames; instantaneous commands in a row run in the same frame.
// Must not depend on the game or on other engine modules: it sees the game only through AutomationHost.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation/automation_host.h"
#include "engine/automation/script.h"

namespace mud::automation {

enum class RunStatus { Running, Finished, Failed };

// Tolerance for `expect timescale X` and `expect volume X`: the values are floats set from
// literals, so anything this close is the same setting.
inline constexpr double kFloatTolerance = 1e-3;

class ScriptRunner {
public:
  // A script with parse errors logs them all here and is Failed before anything runs.
  // The host must outlive the runner.
  ScriptRunner(Script script, AutomationHost& host);

  // Call once per frame, after the frame's update. Runs commands until one must wait for a
  // later frame, the script ends (Finished) or a command fails (Failed; the message is logged).
  // Once finished or failed it does nothing.
  RunStatus Tick();

  RunStatus status() const { return status_; }
  // 0 when finished (end of script or `quit`), 1 when failed; 0 while running.
  int ExitCode() const { return status_ == RunStatus::Failed ? 1 : 0; }
  // "FILE:LINE: expected ..., saw ..." (or the parse errors, one per line); empty unless Failed.
  const std::string& failure() const { return failure_; }
  // Line of the command now running or waiting; 0 when none.
  int CurrentLine() const;

  // A question the player would answer that this script does not drive itself: whenever the button at
  // `buttonPath` is shown, the runner clicks it before running its own commands and logs `logLine`.
  void AddStandingClick(std::string buttonPath, std::string logLine);
  // Whether any command addresses an object by this name (as one segment of its path).
  bool NamesObject(std::string_view name) const;

private:
  // DoneNextFrame: done, but the following command waits a frame, so it sees what this one's input did.
  enum class Step { Done, DoneNextFrame, Wait, Fail };
  Step Begin(const Command& cmd);
  Step Continue(const Command& cmd);
  Step Fail(const Command& cmd, const std::string& expected, const std::string& saw);

  void RunStandingClicks();

  struct StandingClick {
    std::string buttonPath;
    std::string logLine;
    bool failureLogged = false;  // a button that refuses is reported once, not every frame
  };
  Script script_;
  AutomationHost& host_;
  std::vector<StandingClick> standingClicks_;
  RunStatus status_ = RunStatus::Running;
  std::string failure_;
  size_t next_ = 0;         // index of the command now running (started_) or to start
  bool started_ = false;    // the command at next_ has begun and waits
  double deadline_ = 0.0;   // virtual time at which a wait ends or a wait-until times out
};

}  // namespace mud::automation
