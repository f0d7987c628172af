/*
 * Searches one seed's candidates in order for a level that can be finished with room to spare, and
 * saves the first it finds. MakeNewLevel settles the output path and theme first, then takes each
 * candidate through generation, the data check, a scene and JudgeRaces, which drives it in three
 * modes. A candidate that fails a stage ends its output line with the reason and the next one is
 * tried. Standard output is also read by LevelToolProcesses, so the "candidate " and "wrote "
 * lines serve as an interface.
 */
#include "app/tools/new_level.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "engine/core/file_io.h"
#include "game/levels/level_generator.h"
#include "game/keys/store_keys.h"

namespace mud::app {

namespace {

using game::levels::GeneratedLevel;
namespace keys = game::keys;

std::string Seconds(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.1f s", v);
  return buf;
}

// Why a candidate's races do not pass, or empty when they do: completed in every mode, ahead of the rivals
// and the clock by the margins asked.
std::string JudgeRaces(mud::Engine& engine, const LevelUnderTest& level, const NewLevelOptions& options, std::string& figures) {
  // Stops at the first mode that does not pass, which saves the time of driving the others.
  for (int mode : {keys::kModeFree, keys::kModeMultiPlayer, keys::kModeTimeTrial}) {
    const ValidationRow row = DriveLevel(engine, level, mode, options.validation);
    const std::string name = ModeName(mode);
    if (!RowPassed(row)) return name + ": " + row.outcome + (row.note.empty() ? "" : " (" + row.note + ")");
    // A completed race can still carry a note, such as a tag mismatch or no rival arriving within
    // the wait. The validator's table lets that pass; a generated level is refused for it.
    if (!row.note.empty()) return name + ": " + row.note;
    // A lead equal to the minimum passes: with the default of 1.0 s, +0.8 is refused and +1.0
    // accepted.
    if (mode == keys::kModeMultiPlayer && (!row.hasMargin || row.marginSeconds < options.minRaceLeadSeconds))
      return name + ": won by " + (row.hasMargin ? Seconds(row.marginSeconds) : std::string("an unknown margin"));
    if (mode == keys::kModeTimeTrial && row.marginSeconds < options.minClockLeftSeconds)
      return name + ": only " + Seconds(row.marginSeconds) + " left on the clock";
    char part[64];
    // Free mode has no margin, so its race time is shown unsigned; the others show a signed
    // margin, as in "free 92.4 s, multiplayer +2.1 s, time-trial +5.0 s".
    std::snprintf(part, sizeof part, mode == keys::kModeFree ? "%s %.1f s" : "%s %+.1f s", name.c_str(),
                  mode == keys::kModeFree ? row.raceSeconds : row.marginSeconds);
    figures += (figures.empty() ? "" : ", ") + std::string(part);
  }
  return "";
}

std::string Describe(const GeneratedLevel& g) {
  char buf[256];
  // Text beyond the buffer is cut off, which affects only the printed summary and not the level.
  std::snprintf(buf, sizeof buf, "\"%s\", %s, tier %d, %s, %.2f km, %d checkpoints, %d rivals, %d s", g.name.c_str(),
                g.theme.c_str(), g.tier, g.loop ? "loop" : "point to point", g.outlineRaceM / 1000.0, g.checkpoints,
                g.opponents, g.levelTimeSeconds);
  return buf;
}

}  // namespace

std::string OutputPathProblem(const std::string& outPath) {
  std::error_code ec;
  if (std::filesystem::is_directory(outPath, ec)) return "";
  const std::filesystem::path path(outPath);
  // A path ending in a separator has no file name, so it can only have meant a folder, and that
  // folder does not exist.
  if (path.filename().empty()) return "no folder '" + outPath + "'";
  // A bare "track.json" has no parent path and is checked against the current folder.
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  if (!std::filesystem::is_directory(folder, ec))
    return "no folder '" + folder.string() + "' to write " + path.filename().string() + " into";
  return "";
}

std::string ChooseOutputPath(const std::string& outPath, const std::string& slug) {
  std::error_code ec;
  // Anything that is not an existing folder is taken as the file name itself, with no search for a
  // free one.
  if (!std::filesystem::is_directory(outPath, ec)) return outPath;
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? slug : slug + "-" + std::to_string(n);
    const std::string path = (std::filesystem::path(outPath) / (name + ".json")).string();
    // On an error exists returns false, so the loop ends there too and the write has to deal with
    // the path.
    if (!std::filesystem::exists(path, ec)) return path;
  }
}

int MakeNewLevel(mud::Engine& engine, std::ostream& out, std::ostream& err, const NewLevelOptions& options,
                 const CandidateSceneMaker& addScene) {
  // Before a candidate is raced: a run of minutes must not end on a folder that was never there.
  if (const std::string problem = OutputPathProblem(options.outPath); !problem.empty()) {
    err << "mudlark: --out: " << problem << "\n";
    return 2;
  }
  std::string error;
  const auto themes = game::levels::LoadThemeTemplates(options.validation.assetsDir, error);
  if (themes.empty()) {
    err << "mudlark: --new-level: the themes come from the built-in levels: " << error << "\n";
    return 2;
  }
  // Stays -1 when no theme is named, which leaves the choice to the seed. FindTheme also answers
  // below zero for an unknown name, but that case returns before any candidate is made.
  int theme = -1;
  if (!options.theme.empty() && (theme = game::levels::FindTheme(themes, options.theme)) < 0) {
    std::string names;
    for (const auto& t : themes) names += (names.empty() ? "" : ", ") + t.name;
    err << "mudlark: --theme: no theme '" << options.theme << "' (the themes: " << names << ")\n";
    return 2;
  }
  for (int candidate = 0; candidate < options.maxCandidates; ++candidate) {
    const GeneratedLevel g = game::levels::GenerateLevel(themes, options.seed, theme, candidate);
    // Candidates count from 0 for the generator and from 1 in print. The line is left open here
    // and finished by whichever stage decides; the flush then lets a parent process count the try
    // at once.
    out << "candidate " << candidate + 1 << ": ";
    if (g.json.empty()) {
      out << "no route fits the ground\n" << std::flush;
      continue;
    }
    LevelUnderTest level;
    level.fileName = game::levels::SlugOf(g.name) + ".json";
    level.text = g.json;
    // The data check comes before the scene and the races because it needs neither and costs far
    // less than three drives.
    const LevelDataCheck check = CheckLevelData(level, options.validation);
    if (!check.errors.empty()) {
      out << check.errors.front() << "\n" << std::flush;
      continue;
    }
    level.sceneName = addScene(level.text, level.fileName);
    std::string figures;
    if (const std::string why = JudgeRaces(engine, level, options, figures); !why.empty()) {
      out << why << "\n" << std::flush;
      continue;
    }
    out << "passed: " << figures << "\n";
    const std::string path = ChooseOutputPath(options.outPath, game::levels::SlugOf(g.name));
    // A failed write ends the run with 2 and tries no further candidate, as this one had already
    // passed.
    if (!mud::WriteFileAtomically(path, g.json, error)) {
      err << "mudlark: --new-level: " << error << "\n";
      return 2;
    }
    // LevelToolProcesses::Make finds the path between "wrote " and ".json: ", so keep this form.
    out << "wrote " << path << ": " << Describe(g) << "\n" << std::flush;
    return 0;
  }
  err << "mudlark: --new-level " << options.seed << ": none of " << options.maxCandidates
      << " candidates passed the validator\n";
  return 1;
}

}  // namespace mud::app
