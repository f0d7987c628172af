// Turns mudlark's argv into plain options, or into the text and exit code to leave with
// (usage, version, bad flags). It never exits or prints by itself: the app acts on the result.
// Must not depend on anything but the standard library.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mud::app {

struct WindowSize {
  int32_t width = 1280;
  int32_t height = 720;
  bool operator==(const WindowSize&) const = default;
};

// `--bench soak` without a number of races runs this many.
inline constexpr int32_t kDefaultSoakRaces = 20;

struct Options {
  bool headless = false;
  std::optional<std::string> scene;       // start here instead of build index 0
  std::optional<std::string> scriptPath;  // automation script to run
  std::optional<uint64_t> seed;           // fixes randomness when set
  bool autopilot = false;
  std::optional<std::string> dataDir;     // state directory instead of $XDG_DATA_HOME/mudlark
  WindowSize window;                      // ignored when fullscreen
  bool windowGiven = false;               // --window was on the command line (it wins over the stored mode)
  bool fullscreen = false;
  int32_t fps = 60;                       // virtual frames per second when headless
  std::optional<std::string> bench;       // scripted whole-game benchmark to run
  std::optional<int32_t> benchRuns;       // `--bench soak [N]`: how many races (kDefaultSoakRaces when absent)
  bool validateLevels = false;
  bool demo = false;                      // one autopilot race, then a summary and exit
  // The offline ad client's profile: a JSON file, or "none" for a client that never fills.
  std::optional<std::string> ads;
  // `--validate-levels FILE|DIR`: the level files to validate instead of the built-in set.
  std::optional<std::string> validatePath;
  // `--new-level SEED [--theme NAME] [--out FILE]`: write a generated level that passes the validator.
  std::optional<uint64_t> newLevelSeed;
  std::optional<std::string> theme;    // one of the ten themes; the seed chooses when absent
  std::optional<std::string> outPath;  // a file, or a folder to write <name>.json into; default: levels/ of the data dir
  std::optional<std::string> verifyReplay;  // re-run this replay file headless, print the verdict, exit
  std::optional<std::string> ghost;         // a replay file whose ghost the time trials race when it fits
  bool operator==(const Options&) const = default;
};

struct CommandLineResult {
  // false: leave at once with exitCode, printing stdoutText / stderrText.
  bool run = true;
  int exitCode = 0;      // 0 for --help / --version, 2 for a bad command line
  std::string stdoutText;
  std::string stderrText;
  Options options;
};

// `args` excludes the program name. Both `--flag=value` and `--flag value` are accepted;
// a repeated flag keeps its last value. --help and --version answer only a line that is otherwise understood.
CommandLineResult ParseCommandLine(std::span<const std::string_view> args);
CommandLineResult ParseCommandLine(int argc, const char* const* argv);

inline constexpr int32_t kMaxFps = 1000;

// The options, as printed with a usage error.
std::string UsageText();
// `--help`: the options and what else a user needs (benchmarks, environment, files, exit status). The man
// page is made from this text.
std::string HelpText();
std::string VersionText();  // "mudlark <version>"

}  // namespace mud::app
