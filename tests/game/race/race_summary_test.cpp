// How the race ranks its cars and how the results put it into words: the ranking rule (finished, then
// gates, then distance), the heading, the reason a race failed, what it opened, and each rival's gap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/keys/store_keys.h"
#include "game/race/race_standings.h"
#include "game/race/race_summary.h"

namespace game {
namespace {

// Each racer is gates passed, distance along the route in metres, and finishing order, where 0 is
// the first car home and -1 means still racing. The expected values are indices into racers, not
// places, so {1, 2, 0} puts the second car listed in front.
struct RankCase {
  const char* name;
  std::vector<RacerPlace> racers;
  std::vector<size_t> expected;  // first to last
};

class Ranking : public ::testing::TestWithParam<RankCase> {};

TEST_P(Ranking, FinishedFirstThenGatesThenDistance) {
  EXPECT_EQ(RankRacers(GetParam().racers), GetParam().expected);
}

// Each key counts only when the ones before it tie. With 0 gates at 900 m, 1 at 160 m and 2 at 420
// m, the gates alone give {2, 1, 0}. Full ties keep input order, so the sort must be stable.
// Distances can be negative before the line: -2 m leads -6 m and -10 m.
INSTANTIATE_TEST_SUITE_P(
    Fields, Ranking,
    ::testing::Values(
        RankCase{"DistanceWhenTheGatesAreEqual", {{1, 100.0f, -1}, {1, 180.0f, -1}, {1, 140.0f, -1}}, {1, 2, 0}},
        // Stranded beside the route far along it, with no gate passed: behind every car that passed one.
        RankCase{"StrandedFarAlongWithoutGatesIsLast", {{0, 900.0f, -1}, {1, 160.0f, -1}, {2, 420.0f, -1}}, {2, 1, 0}},
        RankCase{"FinishersInTheirOrderAheadOfAllOthers", {{3, 700.0f, -1}, {4, 950.0f, 1}, {4, 950.0f, 0}}, {2, 1, 0}},
        RankCase{"AFinisherBeatsMoreGatesAndDistance", {{9, 2000.0f, -1}, {4, 10.0f, 0}}, {1, 0}},
        RankCase{"EqualPlacesKeepTheirOrder", {{2, 300.0f, -1}, {2, 300.0f, -1}}, {0, 1}},
        RankCase{"OnTheGridEveryoneByDistance", {{0, -6.0f, -1}, {0, -2.0f, -1}, {0, -10.0f, -1}}, {1, 0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The leading true marks the player's own row. Its name stays empty because the texts print YOU
// for it.
RaceStandings::Standing Player(int gates, float atM, int finish = -1) { return {true, "", {gates, atM, finish}}; }
RaceStandings::Standing Rival(const char* name, int gates, float atM, int finish = -1) { return {false, name, {gates, atM, finish}}; }

struct GapCase {
  const char* name;
  RaceStandings::Standing rival, player;
  const char* expected;
};

class Gaps : public ::testing::TestWithParam<GapCase> {};

// The rival goes first and the player second; swapping them would turn AHEAD into BEHIND.
TEST_P(Gaps, SayHowFarEachRivalStandsFromThePlayer) {
  EXPECT_EQ(RaceSummary::GapText(GetParam().rival, GetParam().player), GetParam().expected);
}

// Metres are used while gates and distance agree on who leads: 512.4 - 400 gives 112 M AHEAD, and
// 3 gates to 5 at 880 against 1000 m still gives 120 M BEHIND. When they disagree the gate
// difference is shown, singular for one. A gap of 0.3 m reads ALONGSIDE rather than 0 M.
INSTANTIATE_TEST_SUITE_P(
    Rivals, Gaps,
    ::testing::Values(GapCase{"AheadOnTheRoad", Rival("Ash", 2, 512.4f), Player(2, 400.0f), "112 M AHEAD"},
                      GapCase{"BehindOnTheRoad", Rival("Ash", 1, 365.0f), Player(2, 400.0f), "35 M BEHIND"},
                      GapCase{"BehindTheFinishedPlayer", Rival("Ash", 3, 880.0f), Player(5, 1000.0f, 0), "120 M BEHIND"},
                      GapCase{"HomeBeforeThePlayer", Rival("Ash", 5, 1000.0f, 1), Player(3, 700.0f), "FINISHED"},
                      GapCase{"SideBySide", Rival("Ash", 2, 400.3f), Player(2, 400.0f), "ALONGSIDE"},
                      // The player stranded off the route far along it: the rival is ahead by the gates.
                      GapCase{"AheadByGatesWhileTheDistanceDisagrees", Rival("Ash", 3, 420.0f), Player(0, 900.0f), "3 GATES AHEAD"},
                      GapCase{"OneGateBehind", Rival("Ash", 0, 900.0f), Player(1, 300.0f), "1 GATE BEHIND"},
                      GapCase{"ThePlayersOwnRowSaysNothing", Player(2, 400.0f), Player(2, 400.0f), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The dot separator goes together with the mode name, so mode 7 leaves no trailing dot.
TEST(ResultTexts, HeadingNamesTheLevelAndTheMode) {
  EXPECT_EQ(RaceSummary::HeadingText(3, "Pinewood Hollow", keys::kModeMultiPlayer), "LEVEL 3  PINEWOOD HOLLOW  \u00b7  RACE");
  EXPECT_EQ(RaceSummary::HeadingText(10, "Cinder Peak", keys::kModeTimeTrial), "LEVEL 10  CINDER PEAK  \u00b7  TIME TRIAL");
  EXPECT_EQ(RaceSummary::HeadingText(1, "Clover Meadows", keys::kModeFree), "LEVEL 1  CLOVER MEADOWS  \u00b7  FREE RIDE");
  EXPECT_EQ(RaceSummary::HeadingText(4, "Amber Ridge", 7), "LEVEL 4  AMBER RIDGE") << "a mode outside 0..2 has no name";
}

// The name matters only when a rival won; an empty one falls back to A RIVAL, and None ignores it.
TEST(ResultTexts, EveryFailureSaysWhy) {
  using Why = GameManager::FailReason;
  EXPECT_EQ(RaceSummary::FailReasonText(Why::TimeRanOut, ""), "TIME RAN OUT");
  EXPECT_EQ(RaceSummary::FailReasonText(Why::RivalFinishedFirst, "Bramble"), "BRAMBLE FINISHED FIRST");
  EXPECT_EQ(RaceSummary::FailReasonText(Why::RivalFinishedFirst, ""), "A RIVAL FINISHED FIRST");
  EXPECT_EQ(RaceSummary::FailReasonText(Why::LeftTheCourse, ""), "OFF THE COURSE");
  EXPECT_EQ(RaceSummary::FailReasonText(Why::None, "Bramble"), "") << "a failure given no reason shows none";
}

// Level 0 and mode -1 stand for nothing opened. The mode cannot use 0 for that, since 0 is free
// mode. The line break appears only when both parts do.
TEST(ResultTexts, AnnouncesWhatTheRaceOpenedEachOnItsLine) {
  EXPECT_EQ(RaceSummary::UnlockedText(6, keys::kModeMultiPlayer), "LEVEL 6 UNLOCKED\nRACE MODE UNLOCKED");
  EXPECT_EQ(RaceSummary::UnlockedText(0, keys::kModeTimeTrial), "TIME TRIAL MODE UNLOCKED");
  EXPECT_EQ(RaceSummary::UnlockedText(4, -1), "LEVEL 4 UNLOCKED");
  EXPECT_EQ(RaceSummary::UnlockedText(0, -1), "");
}

// Places are passed in counting from 1, unlike the indices the ranking returns.
TEST(ResultTexts, StandingRowsNameThePlaceAndTheCar) {
  EXPECT_EQ(RaceSummary::StandingName(1, Rival("Ash", 0, 0.0f)), "1  ASH");
  EXPECT_EQ(RaceSummary::StandingName(4, Player(0, 0.0f)), "4  YOU");
  EXPECT_EQ(RaceSummary::PositionText(2, 6), "2 / 6");
}

}  // namespace
}  // namespace game
