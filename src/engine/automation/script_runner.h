// Runs a parsed automation script against the game, one Tick() per frame, on the host's
// virtual clock. Waits span frames; instantaneous commands in a row run in the same frame.
// Must not depend on the game or on other engine modules: it sees the game only through AutomationHost.
#pragma once
#include <string>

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

private:
  enum class Step { Done, Wait, Fail };
  Step Begin(const Command& cmd);
  Step Continue(const Command& cmd);
  Step Fail(const Command& cmd, const std::string& expected, const std::string& saw);

  Script script_;
  AutomationHost& host_;
  RunStatus status_ = RunStatus::Running;
  std::string failure_;
  size_t next_ = 0;         // index of the command now running (started_) or to start
  bool started_ = false;    // the command at next_ has begun and waits
  double deadline_ = 0.0;   // virtual time at which a wait ends or a wait-until times out
};

}  // namespace mud::automation
