// mudlark's command line as a table of argv cases: good flags in both spellings, bad values,
// unknown flags, --help and --version.
#include "app/cli/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support/case_name.h"

namespace mud::app {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in mud::app beside Options;
// from the unnamed namespace below it would not be found. An unset optional prints as '-', which
// keeps it apart from one set to an empty string.
void PrintTo(const Options& o, std::ostream* os) {
  *os << "{headless " << o.headless << " scene '" << o.scene.value_or("-") << "' script '"
      << o.scriptPath.value_or("-") << "' seed " << (o.seed ? std::to_string(*o.seed) : "-") << " autopilot "
      << o.autopilot << " dataDir '" << o.dataDir.value_or("-") << "' window " << o.window.width << "x"
      << o.window.height << " fullscreen " << o.fullscreen << " fps " << o.fps << " bench '" << o.bench.value_or("-")
      << "' validateLevels " << o.validateLevels << " ads '" << o.ads.value_or("-") << "' validatePath '"
      << o.validatePath.value_or("-") << "' newLevelSeed " << (o.newLevelSeed ? std::to_string(*o.newLevelSeed) : "-")
      << " theme '" << o.theme.value_or("-") << "' out '" << o.outPath.value_or("-") << "' verifyReplay '"
      << o.verifyReplay.value_or("-") << "' ghost '" << o.ghost.value_or("-") << "'}";
}

namespace {

// The arguments come without a program name, as the span overload expects. The span borrows the
// vector and the views borrow their text, so both have to outlive the call; here the text is
// string literals.
CommandLineResult Parse(const std::vector<std::string_view>& args) {
  return ParseCommandLine(std::span<const std::string_view>(args));
}

// Each argument gets its own quotes, so a space inside one can be told from a gap between two:
// {"--scene", "Level 1"} prints as mudlark '--scene' 'Level 1'.
void PrintArgs(const std::vector<std::string_view>& args, std::ostream* os) {
  *os << "mudlark";
  for (auto a : args) *os << " '" << a << "'";
}

// A case is named after its arguments unless it carries a name of its own.
template <class Case>
std::string ArgsName(const ::testing::TestParamInfo<Case>& info) {
  // A name given by hand is used exactly as written, so it may hold only letters, digits and
  // underscores and must differ from the suite's other names, as GoogleTest demands of parameter
  // names.
  if (info.param.name != nullptr) return info.param.name;
  std::string joined;
  // The arguments run together with a space after each, so {"--seed", "0"} gives "--seed 0 " with
  // the trailing space left in; CaseNameFrom has to turn that into a legal test name.
  for (auto a : info.param.args) joined += std::string(a) + " ";
  return test::CaseNameFrom(joined);
}

// One accepted command line. `expected` lists just the fields the arguments should change; the
// rest keep the defaults of Options, so they are checked as well.
struct GoodCase {
  std::vector<std::string_view> args;
  Options expected;
  const char* name = nullptr;  // where the arguments alone would read like another case's
};
void PrintTo(const GoodCase& c, std::ostream* os) { PrintArgs(c.args, os); }

class GoodArgsTest : public ::testing::TestWithParam<GoodCase> {};

// An accepted line has to be silent: run is set, the exit code is 0 and neither stream has text.
// The parser's own error text is added to the first check, so a wrongly refused case says why.
TEST_P(GoodArgsTest, ParsesIntoOptions) {
  CommandLineResult r = Parse(GetParam().args);
  EXPECT_TRUE(r.run) << r.stderrText;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stderrText, "");
  EXPECT_EQ(r.stdoutText, "");
  // The options are compared whole, so a flag that also disturbs a field it has no business with
  // fails here, not just one that misses its own field.
  EXPECT_EQ(r.options, GetParam().expected);
}

// Some rows pin down rules that are easy to break. A repeated flag takes its last value (60, then
// 120, gives 120). Only the first equals sign splits, so "--scene=a=b" names the scene "a=b". The
// seed 18446744073709551615 is the largest 64-bit value. "--bench soak" takes a following number
// as its run count, but a following flag leaves the count at its default.
INSTANTIATE_TEST_SUITE_P(
    Argv, GoodArgsTest,
    ::testing::Values(
        GoodCase{{}, {}, "no_arguments"},
        GoodCase{{"--headless", "--script", "tests/e2e/boot.txt", "--seed", "42", "--fps", "30"},
                 {.headless = true, .scriptPath = "tests/e2e/boot.txt", .seed = 42, .fps = 30}},
        GoodCase{{"--headless", "--script=tests/e2e/boot.txt", "--seed=42", "--fps=30"},
                 {.headless = true, .scriptPath = "tests/e2e/boot.txt", .seed = 42, .fps = 30},
                 "headless_script_seed_fps_with_equals"},
        GoodCase{{"--scene", "Level 1"}, {.scene = "Level 1"}},
        GoodCase{{"--scene=Level 3"}, {.scene = "Level 3"}},
        GoodCase{{"--window", "800x600"}, {.window = {800, 600}, .windowGiven = true}},
        GoodCase{{"--window=1920X1080"}, {.window = {1920, 1080}, .windowGiven = true}},
        GoodCase{{"--fullscreen"}, {.fullscreen = true}},
        GoodCase{{"--data-dir", "/tmp/mud state", "--autopilot", "--bench", "race", "--validate-levels"},
                 {.autopilot = true, .dataDir = "/tmp/mud state", .bench = "race", .validateLevels = true}},
        GoodCase{{"--seed", "0"}, {.seed = 0}},
        GoodCase{{"--seed", "18446744073709551615"}, {.seed = 18446744073709551615ull}},
        GoodCase{{"--fps", "60", "--fps=120"}, {.fps = 120}},
        GoodCase{{"--fps", "1000"}, {.fps = 1000}},
        GoodCase{{"--scene=a=b"}, {.scene = "a=b"}},
        GoodCase{{"--ads", "none"}, {.ads = "none"}},
        GoodCase{{"--headless", "--bench", "soak", "100"}, {.headless = true, .bench = "soak", .benchRuns = 100}},
        GoodCase{{"--bench", "soak", "--headless"}, {.headless = true, .bench = "soak"}},
        GoodCase{{"--ads=profiles/slow fill.json", "--headless"}, {.headless = true, .ads = "profiles/slow fill.json"}},
        // The level tools: files to validate are optional; the generator's seed is not.
        GoodCase{{"--validate-levels", "my levels/", "--headless"},
                 {.headless = true, .validateLevels = true, .validatePath = "my levels/"}},
        GoodCase{{"--validate-levels=track.json"}, {.validateLevels = true, .validatePath = "track.json"}},
        GoodCase{{"--validate-levels", "--headless"}, {.headless = true, .validateLevels = true}},
        GoodCase{{"--new-level", "42"}, {.newLevelSeed = 42}},
        GoodCase{{"--headless", "--new-level=7", "--theme", "swamp", "--out", "/tmp/bog.json"},
                 {.headless = true, .newLevelSeed = 7, .theme = "swamp", .outPath = "/tmp/bog.json"}},
        GoodCase{{"--new-level", "18446744073709551615"}, {.newLevelSeed = 18446744073709551615ull}},
        GoodCase{{"--verify-replay", "replays/best-race-3.mudreplay"}, {.verifyReplay = "replays/best-race-3.mudreplay"}},
        GoodCase{{"--ghost=from alex.mudreplay", "--headless"}, {.headless = true, .ghost = "from alex.mudreplay"}}),
    ArgsName<GoodCase>);

// One refused command line. `message` leaves out the "mudlark: " prefix and the line break, which
// the test puts around it.
struct BadCase {
  std::vector<std::string_view> args;
  const char* message;         // the line before the usage text
  const char* name = nullptr;  // where the arguments alone would read like another case's
};
void PrintTo(const BadCase& c, std::ostream* os) { PrintArgs(c.args, os); }

class BadArgsTest : public ::testing::TestWithParam<BadCase> {};

// A refused line must not start the game and must keep stdout empty, so that a caller reading
// stdout never takes an error for output.
TEST_P(BadArgsTest, PrintsUsageToStderrAndExits2) {
  CommandLineResult r = Parse(GetParam().args);
  EXPECT_FALSE(r.run);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.stdoutText, "");
  // Equality rather than a search means exactly one complaint is printed. For "--fps" alone,
  // stderr is "mudlark: --fps needs a value", a line break, then the usage text and nothing more.
  EXPECT_EQ(r.stderrText, std::string("mudlark: ") + GetParam().message + "\n" + UsageText());
}

// Limits are tried from just outside: 0 and 1001 for --fps, and for --seed 18446744073709551616,
// one past the 64-bit maximum, which has to be refused instead of wrapping to 0. A flag standing
// where a value belongs means the value is missing ("--scene --headless"), yet "-5" and "-1" are
// taken as values and quoted back as bad ones.
INSTANTIATE_TEST_SUITE_P(
    Argv, BadArgsTest,
    ::testing::Values(
        BadCase{{"--bogus"}, "unknown option '--bogus'"},
        // Asking for help or the version does not make the rest of the line right.
        BadCase{{"--version", "--bogus"}, "unknown option '--bogus'", "version_then_unknown"},
        BadCase{{"--bogus", "--version"}, "unknown option '--bogus'", "unknown_then_version"},
        BadCase{{"--headless", "--help", "--bogus"}, "unknown option '--bogus'", "help_then_unknown"},
        BadCase{{"--help", "--fps", "0"}, "--fps needs a whole number from 1 to 1000, got '0'", "help_with_a_bad_value"},
        BadCase{{"--headless", "--bogus=1"}, "unknown option '--bogus=1'"},
        BadCase{{"-x"}, "unknown option '-x'"},
        BadCase{{"level1"}, "unknown option 'level1'"},
        BadCase{{"--fps", "0"}, "--fps needs a whole number from 1 to 1000, got '0'"},
        BadCase{{"--fps", "-5"}, "--fps needs a whole number from 1 to 1000, got '-5'"},
        BadCase{{"--fps=abc"}, "--fps needs a whole number from 1 to 1000, got 'abc'"},
        BadCase{{"--fps=2.5"}, "--fps needs a whole number from 1 to 1000, got '2.5'"},
        BadCase{{"--fps"}, "--fps needs a value"},
        // 2147483647 would take hours of frames to reach the menu.
        BadCase{{"--fps", "2147483647"}, "--fps needs a whole number from 1 to 1000, got '2147483647'"},
        BadCase{{"--fps", "1001"}, "--fps needs a whole number from 1 to 1000, got '1001'"},
        BadCase{{"--window", "800"}, "--window needs WIDTHxHEIGHT in pixels, e.g. 1280x720; got '800'"},
        BadCase{{"--window", "800x"}, "--window needs WIDTHxHEIGHT in pixels, e.g. 1280x720; got '800x'"},
        BadCase{{"--window", "0x600"}, "--window needs WIDTHxHEIGHT in pixels, e.g. 1280x720; got '0x600'"},
        BadCase{{"--window=axb"}, "--window needs WIDTHxHEIGHT in pixels, e.g. 1280x720; got 'axb'"},
        BadCase{{"--window", "800x600x2"}, "--window needs WIDTHxHEIGHT in pixels, e.g. 1280x720; got '800x600x2'"},
        BadCase{{"--window", "800x600", "--fullscreen"}, "--window and --fullscreen exclude each other"},
        BadCase{{"--seed", "abc"}, "--seed needs a non-negative integer, got 'abc'"},
        BadCase{{"--seed", "-1"}, "--seed needs a non-negative integer, got '-1'"},
        BadCase{{"--seed=12x"}, "--seed needs a non-negative integer, got '12x'"},
        BadCase{{"--seed", "18446744073709551616"}, "--seed needs a non-negative integer, got '18446744073709551616'"},
        BadCase{{"--scene"}, "--scene needs a value"},
        BadCase{{"--verify-replay"}, "--verify-replay needs a value"},
        BadCase{{"--ghost", "--headless"}, "--ghost needs a value"},
        BadCase{{"--scene="}, "--scene needs a value", "scene_equals_nothing"},
        BadCase{{"--scene", "--headless"}, "--scene needs a value"},
        BadCase{{"--headless=yes"}, "--headless takes no value"},
        BadCase{{"--ads"}, "--ads needs a value"},
        BadCase{{"--bench", "soak", "many"}, "--bench soak needs a number of races from 1 to 100000, got 'many'"},
        BadCase{{"--ads", "--headless"}, "--ads needs a value"},
        BadCase{{"--new-level"}, "--new-level needs a value"},
        BadCase{{"--new-level", "seven"}, "--new-level needs a seed, a non-negative integer, got 'seven'"},
        BadCase{{"--new-level", "-3"}, "--new-level needs a seed, a non-negative integer, got '-3'"},
        BadCase{{"--theme", "swamp"}, "--theme and --out go with --new-level"},
        BadCase{{"--out", "x.json", "--validate-levels"}, "--theme and --out go with --new-level"},
        BadCase{{"--new-level", "1", "--theme"}, "--theme needs a value"},
        BadCase{{"--new-level", "1", "--validate-levels"}, "--new-level and --validate-levels exclude each other"},
        BadCase{{"--validate-levels="}, "--validate-levels needs a value"}),
    ArgsName<BadCase>);

// Help wins over running the game wherever it stands on an otherwise valid line, and it is
// requested output, hence stdout and exit code 0 instead of the stderr and 2 of a mistake.
TEST(CommandLine, HelpGoesToStdoutAndExits0) {
  // The first list names its vector type because the loop deduces the element type from it; the
  // bare braced lists after it then convert to that type. In the last list --help comes before
  // --version and wins.
  for (auto args : {std::vector<std::string_view>{"--help"}, {"--headless", "--help", "--fps", "30"}, {"-h"}, {"--help", "--version"}}) {
    CommandLineResult r = Parse(args);
    EXPECT_FALSE(r.run);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdoutText, HelpText());
    EXPECT_EQ(r.stderrText, "");
  }
  // Every flag the game accepts is in the usage text, and the help says the rest a user needs.
  for (const char* flag : {"--headless", "--scene", "--script", "--seed", "--autopilot", "--data-dir", "--window",
                           "--fullscreen", "--fps", "--bench", "--demo", "--validate-levels", "--ads", "--help",
                           "--version", "--new-level", "--theme", "--out"})
    EXPECT_NE(UsageText().find(flag), std::string::npos) << flag;
  // Only key phrases are looked for, so the help can be reworded freely as long as these topics
  // stay in it.
  for (const char* part : {"Benchmarks:", "soak [N]", "(20 when not given)", "MUDLARK_ASSETS", "XDG_DATA_HOME", "XDG_STATE_HOME", "Files:",
                           "Exit status:", "automation.md"})
    EXPECT_NE(HelpText().find(part), std::string::npos) << part;
  // The help contains the usage text word for word, so the flags checked against the usage above
  // are in the help too.
  EXPECT_NE(HelpText().find(UsageText()), std::string::npos);
}

// The expected text is built from MUDLARK_VERSION, so a new version number needs no edit here.
TEST(CommandLine, VersionPrintsTheProjectVersion) {
  // The last list is the reverse of the one in the help test: with --version first, the version is
  // printed and not the help, so the earlier of the two decides.
  for (auto args : {std::vector<std::string_view>{"--version"}, {"--headless", "--version"}, {"--version", "--help"}}) {
    CommandLineResult r = Parse(args);
    EXPECT_FALSE(r.run);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdoutText, std::string("mudlark ") + MUDLARK_VERSION + "\n");
    EXPECT_EQ(r.stderrText, "");
  }
}

// Covers the overload that main-style arguments go through. If argv[0] were not skipped, the path
// would be refused as an unknown option, just as the bare word 'level1' is above.
TEST(CommandLine, ArgvSkipsTheProgramName) {
  const char* argv[] = {"/usr/bin/mudlark", "--headless", "--scene", "Home"};
  // The count includes the program name and has to match the array above.
  CommandLineResult r = ParseCommandLine(4, argv);
  EXPECT_TRUE(r.run);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(r.options, (Options{.headless = true, .scene = "Home"}));
}

}  // namespace
}  // namespace mud::app
