// How the game reads its validator's table when it proves a custom level in a helper copy of itself: the
// first data problem under an INVALID row, every race row counted for the progress bar whatever the scene
// is called, and the first race that did not finish told in the mode screen's words.
#include "app/tools/level_tool_processes.h"

#include <gtest/gtest.h>

namespace mud::app {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> lines;
  int races;
  std::string reason;
};

class ReadingTheTable : public testing::TestWithParam<Case> {};

TEST_P(ReadingTheTable, GivesProgressAndTheReason) {
  ValidatorReading reading;
  for (const std::string& line : GetParam().lines) reading.Read(line);
  EXPECT_EQ(reading.races, GetParam().races);
  EXPECT_EQ(reading.Reason(), GetParam().reason);
}

const char* const kHeader = "  level           mode         outcome        race s   margin s  note";

INSTANTIATE_TEST_SUITE_P(
    Rows, ReadingTheTable,
    testing::Values(
        Case{"all_completed",
             {"Level data", "  my-track.json  Rusty Wash           1710     479     25   0.42   57.0    41ms  ok", "", "Autopilot races",
              kHeader, "  Custom my-track free         completed        78.5          -  ",
              "  Custom my-track multiplayer  completed        78.5       +4.0  ",
              "  Custom my-track time-trial   completed        78.5      +17.6  "},
             3,
             ""},
        Case{"data_problem",
             {"  broken.json    -                       0       0      0   0.00    0.0     3ms  INVALID",
              "    broken.json: timing.levelTime: missing", "    broken.json: timing.levelTyme: unknown field",
              "  Custom broken free         no scene          0.0          -  the scene did not build (see the log)"},
             1,
             "broken.json: timing.levelTime: missing"},
        Case{"rival_won",
             {kHeader, "  Custom free ride free         completed        60.0          -  ",
              "  Custom free ride multiplayer  failed           58.1       -2.1  Opponent2 won",
              "  Custom free ride time-trial   unfinished      420.0      +0.0  "},
             3,
             "race could not be finished: failed (Opponent2 won)"},
        Case{"clock_ran_out",
             {"  Custom a  free         completed        60.0          -  ", "  Custom a  multiplayer  completed        60.0       +1.0  ",
              "  Custom a  time-trial   failed           55.0      -0.0  "},
             3,
             "time trial could not be finished: failed"},
        Case{"not_a_row", {"candidate 1: passed", "All levels valid and completed in every mode.", ""}, 0, ""}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mud::app
