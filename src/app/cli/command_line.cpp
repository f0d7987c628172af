/*
 * Walks the argument words once, left to right, and either fills an Options or produces the text
 * and exit code to leave with. A word is split into a flag and an optional inline value, then a
 * chain of comparisons picks the field to set. Bad input is thrown as UsageError wherever it is
 * found and caught at the end of the same parse, so it reaches the caller as a result. Rules that
 * join two flags wait until the loop is over. The usage and help texts are written by hand, so a
 * new flag needs an entry there as well as a branch.
 */
#include "app/cli/command_line.h"

#include <charconv>
#include <vector>

#ifndef MUDLARK_VERSION
// Used when the build defines no version. VersionText joins it to a string, so a definition from
// the build must carry its own quotes.
#define MUDLARK_VERSION "0.0.0"
#endif

namespace mud::app {
namespace {

// Thrown only inside this file, to unwind to the usage error.
struct UsageError {
  // Just the complaint: the catch in ParseCommandLine puts "mudlark: " before it and the usage
  // text after it.
  std::string message;
};

// Succeeds only when the whole text is one number that fits T. from_chars stops at the first
// character it cannot use, so comparing ptr with the end is what refuses "60fps" or "59.94" for an
// integer. It also skips no leading space, takes no plus sign, and takes a minus only for signed
// types, so "-5" as a uint64_t gives nullopt.
template <typename T>
std::optional<T> ToNumber(std::string_view s) {
  T v{};
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// Splits at the first x of either case: "1280x720" splits at index 4 into 1280 and 720. A second x
// stays in the height part, which ToNumber then refuses, so "1280x720x2" fails, as do "x720" and a
// zero or negative side. All failures share the one message below.
WindowSize ParseWindow(std::string_view s) {
  size_t x = s.find_first_of("xX");
  if (x != std::string_view::npos) {
    auto w = ToNumber<int32_t>(s.substr(0, x));
    auto h = ToNumber<int32_t>(s.substr(x + 1));
    if (w && h && *w > 0 && *h > 0) return {*w, *h};
  }
  throw UsageError{"--window needs WIDTHxHEIGHT in pixels, e.g. 1280x720; got '" + std::string(s) + "'"};
}

}  // namespace

// Shown in full after a command line error and placed inside HelpText. The limits and defaults
// here are plain text: the "1 to 1000" of --fps must be changed together with kMaxFps, and the
// default size and rate together with the initial values in Options.
std::string UsageText() {
  return "usage: mudlark [options]\n"
         "Options:\n"
         "  --headless            run with no window, no GL, silent audio and a virtual clock\n"
         "  --scene NAME          start in this scene (\"Home\", \"Level 3\") instead of build index 0\n"
         "  --script FILE         drive the game with an automation script; exit 1 if it fails\n"
         "  --seed N              fix randomness (a non-negative integer); otherwise each run draws its own\n"
         "                        seed and logs it\n"
         "  --autopilot           an AI driver steers the player's car\n"
         "  --data-dir DIR        keep the store, the log and the events in DIR instead of the XDG places\n"
         "  --window WxH          window size in pixels (default 1280x720)\n"
         "  --fullscreen          fill the screen instead of opening a window\n"
         "  --fps N               virtual frames per second when headless or scripted, 1 to 1000 (default 60)\n"
         "  --ads FILE.json       the offline house-ad client's profile (fill rate, load latency, failure\n"
         "                        message, video length, close delay, interstitial pacing); --ads none: no\n"
         "                        ad ever fills\n"
         "  --bench NAME          run a scripted whole-game benchmark (race, soak [N]) and print its figures\n"
         "  --demo                play one autopilot race and print a summary (what ./run shows with no display)\n"
         "  --validate-levels [FILE|DIR]\n"
         "                        check every level file (the built-in set, or the given file or the .json\n"
         "                        files of the folder), drive each level in each mode, print the table\n"
         "  --new-level SEED      write a new level made from SEED (a non-negative integer) that the validator\n"
         "                        has driven in every mode; the same seed gives the same file\n"
         "  --theme NAME          with --new-level: meadow, desert, forest, autumn, coast, canyon, dusk, swamp,\n"
         "                        snow or volcanic (default: the seed chooses)\n"
         "  --out FILE            with --new-level: where to write it; a folder gets NAME.json (default: the\n"
         "                        levels folder of the data directory, where the game lists custom levels)\n"
         "  --verify-replay FILE  re-run a replay file headless and print VERIFIED <time> <level> <mode> (exit 0),\n"
         "                        MISMATCH at step N (exit 1) or what is wrong with the file (exit 2)\n"
         "  --ghost FILE          time trials race this replay file's ghost when it is a run of their level\n"
         "                        against the clock on this game's rules, level and cars; otherwise the race\n"
         "                        says why not\n"
         "  --help                show this text\n"
         "  --version             show the version\n"
         "Values may follow as --flag VALUE or --flag=VALUE.\n";
}

// Wraps UsageText with the sections a usage error leaves out. The soak's default count is taken
// from kDefaultSoakRaces, so that number follows the constant, while the rest of the wording has
// to be kept in step by hand.
std::string HelpText() {
  return "Mudlark: off-road racing through checkpoints in three modes, with coins, cars and unlocks.\n\n" + UsageText() +
         "\n"
         "Benchmarks:\n"
         "  race                  whole multiplayer races on levels 1, 5 and 10: build time and simulated\n"
         "                        seconds per wall second\n"
         "  soak [N]              N autopilot races (" +
         std::to_string(kDefaultSoakRaces) +
         " when not given) through the menus in one process:\n"
         "                        memory at start, peak and end, and the time of the first and last ten races\n"
         "\n"
         "Environment:\n"
         "  MUDLARK_ASSETS        where cars.json, links.json and levels/ are read from (default: beside the\n"
         "                        program, in ../share/mudlark/assets, or the source tree's assets/)\n"
         "  XDG_DATA_HOME         progress is kept in $XDG_DATA_HOME/mudlark (default ~/.local/share/mudlark)\n"
         "  XDG_STATE_HOME        the log and events go to $XDG_STATE_HOME/mudlark (default ~/.local/state/mudlark)\n"
         "  MUDLARK_TODAY         YYYY-MM-DD: the day whose daily track is raced (default: today)\n"
         "\n"
         "Files:\n"
         "  store.db              the player's progress (SQLite); a damaged one is moved aside to\n"
         "                        store.db.corrupt-TIME and the game starts fresh\n"
         "  mudlark.lock          one copy of the game per data directory: a second one says which process\n"
         "                        holds it and exits\n"
         "  mudlark.log           the log, rotated to mudlark.log.1 at 4 MiB\n"
         "  replays/              a replay file of every run that reached its result: the last ten runs\n"
         "                        (run-NNNNNN.mudreplay), the best of each level and mode\n"
         "                        (best-MODE-LEVEL.mudreplay, with .verified beside it once re-run the\n"
         "                        same), and any replay a player drops in to race its ghost\n"
         "  events.jsonl          the analytics design events, one JSON object a line, rotated at 8 MiB\n"
         "  levels/NAME.json      a custom level, the scene \"Custom NAME\" (see levels.md); checked by a copy of\n"
         "                        the game before it is offered\n"
         "  daily/DATE.json       the day's track; the day before's moves to levels/daily-DATE.json\n"
         "\n"
         "Exit status:\n"
         "  0                     the game was quit, or the script, demo, benchmark or validation passed\n"
         "  1                     a script or validation failed, no generated level passed, no window could\n"
         "                        be opened, no scene could be shown, or another copy of the game uses the\n"
         "                        data directory (or it cannot be locked)\n"
         "  2                     the command line was not understood (or named a theme, file or folder\n"
         "                        that is not there); or --verify-replay: the file is not a replay, is cut\n"
         "                        short or damaged, or was recorded under other rules or on a level or car\n"
         "                        that has changed (1: it re-ran differently)\n"
         "\n"
         "The automation script language is described in automation.md and the level file format in levels.md\n"
         "(docs/ in the source, the package's documentation directory when installed).\n";
}

std::string VersionText() { return std::string("mudlark ") + MUDLARK_VERSION + "\n"; }

// An empty list is valid and returns the default options with run left true. On success the
// options hold their own copies of the texts, so the result may outlive the words in args.
CommandLineResult ParseCommandLine(std::span<const std::string_view> args) {
  CommandLineResult result;
  // Refers into result, so it stays valid when result is reset below, but it then sees default
  // options again.
  Options& o = result.options;
  bool windowGiven = false;
  std::optional<std::string> shown;  // --help or --version, the first given
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      std::string_view arg = args[i];
      std::string_view flag = arg;
      std::optional<std::string_view> inlineValue;
      // Single-dash words are not split, so "-h=1" falls through to the unknown option error.
      if (arg.starts_with("--")) {
        if (size_t eq = arg.find('='); eq != std::string_view::npos) {
          // The cut is at the first '=', so later ones belong to the value: "--scene=a=b" gives
          // the flag "--scene" and the value "a=b".
          flag = arg.substr(0, eq);
          inlineValue = arg.substr(eq + 1);
        }
      }
      // The value of a flag that takes one: inline, or the next argument unless that is a flag.
      auto value = [&]() -> std::string_view {
        // Stays empty when nothing usable follows, so a missing value, "--scene=" and an empty
        // next word all end in the same error. A value that itself begins with two dashes has to
        // be given inline. A single dash is let through, so "--seed -5" reaches the seed's own,
        // clearer message.
        std::string_view v;
        if (inlineValue) {
          v = *inlineValue;
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
          // Moves the loop's own index, so the word is not read again as a flag: for "--fps 30" at
          // index 0, i becomes 1 here and the loop goes on at 2. Calling value() twice for one
          // flag could therefore swallow a further word.
          v = args[++i];
        }
        if (v.empty()) throw UsageError{std::string(flag) + " needs a value"};
        return v;
      };
      auto noValue = [&] {
        // Tests whether an inline value is present, not whether it has text, so "--headless=" is
        // refused like "--headless=1".
        if (inlineValue) throw UsageError{std::string(flag) + " takes no value"};
      };

      // Read to the end like any other flag: a line with an unknown flag is refused even when it asks for help.
      if (flag == "--help" || flag == "-h") {
        noValue();
        // The text is only kept here; parsing goes on, and an error found later takes precedence
        // over it.
        if (!shown) shown = HelpText();
      } else if (flag == "--version") {
        noValue();
        if (!shown) shown = VersionText();
      } else if (flag == "--headless") {
        noValue();
        o.headless = true;
      } else if (flag == "--autopilot") {
        noValue();
        o.autopilot = true;
      } else if (flag == "--fullscreen") {
        noValue();
        o.fullscreen = true;
      } else if (flag == "--validate-levels") {
        // Set even without a path; validatePath then stays empty. The test below repeats the
        // conditions of value(), which would throw if called with nothing to take.
        o.validateLevels = true;
        // The files are optional: an inline value, or the next word when it is not a flag.
        if (inlineValue || (i + 1 < args.size() && !args[i + 1].starts_with("--"))) o.validatePath = std::string(value());
      } else if (flag == "--new-level") {
        std::string_view v = value();
        // Parsed as unsigned, so the full 64-bit range is open to seeds and a minus sign is an
        // error instead of wrapping round.
        auto seed = ToNumber<uint64_t>(v);
        if (!seed) throw UsageError{"--new-level needs a seed, a non-negative integer, got '" + std::string(v) + "'"};
        o.newLevelSeed = *seed;
      } else if (flag == "--theme") {
        o.theme = std::string(value());
      } else if (flag == "--out") {
        o.outPath = std::string(value());
      } else if (flag == "--demo") {
        noValue();
        o.demo = true;
      } else if (flag == "--scene") {
        o.scene = std::string(value());
      } else if (flag == "--script") {
        o.scriptPath = std::string(value());
      } else if (flag == "--data-dir") {
        o.dataDir = std::string(value());
      } else if (flag == "--ads") {
        o.ads = std::string(value());
      } else if (flag == "--verify-replay") {
        o.verifyReplay = std::string(value());
      } else if (flag == "--ghost") {
        o.ghost = std::string(value());
      } else if (flag == "--bench") {
        o.bench = std::string(value());
        // The soak takes its number of races as the next word: `--bench soak 100`.
        if (*o.bench == "soak" && !inlineValue && i + 1 < args.size() && !args[i + 1].starts_with("--")) {
          // By now value() has moved i onto "soak", so the next word is the count. With
          // "--bench=soak 100" the count is not taken, and "100" is then reported as an unknown
          // option. Without a count benchRuns stays unset.
          std::string_view v = args[++i];
          auto runs = ToNumber<int32_t>(v);
          if (!runs || *runs <= 0 || *runs > 100000)
            throw UsageError{"--bench soak needs a number of races from 1 to 100000, got '" + std::string(v) + "'"};
          o.benchRuns = *runs;
        }
      } else if (flag == "--seed") {
        std::string_view v = value();
        auto seed = ToNumber<uint64_t>(v);
        if (!seed) throw UsageError{"--seed needs a non-negative integer, got '" + std::string(v) + "'"};
        o.seed = *seed;
      } else if (flag == "--fps") {
        std::string_view v = value();
        auto fps = ToNumber<int32_t>(v);
        // Past a thousand a frame says nothing new, and a virtual second takes that many frames to pass.
        if (!fps || *fps <= 0 || *fps > kMaxFps)
          throw UsageError{"--fps needs a whole number from 1 to " + std::to_string(kMaxFps) + ", got '" +
                           std::string(v) + "'"};
        o.fps = *fps;
      } else if (flag == "--window") {
        o.window = ParseWindow(value());
        windowGiven = true;
        o.windowGiven = true;
      } else {
        // Stray words with no dashes end up here too. The message quotes the whole argument,
        // including any "=value" part.
        throw UsageError{"unknown option '" + std::string(arg) + "'"};
      }
    }
    // Checked after the loop so that the order of the flags does not matter. A separate bool is
    // needed because "--window 1280x720" equals the default size and could not be told from no
    // flag at all.
    if (windowGiven && o.fullscreen) throw UsageError{"--window and --fullscreen exclude each other"};
    if ((o.theme || o.outPath) && !o.newLevelSeed) throw UsageError{"--theme and --out go with --new-level"};
    if (o.newLevelSeed && o.validateLevels) throw UsageError{"--new-level and --validate-levels exclude each other"};
    if (shown) {
      // Drops options gathered from the same line, so a help request starts nothing; the fresh
      // result already has exit code 0.
      result = CommandLineResult{};
      result.run = false;
      result.stdoutText = *shown;
    }
  } catch (const UsageError& e) {
    // The throw may come halfway through the line, so the partly filled options are discarded.
    result = CommandLineResult{};
    result.run = false;
    result.exitCode = 2;
    result.stderrText = "mudlark: " + e.message + "\n" + UsageText();
  }
  return result;
}

// Starts at 1 to skip the program name; an argc of 0 or 1 gives an empty list. The views point
// into argv, which must stay alive during the call.
CommandLineResult ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(std::span<const std::string_view>(args));
}

}  // namespace mud::app
