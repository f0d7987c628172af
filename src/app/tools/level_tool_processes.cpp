/*
 * Starts a second copy of the game for each request and turns its printed lines and the way it
 * ended into an Outcome. While the child runs, a callback reads its lines: Prove feeds them to a
 * ValidatorReading, Make counts candidates and picks out the written path. Once the child has
 * ended, its ChildResult decides between success and a reason for failure, most of which Failure
 * words. The parsing relies on the exact line formats of ValidateLevelSet and MakeNewLevel, so a
 * change there must be matched here.
 */
#include "app/tools/level_tool_processes.h"

#include <regex>

#include "engine/platform/child_process.h"

namespace mud::app {

namespace {

// The modes as the mode screen names them.
std::string PlayerModeName(const std::string& mode) {
  if (mode == "free") return "free ride";
  if (mode == "multiplayer") return "race";
  return "time trial";
}

std::string Trim(const std::string& s) {
  // Only spaces are trimmed; a string that is empty or all spaces gives npos and comes back empty.
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Why a helper that did not finish normally failed: a level that stops or outlasts the check is refused;
// a helper that could not start says nothing about the level.
LevelToolProcesses::Outcome Failure(const ChildResult& r, const std::string& reading, double seconds) {
  LevelToolProcesses::Outcome o;
  // Exit code 127 without a signal is the usual status for a program that could not be executed,
  // so it counts as not started.
  if (!r.started || (r.exitCode == 127 && r.signal == 0)) {
    o.reason = "could not be checked: " + (r.error.empty() ? std::string("the checker did not start") : r.error);
    o.definite = false;
  } else if (r.cancelled) {
    o.reason = "checking was stopped";
    o.definite = false;
  } else if (r.timedOut) {
    o.reason = "took longer than " + std::to_string(static_cast<int>(seconds)) + " s to check";
  } else if (r.signal != 0) {
    o.reason = "the checker stopped on it (signal " + std::to_string(r.signal) + ")";
  } else {
    o.reason = reading.empty() ? "the checker refused it" : reading;
  }
  return o;
}

}  // namespace

void ValidatorReading::Read(const std::string& line) {
  // "    FILE: FIELD: problem" under a data row marked INVALID.
  if (line.starts_with("    ") && dataProblem.empty()) {
    dataProblem = Trim(line);
    return;
  }
  // The name may hold spaces ("Level 3"), so the known mode and outcome words anchor the match.
  // Groups 2, 3 and 6 are the mode, the outcome and the note; header and data rows do not match
  // and are ignored.
  static const std::regex row(R"(^  (.*\S)\s+(free|multiplayer|time-trial)\s+(completed|failed|unfinished|no scene|error)\s+(-?[\d.]+)\s+(\S+)\s*(.*)$)");
  std::smatch m;
  if (!std::regex_match(line, m, row)) return;
  // Counted before the outcome is judged, so progress moves on after a failed race too.
  ++races;
  const std::string outcome = m[3], note = Trim(m[6]);
  if (outcome == "completed" || !raceProblem.empty()) return;
  raceProblem = PlayerModeName(m[2]) + " could not be finished: " + outcome + (note.empty() ? "" : " (" + note + ")");
}

game::LevelTools::Outcome LevelToolProcesses::Prove(const std::string& path, const Progress& progress,
                                              const std::atomic<bool>& cancel) {
  if (executable_.empty()) return {false, "could not be checked: this copy of the game has no checker", "", false};
  ValidatorReading reading;
  ChildLimits limits;
  limits.seconds = kProveSeconds;
  const ChildResult r = RunChild({executable_, "--headless", "--seed", "1", "--data-dir", dataDir_, "--validate-levels", path}, limits,
                                 [&](const std::string& line) {
                                   reading.Read(line);
                                   // Expects one row for each of the three modes: the first race
                                   // moves the bar to 0.33, the third to 1.
                                   if (progress) progress(static_cast<float>(reading.races) / 3.0f, "");
                                 },
                                 &cancel);
  Outcome o;
  if (r.Succeeded()) {
    o.ok = true;
    return o;
  }
  // Exit code 1 with a reason read is a verdict on the level, so it is definite. Other endings go
  // to Failure.
  return r.started && r.signal == 0 && r.exitCode == 1 && !reading.Reason().empty() ? Outcome{false, reading.Reason(), "", true}
                                                                                    : Failure(r, reading.Reason(), kProveSeconds);
}

game::LevelTools::Outcome LevelToolProcesses::Make(uint64_t seed, const std::string& out, const Progress& progress,
                                             const std::atomic<bool>& cancel) {
  if (executable_.empty()) return {false, "this copy of the game cannot make tracks", "", false};
  std::string written;
  int candidates = 0;
  ChildLimits limits;
  limits.seconds = kMakeSeconds;
  const ChildResult r = RunChild(
      {executable_, "--headless", "--seed", "1", "--data-dir", dataDir_, "--new-level", std::to_string(seed), "--out", out}, limits,
      [&](const std::string& line) {
        if (line.starts_with("candidate ")) {
          ++candidates;
          // Most seeds pass on the first or second try: the bar moves most at first.
          if (progress) progress(1.0f - 1.0f / static_cast<float>(candidates + 1), "try " + std::to_string(candidates));
        } else if (line.starts_with("wrote ")) {
          // Keeps the path with its extension: in "wrote a/b.json: ..." the match is at 9, so 9 +
          // 5 - 6 = 8 characters, "a/b.json", are taken from position 6.
          const size_t end = line.find(".json: ");
          written = line.substr(6, end == std::string::npos ? std::string::npos : end + 5 - 6);
        }
      },
      &cancel);
  Outcome o;
  // Success also needs the path, since the caller is handed o.path.
  if (r.Succeeded() && !written.empty()) {
    o.ok = true;
    o.path = written;
    return o;
  }
  o = Failure(r, r.exitCode == 1 ? "no track from this seed passed the checks" : "", kMakeSeconds);
  // A seed that makes nothing is the seed's fault, not the folder's: nothing to keep either way.
  o.definite = false;
  return o;
}

}  // namespace mud::app
