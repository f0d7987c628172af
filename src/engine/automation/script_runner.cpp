/*
 * Carries out a parsed automation script against the running game through the host interface, a
 * little on each Tick. Tick hands the command at next_ to Begin the first time and to Continue on
 * later ticks, and the Step they return decides whether the next command follows at once, on the
 * next tick, or not at all. started_ and deadline_ carry an unfinished command from one tick to
 * the next. A failed check goes through Fail, which stores the message and stops the run for good.
 */
#include "engine/automation/script_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <utility>

#include "engine/core/log.h"

namespace mud::automation {
namespace {

// Frame steps are sums of 1/fps, so a wait may land a hair short of its end in floating point.
constexpr double kTimeEpsilon = 1e-6;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// %g drops trailing zeros, so a timeout of 30.0 reads "30" in a failure line and 0.5 stays "0.5".
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Spells the call as the script does. With no argument there are no parentheses, so `Class.Op()`
// is reported as `Class.Op`.
std::string InvokeText(const Command& cmd) {
  std::string s = cmd.name + "." + cmd.operation;
  if (cmd.argument) s += "(" + *cmd.argument + ")";
  return s;
}

}  // namespace

// The script is moved in but the host is held by reference, so the host must outlive the runner.
ScriptRunner::ScriptRunner(Script script, AutomationHost& host) : script_(std::move(script)), host_(host) {
  // A key the input layer has no name for would be pressed on nothing: refused with the syntax faults.
  for (const Command& cmd : script_.commands) {
    const bool pressesAKey = cmd.op == Op::KeyDown || cmd.op == Op::KeyUp || cmd.op == Op::Hold;
    if (pressesAKey && !host_.IsKeyName(cmd.name))
      script_.errors.push_back(script_.fileName + ":" + std::to_string(cmd.line) + ": no key named '" + cmd.name +
                               "' (keys are named as the input layer names them: Return, Escape, Space, Up, W, "
                               "Left Shift, F11)");
  }
  // Syntax faults and unknown keys, in line order: each message starts "FILE:LINE:".
  const size_t lineAt = script_.fileName.size() + 1;
  // Reads the number just past "FILE:". For the file "a.txt", lineAt is 6, and in "a.txt:12: no
  // key" atoi starts at "12" and stops at the colon. A message with no line number, such as
  // "a.txt: cannot read script", gives 0 and sorts first.
  auto lineOf = [lineAt](const std::string& error) {
    return lineAt < error.size() ? std::atoi(error.c_str() + lineAt) : 0;
  };
  // Stable, so on one line a syntax fault stays ahead of an unknown key, which was appended later.
  std::stable_sort(script_.errors.begin(), script_.errors.end(),
                   [&](const std::string& a, const std::string& b) { return lineOf(a) < lineOf(b); });
  if (script_.ok()) return;
  // Tick does nothing once the status is not Running, so a script with a single fault runs none of
  // its commands.
  status_ = RunStatus::Failed;
  for (const auto& error : script_.errors) {
    Log::Line(error);
    if (!failure_.empty()) failure_ += '\n';
    failure_ += error;
  }
}

// next_ is not advanced by a failure or by quit, so this still gives that command's line
// afterwards. It is 0 once the commands have run out.
int ScriptRunner::CurrentLine() const {
  return next_ < script_.commands.size() ? script_.commands[next_].line : 0;
}

void ScriptRunner::AddStandingClick(std::string buttonPath, std::string logLine) {
  standingClicks_.push_back({std::move(buttonPath), std::move(logLine)});
}

// Compares whole path segments: `click Menu/Play` names "Menu" and "Play", but not "Men" or
// "Menu/Play".
bool ScriptRunner::NamesObject(std::string_view name) const {
  for (const Command& cmd : script_.commands) {
    switch (cmd.op) {
      case Op::Click:
      case Op::WaitUntilShown:
      case Op::ExpectShown:
      case Op::ExpectHidden:
      case Op::ExpectText:
        break;
      default:
        // Goes on to the next command, whereas the break above leaves just the switch. An Invoke
        // lands here because its name is a class, not an object.
        continue;
    }
    std::string_view path = cmd.name;
    while (!path.empty()) {
      const size_t slash = path.find('/');
      if (path.substr(0, slash) == name) return true;
      if (slash == std::string_view::npos) break;
      path.remove_prefix(slash + 1);
    }
  }
  return false;
}

// A button is clicked again on each tick that finds it shown. Successes are logged each time, a
// failure just once per button, since failureLogged is never reset.
void ScriptRunner::RunStandingClicks() {
  for (auto& standing : standingClicks_) {
    if (!host_.IsShown(standing.buttonPath)) continue;
    std::string error;
    if (host_.Click(standing.buttonPath, error)) {
      Log::Line(standing.logLine);
    } else if (!std::exchange(standing.failureLogged, true)) {
      Log::Line("automation: could not click " + standing.buttonPath + ": " + error);
    }
  }
}

RunStatus ScriptRunner::Tick() {
  // Once per tick and ahead of the script's own command, even while that command is waiting.
  if (status_ == RunStatus::Running) RunStandingClicks();
  while (status_ == RunStatus::Running) {
    if (next_ >= script_.commands.size()) {
      status_ = RunStatus::Finished;
      Log::Line(script_.fileName + ": script finished");
      break;
    }
    const Command& cmd = script_.commands[next_];
    if (!started_ && cmd.op == Op::Quit) {
      status_ = RunStatus::Finished;
      Log::Line(script_.fileName + ":" + std::to_string(cmd.line) + ": quit");
      break;
    }
    Step step = started_ ? Continue(cmd) : Begin(cmd);
    if (step == Step::Wait) {
      started_ = true;
      break;
    }
    // Cleared before next_ moves on, so the following command enters through Begin and sets its
    // own deadline.
    started_ = false;
    if (step == Step::Fail) break;
    ++next_;
    // next_ has already advanced, so `key down W` and `key up W` on adjacent lines fall in
    // different ticks and the press is not undone within one.
    if (step == Step::DoneNextFrame) break;
  }
  return status_;
}

// Returns Step::Fail so that callers can end with `return Fail(...)`. A message reads: run.txt:7:
// expected scene "Menu", saw "Race".
ScriptRunner::Step ScriptRunner::Fail(const Command& cmd, const std::string& expected, const std::string& saw) {
  status_ = RunStatus::Failed;
  failure_ = script_.fileName + ":" + std::to_string(cmd.line) + ": expected " + expected + ", saw " + saw;
  Log::Line(failure_);
  return Step::Fail;
}

ScriptRunner::Step ScriptRunner::Begin(const Command& cmd) {
  const double now = host_.VirtualTime();
  std::string error;
  switch (cmd.op) {
    case Op::Wait:
    case Op::WaitUntilScene:
    case Op::WaitUntilShown:
      // Fixed once here; Continue is then asked straight away, so a condition that already holds
      // costs no tick.
      deadline_ = now + cmd.seconds;
      return Continue(cmd);
    case Op::Load:
      if (!host_.LoadScene(cmd.name, error)) return Fail(cmd, "scene " + Quoted(cmd.name) + " to load", error);
      deadline_ = now + cmd.seconds;
      return Continue(cmd);
    case Op::Hold:
      host_.Key(cmd.name, true);
      deadline_ = now + cmd.seconds;
      return Continue(cmd);
    case Op::Click:
      if (!host_.Click(cmd.name, error)) return Fail(cmd, "to click " + cmd.name, error);
      return Step::Done;
    case Op::Invoke:
      if (!host_.Invoke(cmd.name, cmd.operation, cmd.argument, error))
        return Fail(cmd, "to click " + InvokeText(cmd), error);
      return Step::Done;
    case Op::KeyDown:
    case Op::KeyUp:
      host_.Key(cmd.name, cmd.op == Op::KeyDown);
      return Step::DoneNextFrame;
    case Op::Type:
      host_.TypeText(cmd.text);
      return Step::DoneNextFrame;
    case Op::Autopilot:
      if (!host_.SetAutopilot(cmd.on, error)) return Fail(cmd, std::string("autopilot ") + (cmd.on ? "on" : "off"), error);
      return Step::Done;
    // Checked once, without waiting, and a load in progress does not fail it if the name matches;
    // WaitUntilScene also requires loading to be over.
    case Op::ExpectScene: {
      std::string scene = host_.CurrentSceneName();
      if (scene == cmd.name) return Step::Done;
      return Fail(cmd, "scene " + Quoted(cmd.name), Quoted(scene) + (host_.IsSceneLoading() ? " (loading)" : ""));
    }
    case Op::ExpectShown:
      if (host_.IsShown(cmd.name)) return Step::Done;
      return Fail(cmd, cmd.name + " shown", host_.FindObject(cmd.name) ? "it hidden" : "no object named " + cmd.name);
    case Op::ExpectHidden:
      // A missing object counts as hidden: panels of a scene that was left are not on screen either.
      if (!host_.IsShown(cmd.name)) return Step::Done;
      return Fail(cmd, cmd.name + " hidden", "it shown");
    case Op::ExpectText: {
      auto text = host_.TextOf(cmd.name);
      if (text && *text == cmd.text) return Step::Done;
      std::string saw = text                        ? Quoted(*text)
                        : host_.FindObject(cmd.name) ? "no text widget on " + cmd.name
                                                     : "no object named " + cmd.name;
      return Fail(cmd, "text of " + cmd.name + " " + Quoted(cmd.text), saw);
    }
    // Both ends count: 3..5 accepts 3 and 5, and 6 fails with "in 3..5, saw 6". A missing key
    // reads 0, so it satisfies `0`.
    case Op::ExpectPrefInt: {
      int32_t value = host_.PrefInt(cmd.name);
      if (value >= cmd.low && value <= cmd.high) return Step::Done;
      std::string want = cmd.low == cmd.high ? std::to_string(cmd.low)
                                             : "in " + std::to_string(cmd.low) + ".." + std::to_string(cmd.high);
      return Fail(cmd, "pref int " + cmd.name + " " + want, std::to_string(value));
    }
    case Op::ExpectPrefString: {
      std::string value = host_.PrefString(cmd.name);
      if (value == cmd.text) return Step::Done;
      return Fail(cmd, "pref str " + cmd.name + " " + Quoted(cmd.text), Quoted(value));
    }
    case Op::ExpectLog:
      if (host_.LogContains(cmd.text)) return Step::Done;
      return Fail(cmd, "a log line containing " + Quoted(cmd.text), "none");
    case Op::ExpectEvent:
      if (host_.EventSent(cmd.text)) return Step::Done;
      return Fail(cmd, "design event " + Quoted(cmd.text) + " sent", "none");
    case Op::ExpectTimeScale: {
      double value = host_.TimeScale();
      // The host's float is widened to double, where 0.8f is about 0.800000012, so an exact
      // comparison with 0.8 would fail.
      if (std::abs(value - cmd.value) <= kFloatTolerance) return Step::Done;
      return Fail(cmd, "timescale " + Number(cmd.value), Number(value));
    }
    case Op::ExpectVolume: {
      double value = host_.Volume();
      if (std::abs(value - cmd.value) <= kFloatTolerance) return Step::Done;
      return Fail(cmd, "volume " + Number(cmd.value), Number(value));
    }
    case Op::SetPrefInt:
      host_.SetPrefInt(cmd.name, cmd.low);
      return Step::Done;
    case Op::SetPrefString:
      host_.SetPrefString(cmd.name, cmd.text);
      return Step::Done;
    case Op::Screenshot:
      if (!host_.Screenshot(cmd.name, error)) return Fail(cmd, "screenshot " + cmd.name, error);
      return Step::Done;
    case Op::Quit:
      return Step::Done;  // Tick ends the run before it gets here
  }
  return Step::Done;
}

// Polled once per tick until the command is done. The conditions are tested before the deadline,
// so one that comes true on the last tick still passes.
ScriptRunner::Step ScriptRunner::Continue(const Command& cmd) {
  const double now = host_.VirtualTime();
  const bool timeUp = now >= deadline_ - kTimeEpsilon;
  switch (cmd.op) {
    case Op::Wait:
      return timeUp ? Step::Done : Step::Wait;
    case Op::Hold:
      if (!timeUp) return Step::Wait;
      host_.Key(cmd.name, false);
      return Step::Done;
    case Op::Load:
      if (!host_.IsSceneLoading()) {
        // Loading can end in another scene; that fails here at once instead of running on to the
        // timeout.
        if (const std::string failure = host_.SceneLoadFailure(); !failure.empty())
          return Fail(cmd, "scene " + Quoted(cmd.name) + " loaded", failure);
        return Step::Done;
      }
      if (!timeUp) return Step::Wait;
      return Fail(cmd, "scene " + Quoted(cmd.name) + " loaded within " + Number(cmd.seconds) + " s",
                  "it still loading in " + Quoted(host_.CurrentSceneName()));
    case Op::WaitUntilScene: {
      std::string scene = host_.CurrentSceneName();
      bool loading = host_.IsSceneLoading();
      // The name alone is not enough: the scene may be current while another load, or a reload of
      // itself, is pending.
      if (scene == cmd.name && !loading) return Step::Done;
      if (!timeUp) return Step::Wait;
      return Fail(cmd, "scene " + Quoted(cmd.name) + " within " + Number(cmd.seconds) + " s",
                  Quoted(scene) + (loading ? " (loading)" : ""));
    }
    case Op::WaitUntilShown:
      if (host_.IsShown(cmd.name)) return Step::Done;
      if (!timeUp) return Step::Wait;
      return Fail(cmd, cmd.name + " shown within " + Number(cmd.seconds) + " s",
                  host_.FindObject(cmd.name) ? "it hidden" : "no object named " + cmd.name);
    default:
      return Step::Done;
  }
}

}  // namespace mud::automation
