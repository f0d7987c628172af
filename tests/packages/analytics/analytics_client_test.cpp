// The design-event client: which names it takes, the JSON lines it appends, what it keeps in memory,
// and how it carries on when the state directory is unusable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/services/design_events.h"
#include "packages/analytics/analytics_client.h"

namespace mud::analytics {
namespace {

namespace fs = std::filesystem;

// Runs the analytics client through its public calls and checks the outcome in up to three places:
// return values and in-memory queries, the recent log, and the events.jsonl file. The name rule
// runs as parameterised cases that look at memory and log alone. The file tests each take their
// own directory from TempDir, let a client write there and read the lines back. The log is reached
// through static calls, not through a client, so a test that searches it clears the recent entries
// before the step it checks.
class TempDir {
public:
  // The same seed and test name give the same path again, so whatever an earlier run left there is
  // removed first. The directory itself is not created: a test that needs it beforehand must make
  // it. Construct this inside a test body, because current_test_info() is null when no test is
  // running.
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("mudlark-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
  }
  // Locals are destroyed in reverse order, so a TempDir declared before the client deletes the
  // directory only once the client is gone.
  ~TempDir() { fs::remove_all(path_); }
  std::string str() const { return path_.string(); }
  // Reads the file afresh on each call. A missing file gives an empty list, and a last piece
  // without a newline still counts as a line.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(path_ / "events.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

private:
  fs::path path_;
};

struct NameCase {
  const char* label;
  // A std::string rather than a C string, so that a name with a NUL byte inside keeps its full
  // length.
  std::string name;
  bool accepted;
};
class NameRule : public ::testing::TestWithParam<NameCase> {};
// Googletest wants unique test names made of letters, digits and underscores, so the label is
// used; the event names themselves hold colons and spaces.
std::string CaseName(const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; }

TEST_P(NameRule, TakesOneToFivePartsOfTheAllowedCharacters) {
  Log::SetQuiet(true);
  AnalyticsClient client;
  client.Initialise("");
  // Cleared after Initialise, so nothing logged during set-up can count as the rejection looked
  // for below.
  Log::ClearRecent();
  EXPECT_EQ(client.SendDesignEvent(GetParam().name), GetParam().accepted);
  EXPECT_EQ(client.WasSent(GetParam().name), GetParam().accepted);
  EXPECT_EQ(Log::Contains("rejected"), !GetParam().accepted) << "a rejected name leaves one log line";
}

// Every name the game builds (the catalogue, with the race events from the race's own builders) passes.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, NameRule,
    ::testing::Values(NameCase{"RaceStarted", game::DesignEvents::RaceStarted(2, 7), true},
                      NameCase{"LevelCompleted", game::DesignEvents::LevelCompleted(2, 7), true},
                      NameCase{"LevelFailed", game::DesignEvents::LevelFailed(0, 10), true},
                      NameCase{"PauseScreenOpened", std::string(game::DesignEvents::kPauseScreenOpened), true},
                      NameCase{"ResumeButtonPressed", std::string(game::DesignEvents::kResumeButtonPressed), true},
                      NameCase{"RestartButtonPressed", game::DesignEvents::RestartButtonPressed(7), true},
                      NameCase{"HomeButtonPressed", game::DesignEvents::HomeButtonPressed(7), true},
                      NameCase{"NextButtonPressed", game::DesignEvents::NextButtonPressed(3), true},
                      NameCase{"FirstCarSelected", game::DesignEvents::CarSelected(0), true},
                      NameCase{"LastCarSelected", game::DesignEvents::CarSelected(5), true},
                      NameCase{"LevelSelectedMode1", game::DesignEvents::LevelSelected(1, 4), true},
                      NameCase{"LevelSelectedMode2", game::DesignEvents::LevelSelected(2, 10), true},
                      NameCase{"FreeTextWithPunctuation", "Menu:Opened (first time)!", true}),
    CaseName);

// The rule: 1 to 5 parts separated by ":", each 1 to 64 characters of letters, digits, white space and
// - _ . ( ) ! ?; anything else is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Rule, NameRule,
    ::testing::Values(NameCase{"Empty", "", false}, NameCase{"EmptyFirstPart", ":Gameplay", false},
                      NameCase{"EmptyLastPart", "Gameplay:", false}, NameCase{"EmptyMiddlePart", "UI::Gameplay", false},
                      NameCase{"OnePart", "Solo", true}, NameCase{"FiveParts", "a:b:c:d:e", true},
                      NameCase{"SixParts", "a:b:c:d:e:f", false},
                      NameCase{"EveryAllowedPunctuation", "Every-allowed_one. (yes)! ?", true},
                      NameCase{"Tab", "UI:Game\tplay", true}, NameCase{"NonAscii", "UI:Caf\xc3\xa9", false},
                      NameCase{"PartOf64", std::string(64, 'a'), true}, NameCase{"PartOf65", std::string(65, 'a'), false},
                      NameCase{"SecondPartOf65", "x:" + std::string(65, 'b'), false},
                      NameCase{"FivePartsOf64",
                               std::string(64, 'a') + ":" + std::string(64, 'b') + ":" + std::string(64, 'c') + ":" +
                                   std::string(64, 'd') + ":" + std::string(64, 'e'),
                               true},
                      NameCase{"Slash", "Level/Complete", false}, NameCase{"Quote", "Quote:\"x\"", false},
                      NameCase{"Semicolon", "Semi;colon", false}, NameCase{"Comma", "Comma,list", false},
                      NameCase{"Plus", "Plus+1", false}, NameCase{"Percent", "Percent%", false},
                      NameCase{"Hash", "Hash#1", false}, NameCase{"At", "At@home", false},
                      NameCase{"Backslash", "Back\\slash", false}, NameCase{"NulByte", std::string("Nul\0byte", 8), false}),
    CaseName);

// The last run died halfway through an event: its piece stays on a line of its own and this run's first
// event is a whole line of JSON.
TEST(AnalyticsClient, ATornLastEventDoesNotSwallowTheNextOne) {
  Log::SetQuiet(true);
  TempDir dir;
  std::filesystem::create_directories(dir.str());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the client starts. It leaves one whole line and a fragment with no newline after it.
  std::ofstream(std::filesystem::path(dir.str()) / "events.jsonl", std::ios::binary)
      << "{\"t\":1,\"event\":\"Solo\",\"value\":0}\n{\"t\":2,\"ev";
  AnalyticsClient client;
  client.Initialise(dir.str());
  ASSERT_TRUE(client.SendDesignEvent("UI:Next"));
  const auto lines = dir.Lines();
  // Appending straight after the fragment would give two lines, the second a mix of both events
  // that does not parse.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "{\"t\":2,\"ev");
  // With exceptions switched off, bad JSON comes back as a discarded value, so the assertion below
  // can print the offending line.
  const auto event = nlohmann::json::parse(lines[2], nullptr, false);
  ASSERT_FALSE(event.is_discarded()) << lines[2];
  EXPECT_EQ(event["event"], "UI:Next");
}

// The older generation's name is taken by a directory: the rotation is logged and the events file starts
// afresh rather than growing past its cap.
TEST(AnalyticsClient, ARotationThatFailsIsLoggedAndTheFileKeepsItsCap) {
  Log::SetQuiet(true);
  TempDir dir;
  const std::filesystem::path events = std::filesystem::path(dir.str()) / "events.jsonl";
  // This also creates the parent directory, which the write on the next line needs.
  std::filesystem::create_directories(events.string() + ".1");
  // The filler and its newline come to 19 bytes under the cap. The text "event":"UI:Opened" is 19
  // characters by itself, so the first whole event line cannot fit and the file has to be rotated.
  std::ofstream(events, std::ios::binary) << std::string(AnalyticsClient::kMaxFileBytes - 20, 'x') << "\n";
  Log::ClearRecent();
  AnalyticsClient client;
  client.Initialise(dir.str());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.SendDesignEvent("UI:Opened"));
  EXPECT_LE(std::filesystem::file_size(events), AnalyticsClient::kMaxFileBytes);
  EXPECT_TRUE(Log::Contains("analytics: cannot move " + events.string() + " to " + events.string() + ".1"));
  // Had the filler survived, it would be a fourth line.
  EXPECT_EQ(dir.Lines().size(), 3u) << "the three events, in a fresh file";
}

TEST(AnalyticsClient, AppendsOneJsonLinePerAcceptedEvent) {
  Log::SetQuiet(true);
  TempDir dir;
  {
    AnalyticsClient client;
    double now = 1.5;
    // The lambda captures by reference, so assigning to now moves the client's clock: the first
    // line is stamped 1.5 and the last 2.25. Both are exact in binary, which lets the checks
    // compare for equality.
    client.SetClock([&] { return now; });
    client.Initialise(dir.str());  // the folder does not exist yet
    EXPECT_EQ(client.eventsPath(), (fs::path(dir.str()) / "events.jsonl").string());
    client.SendDesignEvent("UI_Navigation:Gameplay_Screen:Selected_Mode2:LevelNo_7");
    // Sent between two accepted names, so the count of two lines below also shows that a rejected
    // name writes nothing.
    client.SendDesignEvent("bad::name");
    now = 2.25;
    client.SendDesignEvent("Tab:\tinside");
  }
  const auto lines = dir.Lines();
  ASSERT_EQ(lines.size(), 2u);
  // Compares the raw text, which fixes the key order and number format as well as the values.
  EXPECT_EQ(lines[0], R"({"t":1.5,"event":"UI_Navigation:Gameplay_Screen:Selected_Mode2:LevelNo_7","value":0})");
  const auto second = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(second["event"], "Tab:\tinside");
  // Parsing turns the escape back into a real tab, so the backslash and t have to be looked for in
  // the raw line.
  EXPECT_NE(lines[1].find("\\t"), std::string::npos) << "escaped, so the line stays one line";
  EXPECT_EQ(second["t"], 2.25);
  EXPECT_EQ(second["value"], 0);
}

TEST(AnalyticsClient, ANewRunAppendsToTheSameFile) {
  Log::SetQuiet(true);
  TempDir dir;
  for (const char* name : {"Run:One", "Run:Two"}) {
    // A new client on each pass stands for a new run over the same directory.
    AnalyticsClient client;
    client.Initialise(dir.str());
    client.SendDesignEvent(name);
    // On the second pass the file already holds Run:One, so a count of 1 shows that old events are
    // not loaded back.
    EXPECT_EQ(client.Events().size(), 1u) << "memory holds this run only";
  }
  ASSERT_EQ(dir.Lines().size(), 2u);
  EXPECT_NE(dir.Lines()[1].find("Run:Two"), std::string::npos);
}

TEST(AnalyticsClient, AnUnusableFolderKeepsEventsInMemory) {
  Log::SetQuiet(true);
  TempDir dir;
  fs::create_directories(dir.str());
  std::ofstream(dir.str() + "/file") << "x";
  AnalyticsClient client;
  Log::ClearRecent();
  client.Initialise(dir.str() + "/file/below");  // a folder under a plain file cannot exist
  EXPECT_TRUE(Log::Contains("memory only"));
  // Losing the file does not count as a failed start: the client reports itself initialised, and
  // the empty path is what shows that nothing goes to disk.
  EXPECT_TRUE(client.initialised());
  EXPECT_TRUE(client.eventsPath().empty());
  EXPECT_TRUE(client.SendDesignEvent("Still:Counted"));
  EXPECT_EQ(client.CountOf("Still:Counted"), 1);
}

TEST(AnalyticsClient, EventsBeforeInitialiseStayInMemoryAndTheCopyIsBounded) {
  Log::SetQuiet(true);
  AnalyticsClient client;
  Log::ClearRecent();
  client.SendDesignEvent("Early:Event");
  EXPECT_TRUE(Log::Contains("before the client was initialised"));
  EXPECT_TRUE(client.WasSent("Early:Event"));
  // With the early event this makes kMaxKeptEvents + 1 sends, just enough to push out one entry.
  for (size_t i = 0; i < AnalyticsClient::kMaxKeptEvents; ++i) client.SendDesignEvent("Soak:Event");
  EXPECT_EQ(client.Events().size(), AnalyticsClient::kMaxKeptEvents);
  // WasSent answers from the bounded copy, so it turns false for an event that was accepted but
  // has since been dropped.
  EXPECT_FALSE(client.WasSent("Early:Event")) << "the oldest event goes first";
  EXPECT_EQ(client.Events().back().value, 0.0f);
}

}  // namespace
}  // namespace mud::analytics
