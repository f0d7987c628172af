// The script grammar: every command form, quoting and escapes, comments, and errors with line numbers.
#include "engine/automation/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include <unistd.h>

#include "support/case_name.h"

namespace mud::automation {

// Readable failures: gtest prints commands through this.
void PrintTo(const Command& c, std::ostream* os) {
  *os << "{op " << static_cast<int>(c.op) << " line " << c.line << " name '" << c.name << "' text '" << c.text
      << "' operation '" << c.operation << "' argument " << (c.argument ? "'" + *c.argument + "'" : "none")
      << " seconds " << c.seconds << " value " << c.value << " low " << c.low << " high " << c.high << " on "
      << c.on << "}";
}

namespace {

// One row of the table: a single script line and the whole command it must become. Fields left out
// of the designated initializer keep their defaults, so a row states only what its command form
// sets; the row for quit gives nothing but the op.
struct ParseCase {
  const char* source;
  Command expected;            // line is filled in as 1
  // googletest refuses two instances with the same name in one suite, so rows that differ only in
  // quotes or brackets, such as click GameManager.Restart and click GameManager.Restart(), carry a
  // name of their own. Null leaves the naming to the source.
  const char* name = nullptr;  // where the source alone would read like another case's
};
// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ParseCase. Without it a failing row would be shown as raw bytes instead of its script line.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << "'" << c.source << "'"; }

// Empty on purpose: it only ties the parameter type to the suite. Error rows have a different
// parameter type and so need a fixture of their own.
class ParseLineTest : public ::testing::TestWithParam<ParseCase> {};

// Runs once for each row below. Comparing the whole command, not just the field of interest, also
// catches a value that lands in the wrong field, such as a quoted text stored as the name.
TEST_P(ParseLineTest, ParsesToCommand) {
  const ParseCase& c = GetParam();
  Script script = ParseScript(c.source, "t.txt");
  // The streamed errors.front() is evaluated only when the assertion fails, so a successful parse
  // doesn't touch the front of an empty list.
  ASSERT_TRUE(script.ok()) << script.errors.front();
  // Has to be fatal, because commands[0] is read below. It also catches a line that is dropped or
  // split in two.
  ASSERT_EQ(script.commands.size(), 1u);
  // GetParam() hands out a const reference, so the expected command is copied before its line is
  // set. Each source here is one line, which makes 1 right for every row.
  Command expected = c.expected;
  expected.line = 1;
  EXPECT_EQ(script.commands[0], expected) << "source: " << c.source;
}

// Expected wherever a load or wait-until row gives no timeout. Using the parser's own constant
// means a new default doesn't break those rows.
constexpr double kT = kDefaultTimeoutSeconds;

INSTANTIATE_TEST_SUITE_P(
    EveryForm, ParseLineTest,
    ::testing::Values(
        ParseCase{"wait 2.5", {.op = Op::Wait, .seconds = 2.5}},
        ParseCase{"wait 0", {.op = Op::Wait, .seconds = 0}},
        ParseCase{"\twait   1 \r", {.op = Op::Wait, .seconds = 1}},
        ParseCase{"load Level 1", {.op = Op::Load, .name = "Level 1", .seconds = kT}},
        ParseCase{"load 3", {.op = Op::Load, .name = "3", .seconds = kT}},
        ParseCase{"load \"Level 1\"   # the first track", {.op = Op::Load, .name = "Level 1", .seconds = kT}},
        ParseCase{"load Level 2 # trailing comment", {.op = Op::Load, .name = "Level 2", .seconds = kT}},
        ParseCase{"wait-until scene Home", {.op = Op::WaitUntilScene, .name = "Home", .seconds = kT}},
        ParseCase{"wait-until scene Level 1 timeout 5", {.op = Op::WaitUntilScene, .name = "Level 1", .seconds = 5}},
        ParseCase{"wait-until scene Level 1 timeout 0.25",
                  {.op = Op::WaitUntilScene, .name = "Level 1", .seconds = 0.25}},
        ParseCase{"wait-until shown Canvas/pausePanel", {.op = Op::WaitUntilShown, .name = "Canvas/pausePanel", .seconds = kT}},
        ParseCase{"wait-until shown Pause Panel timeout 2", {.op = Op::WaitUntilShown, .name = "Pause Panel", .seconds = 2}},
        ParseCase{"wait-until shown \"Pause Panel\" timeout 2",
                  {.op = Op::WaitUntilShown, .name = "Pause Panel", .seconds = 2},
                  "wait_until_shown_quoted_Pause_Panel_timeout_2"},
        ParseCase{"wait-until shown \"a timeout 5\"", {.op = Op::WaitUntilShown, .name = "a timeout 5", .seconds = kT}},
        ParseCase{"click playButton", {.op = Op::Click, .name = "playButton"}},
        ParseCase{"click Canvas/Menu/Play Button", {.op = Op::Click, .name = "Canvas/Menu/Play Button"}},
        ParseCase{"click \"GameManager.Restart\"", {.op = Op::Click, .name = "GameManager.Restart"},
                  "click_quoted_GameManager_Restart"},
        ParseCase{"click GameManager.Restart", {.op = Op::Invoke, .name = "GameManager", .operation = "Restart"}},
        ParseCase{"click GameManager.Restart()", {.op = Op::Invoke, .name = "GameManager", .operation = "Restart"},
                  "click_GameManager_Restart_with_brackets"},
        ParseCase{"click GameManager.LoadLevel(3)",
                  {.op = Op::Invoke, .name = "GameManager", .operation = "LoadLevel", .argument = "3"}},
        ParseCase{"click Shop_2.Buy( \"Red Car\" )",
                  {.op = Op::Invoke, .name = "Shop_2", .operation = "Buy", .argument = "Red Car"}},
        ParseCase{"click Shop.Buy(\"\")", {.op = Op::Invoke, .name = "Shop", .operation = "Buy", .argument = ""}},
        ParseCase{"click Car.Select(a b)", {.op = Op::Invoke, .name = "Car", .operation = "Select", .argument = "a b"}},
        ParseCase{"click v1.2", {.op = Op::Click, .name = "v1.2"}},
        ParseCase{"key down Up", {.op = Op::KeyDown, .name = "Up"}},
        ParseCase{"key up Left Shift", {.op = Op::KeyUp, .name = "Left Shift"}},
        ParseCase{"hold Up 2", {.op = Op::Hold, .name = "Up", .seconds = 2}},
        ParseCase{"hold Left Shift 0.5", {.op = Op::Hold, .name = "Left Shift", .seconds = 0.5}},
        ParseCase{"hold \"Space\" 1", {.op = Op::Hold, .name = "Space", .seconds = 1}},
        ParseCase{"type hello  world", {.op = Op::Type, .text = "hello  world"}},
        ParseCase{"type \"  padded  \"", {.op = Op::Type, .text = "  padded  "}},
        ParseCase{"autopilot on", {.op = Op::Autopilot, .on = true}},
        ParseCase{"autopilot off", {.op = Op::Autopilot, .on = false}},
        ParseCase{"expect scene Level 10", {.op = Op::ExpectScene, .name = "Level 10"}},
        ParseCase{"expect shown pausePanel", {.op = Op::ExpectShown, .name = "pausePanel"}},
        ParseCase{"expect hidden levelCompletePanel", {.op = Op::ExpectHidden, .name = "levelCompletePanel"}},
        ParseCase{"expect text gearText \"2 \"", {.op = Op::ExpectText, .name = "gearText", .text = "2 "}},
        ParseCase{"expect text Speed Label \"120 km/h\"", {.op = Op::ExpectText, .name = "Speed Label", .text = "120 km/h"}},
        ParseCase{"expect text \"Speed Label\" 120 km/h", {.op = Op::ExpectText, .name = "Speed Label", .text = "120 km/h"},
                  "expect_text_quoted_Speed_Label_120_km_h"},
        ParseCase{"expect text gearText N", {.op = Op::ExpectText, .name = "gearText", .text = "N"}},
        ParseCase{"expect text gearText \"\"", {.op = Op::ExpectText, .name = "gearText", .text = ""}},
        ParseCase{R"(expect text label "say \"hi\" \\ ok\n")", {.op = Op::ExpectText, .name = "label", .text = R"(say "hi" \ ok\n)"}},
        ParseCase{"expect text label \"a # is kept\" # but this goes", {.op = Op::ExpectText, .name = "label", .text = "a # is kept"}},
        ParseCase{"expect pref int Coins 150", {.op = Op::ExpectPrefInt, .name = "Coins", .low = 150, .high = 150}},
        ParseCase{"expect pref int Coins -5..10", {.op = Op::ExpectPrefInt, .name = "Coins", .low = -5, .high = 10}},
        ParseCase{"expect pref int Total Coins 3", {.op = Op::ExpectPrefInt, .name = "Total Coins", .low = 3, .high = 3}},
        ParseCase{"expect pref int \"Total Coins\" 3..3", {.op = Op::ExpectPrefInt, .name = "Total Coins", .low = 3, .high = 3}},
        ParseCase{"expect pref str PlayerName \"Ann Lee\"", {.op = Op::ExpectPrefString, .name = "PlayerName", .text = "Ann Lee"}},
        ParseCase{"expect pref str PlayerName Ann Lee", {.op = Op::ExpectPrefString, .name = "PlayerName", .text = "Ann Lee"},
                  "expect_pref_str_PlayerName_unquoted_Ann_Lee"},
        ParseCase{"expect log \"race started\"", {.op = Op::ExpectLog, .text = "race started"}},
        ParseCase{"expect log race started", {.op = Op::ExpectLog, .text = "race started"}, "expect_log_unquoted_race_started"},
        ParseCase{"expect event \"Level:Complete:1\"", {.op = Op::ExpectEvent, .text = "Level:Complete:1"}},
        ParseCase{"expect timescale 0.5", {.op = Op::ExpectTimeScale, .value = 0.5}},
        ParseCase{"expect volume 0.75", {.op = Op::ExpectVolume, .value = 0.75}},
        ParseCase{"set pref int Coins -20", {.op = Op::SetPrefInt, .name = "Coins", .low = -20, .high = -20}},
        ParseCase{"set pref str PlayerName \"Bo \\\"B\\\"\"", {.op = Op::SetPrefString, .name = "PlayerName", .text = "Bo \"B\""}},
        ParseCase{"screenshot out/shot.png", {.op = Op::Screenshot, .name = "out/shot.png"}},
        ParseCase{"screenshot \"my shot.png\"", {.op = Op::Screenshot, .name = "my shot.png"}},
        ParseCase{"quit", {.op = Op::Quit}},
        ParseCase{"quit   # done", {.op = Op::Quit}}),
    test::NameFromSource{});

// Skipped lines must still be counted, or the numbers in error messages would point at the wrong
// place in the file.
TEST(ParseScript, SkipsCommentsAndBlanksAndKeepsLineNumbers) {
  // Six lines in all: a comment, a blank, wait 1 with a Windows line ending, an indented comment,
  // a lone tab, and quit with no newline after it. Only the third and sixth give commands, which
  // is where the expected 3 and 6 come from.
  Script script = ParseScript("# header\n\nwait 1\r\n   # indented comment\n\t\nquit # done", "e2e/a.txt");
  ASSERT_TRUE(script.ok());
  // Fatal, since both commands are indexed below.
  ASSERT_EQ(script.commands.size(), 2u);
  EXPECT_EQ(script.commands[0].op, Op::Wait);
  EXPECT_EQ(script.commands[0].line, 3);
  EXPECT_EQ(script.commands[1].op, Op::Quit);
  EXPECT_EQ(script.commands[1].line, 6);
  // The name is kept just as passed in, folder included, because error messages start with it.
  EXPECT_EQ(script.fileName, "e2e/a.txt");
}

// Some editors put these three bytes at the start of UTF-8 files. If they weren't dropped they
// would stick to the first word, and wait would be reported as an unknown command.
TEST(ParseScript, IgnoresAByteOrderMark) {
  // A hex escape runs on for as long as hex digits follow. The w of wait isn't one, so \xBF ends
  // where it should; a command starting with a to f would need the literal split in two.
  Script script = ParseScript("\xEF\xBB\xBFwait 1\n", "bom.txt");
  ASSERT_TRUE(script.ok()) << script.errors.front();
  ASSERT_EQ(script.commands.size(), 1u);
  EXPECT_EQ(script.commands[0].op, Op::Wait);
}

// No text is a valid script that does nothing, not a fault. That is why the file loader has to
// report unreadable paths itself: an empty string passed on from a failed read would look like
// success.
TEST(ParseScript, EmptySourceIsAnEmptyScript) {
  Script script = ParseScript("", "empty.txt");
  EXPECT_TRUE(script.ok());
  EXPECT_TRUE(script.commands.empty());
}

// One faulty line and the exact message it must give. The comparison is on the full text, so
// rewording a message in the parser means changing its row here as well.
struct ErrorCase {
  const char* source;
  const char* message;  // expected after "t.txt:1: "
  // Same use as in ParseCase: set it when two sources would end up with one test name.
  const char* name = nullptr;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "'" << c.source << "'"; }

class ParseErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Each row holds a single fault on a single line, so the prefix is the same for all of them and is
// added here rather than repeated in the table.
TEST_P(ParseErrorTest, ReportsFileLineAndCause) {
  Script script = ParseScript(GetParam().source, "t.txt");
  // Exactly one error: a line must not go on to report follow-up faults after the first. The check
  // is fatal because errors[0] is read next.
  ASSERT_EQ(script.errors.size(), 1u) << "source: " << GetParam().source;
  // The first operand has to be a std::string, since two plain character pointers can't be added.
  EXPECT_EQ(script.errors[0], std::string("t.txt:1: ") + GetParam().message);
}

// Commands are case-sensitive, so Wait is unknown. Times must be finite as well as >= 0, which
// rules out inf. 99999999999 is made of digits but exceeds the 32-bit maximum of 2147483647, so it
// gets the same message as many. A lone integer is called N in messages, while the upper end of a
// range is called HI: 1..x complains about HI. A range such as 5..1 has good numbers but is
// refused because it can match nothing. After a closed quote only what the form allows may follow,
// so load "Level 1" now is an error.
INSTANTIATE_TEST_SUITE_P(
    Faults, ParseErrorTest,
    ::testing::Values(
        ErrorCase{"bogus 1", "unknown command 'bogus'"},
        ErrorCase{"Wait 1", "unknown command 'Wait'"},
        ErrorCase{"wait", "missing SECONDS"},
        ErrorCase{"wait -1", "wait must be a number of seconds >= 0, got '-1'"},
        ErrorCase{"wait abc", "wait must be a number of seconds >= 0, got 'abc'"},
        ErrorCase{"wait inf", "wait must be a number of seconds >= 0, got 'inf'"},
        ErrorCase{"wait 1 2", "unexpected '2' after wait SECONDS"},
        ErrorCase{"load", "missing SCENE"},
        ErrorCase{"load   # nothing", "missing SCENE"},
        ErrorCase{"load \"Level 1", "unterminated quote"},
        ErrorCase{"load \"Level 1\" now", "unexpected 'now' after quoted SCENE"},
        ErrorCase{"wait-until hidden x", "wait-until takes 'scene' or 'shown', got 'hidden'"},
        ErrorCase{"wait-until scene", "missing scene NAME"},
        ErrorCase{"wait-until scene Home timeout x", "timeout must be a number of seconds >= 0, got 'x'"},
        ErrorCase{"wait-until shown \"x\" soon", "expected 'timeout S' after OBJECT, got 'soon'"},
        ErrorCase{"wait-until shown \"x\" timeout", "missing S after timeout"},
        ErrorCase{"key sideways Up", "key takes 'down' or 'up', got 'sideways'"},
        ErrorCase{"key down", "missing KEY"},
        ErrorCase{"hold Up", "needs KEY and SECONDS"},
        ErrorCase{"hold Up fast", "hold must be a number of seconds >= 0, got 'fast'"},
        ErrorCase{"type", "missing TEXT"},
        ErrorCase{"autopilot maybe", "autopilot takes 'on' or 'off', got 'maybe'"},
        ErrorCase{"autopilot on now", "unexpected 'now' after autopilot on"},
        ErrorCase{"expect colour red", "unknown expectation 'colour' (scene, shown, hidden, text, pref, log, event, timescale, volume)"},
        ErrorCase{"expect text gearText", "missing TEXT"},
        ErrorCase{"expect text gearText \"2", "unterminated quote"},
        ErrorCase{"expect text \"gear\" \"2\" x", "unexpected 'x' after quoted TEXT"},
        ErrorCase{"expect pref int Coins 5..1", "empty range 5..1 (LO > HI)"},
        ErrorCase{"expect pref int Coins many", "N must be a 32-bit integer, got 'many'"},
        ErrorCase{"expect pref int Coins 1..x", "HI must be a 32-bit integer, got 'x'"},
        ErrorCase{"expect pref int Coins 99999999999", "N must be a 32-bit integer, got '99999999999'"},
        ErrorCase{"expect pref float Coins 1", "expect pref takes 'int' or 'str', got 'float'"},
        ErrorCase{"expect timescale fast", "expect timescale needs a number, got 'fast'"},
        ErrorCase{"expect volume 1 2", "unexpected '2' after expect volume X"},
        ErrorCase{"set prefs int x 1", "set takes 'pref', got 'prefs'"},
        ErrorCase{"set pref float x 1", "set pref takes 'int' or 'str', got 'float'"},
        ErrorCase{"set pref int Coins 1.5", "N must be a 32-bit integer, got '1.5'"},
        ErrorCase{"click", "missing OBJECT"},
        ErrorCase{"click Shop.Buy(3", "missing ')' after the argument of Shop.Buy"},
        ErrorCase{"click Shop.Buy(\"a\" b)", "unexpected 'b' after quoted argument"},
        ErrorCase{"screenshot", "missing FILE"},
        ErrorCase{"quit now", "unexpected 'now' after quit"}),
    test::NameFromSource{});

// A bad line doesn't stop the parse, so an author sees all faults in one go.
TEST(ParseScript, ReportsEveryBadLineWithItsNumber) {
  Script script = ParseScript("wait 1\nbogus\n# fine\nwait x\nquit\n", "e2e/b.txt");
  ASSERT_EQ(script.errors.size(), 2u);
  EXPECT_EQ(script.errors[0], "e2e/b.txt:2: unknown command 'bogus'");
  EXPECT_EQ(script.errors[1], "e2e/b.txt:4: wait must be a number of seconds >= 0, got 'x'");
  // One bad line is enough to make the whole script not ok, even though wait 1 and quit are well
  // formed.
  EXPECT_FALSE(script.ok());
}

TEST(LoadScriptFile, ReadsAFileAndNamesItInErrors) {
  // The process id keeps test processes running at the same time from writing to each other's
  // file.
  auto path = std::filesystem::temp_directory_path() / ("mudlark_script_" + std::to_string(::getpid()) + ".txt");
  {
    // The stream lives in its own block so that it is flushed and closed before the loader opens
    // the file.
    std::ofstream out(path);
    out << "wait 1\nexpect scene Home\nfly away\n";
  }
  Script script = LoadScriptFile(path.string());
  // Removed before the checks, because a failed ASSERT returns at once and would leave the file
  // behind.
  std::filesystem::remove(path);
  // The two good lines still give commands next to the error for the third, so callers have to
  // look at ok() or errors and not take a filled command list as success.
  ASSERT_EQ(script.commands.size(), 2u);
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0], path.string() + ":3: unknown command 'fly'");
}

// Each path here must end in one error with the reason and no commands. The message has no line
// number, as the fault lies with the file and not with a line in it.
TEST(LoadScriptFile, AnythingButARegularFileIsOneError) {
  const auto dir = std::filesystem::temp_directory_path() / ("mudlark_scripts_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Opening a FIFO for reading normally waits for a writer, and there is none here. The loader
  // therefore has to look at the file type before a blocking open, or this test would hang instead
  // of failing.
  ASSERT_EQ(mkfifo((dir / "fifo.mud").c_str(), 0600), 0);
  // One byte over the limit, the smallest size that must be refused. The content is a single long
  // comment, valid as a script, so only the size check can produce the error. The temporary stream
  // closes the file at the end of the statement.
  std::ofstream(dir / "huge.mud") << std::string(kMaxScriptBytes + 1, '#');
  // Holds std::string rather than const char* because most paths and messages are put together at
  // run time.
  struct Case {
    std::string path;
    std::string error;
  };
  // The first message ends with the system's own text for a missing file, so that row depends on
  // the platform's wording. The size in the last row comes from the constant and follows it when
  // the limit changes.
  const Case cases[] = {
      {"/nonexistent/dir/script.txt", "/nonexistent/dir/script.txt: cannot read script (No such file or directory)"},
      {dir.string(), dir.string() + ": cannot read script (a directory)"},  // it would run as an empty script
      {(dir / "fifo.mud").string(), (dir / "fifo.mud").string() + ": cannot read script (a FIFO)"},  // would block
      {(dir / "huge.mud").string(),
       (dir / "huge.mud").string() + ": cannot read script (larger than " + std::to_string(kMaxScriptBytes) + " bytes)"},
  };
  // The path is streamed into the size check, as a failure inside a loop wouldn't otherwise say
  // which case it was.
  for (const Case& c : cases) {
    Script script = LoadScriptFile(c.path);
    ASSERT_EQ(script.errors.size(), 1u) << c.path;
    EXPECT_EQ(script.errors[0], c.error);
    EXPECT_TRUE(script.commands.empty());
  }
  // The directory still holds the FIFO and the large file, so a plain remove would fail on it.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mud::automation
