// Reading a house-ad profile: fields left out keep the defaults, each bad value or unknown field is refused
// naming the field, and the two built-in profiles keep the timings the game promises.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "packages/ads/house_ad_profile.h"

namespace mud::ads {
namespace {

// Pins down what callers may rely on from the two profile factories, ParseHouseAdProfile and
// LoadHouseAdProfile. Parsing reports through three channels, a bool result, the profile passed in
// and an error string, and the tests check them together. Accepted input is tried with one profile
// parsed into twice, while refused input is a table of rows run through a single parameterized
// body. Loading is tested last, with real paths, and is expected to put the path in front of the
// parser's own message.
TEST(HouseAdProfile, TheBuiltInProfilesKeepTheirPromises) {
  const HouseAdProfile d = HouseAdProfile::Default();
  EXPECT_EQ(d.fillRate, 1.0);
  EXPECT_LE(d.maxLoadSeconds, 2.0);
  EXPECT_LE(d.minLoadSeconds, d.maxLoadSeconds);
  EXPECT_LE(d.closeDelaySeconds, 5.0);
  EXPECT_LE(d.videoSeconds, 30.0);
  EXPECT_EQ(d.rewardType, "coins");
  EXPECT_EQ(d.rewardAmount, 1.0);
  EXPECT_GE(d.interstitialPacingSeconds, 180.0) << "at most one interstitial per three minutes of play";
  // With a fill rate of 0 the failure message has to be there to show; the parser likewise refuses
  // an empty one.
  const HouseAdProfile none = HouseAdProfile::NeverFills();
  EXPECT_EQ(none.fillRate, 0.0);
  EXPECT_FALSE(none.failureMessage.empty());
}

TEST(HouseAdProfile, ReadsEveryFieldAndKeepsDefaultsForTheRest) {
  HouseAdProfile p;
  std::string error;
  // ASSERT stops the test here on failure, since the checks on p below would mean nothing after a
  // refused parse.
  ASSERT_TRUE(ParseHouseAdProfile(R"({"fillRate": 0.25, "loadLatencySeconds": [0.1, 3], "videoSeconds": 8})", p, error))
      << error;
  EXPECT_EQ(p.fillRate, 0.25);
  // Exact equality with 0.1 holds only while the value stays a double; passing through float would
  // round it differently.
  EXPECT_EQ(p.minLoadSeconds, 0.1);
  EXPECT_EQ(p.maxLoadSeconds, 3.0);
  EXPECT_EQ(p.videoSeconds, 8.0);
  EXPECT_EQ(p.closeDelaySeconds, HouseAdProfile::Default().closeDelaySeconds);
  // The same p is parsed into again, so the 0.25 fill rate from the first text is still in it. A
  // single latency number sets both ends of the range, here 0 and 0. Zero is valid for latency,
  // close delay and pacing, though the table below has it refused for video length and reward
  // amount.
  ASSERT_TRUE(ParseHouseAdProfile(R"({"loadLatencySeconds": 0, "failureMessage": "Server busy", "closeDelaySeconds": 0,
                                      "rewardType": "gems", "rewardAmount": 2.5, "interstitialPacingSeconds": 0})",
                                  p, error))
      << error;
  EXPECT_EQ(p.minLoadSeconds, 0.0);
  EXPECT_EQ(p.maxLoadSeconds, 0.0);
  EXPECT_EQ(p.failureMessage, "Server busy");
  EXPECT_EQ(p.closeDelaySeconds, 0.0);
  EXPECT_EQ(p.rewardType, "gems");
  EXPECT_EQ(p.rewardAmount, 2.5);
  EXPECT_EQ(p.interstitialPacingSeconds, 0.0);
  EXPECT_EQ(p.fillRate, 1.0) << "each parse starts from the defaults";
}

struct BadProfile {
  const char* name;
  const char* json;
  const char* field;  // named in the error
};

class BadProfiles : public ::testing::TestWithParam<BadProfile> {};

TEST_P(BadProfiles, AreRefusedNamingTheFieldAndLeaveTheProfileAlone) {
  HouseAdProfile p;
  // A value set beforehand shows whether a refused parse wrote anything: the row with 500 seconds
  // must still leave 9 here.
  p.videoSeconds = 9;
  std::string error;
  EXPECT_FALSE(ParseHouseAdProfile(GetParam().json, p, error));
  EXPECT_NE(error.find(GetParam().field), std::string::npos) << error;
  EXPECT_EQ(p.videoSeconds, 9.0);
  // The message goes to the terminal as it is: one short printable line, whatever the file held.
  EXPECT_LE(error.size(), 400u) << error;
  // The unsigned type matters: as a signed char, UTF-8 bytes from 0x80 up would be negative and
  // fail the 0x20 test.
  for (unsigned char c : error) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << error;
}

// BadProfile stores bare pointers, so the strings behind c_str() need namespace scope to outlive
// the table. The 5000-character name must come back cut short, as k's followed by "...", to fit
// the 400-byte limit on messages.
const std::string kLongUnknownField = "{\"" + std::string(5000, 'k') + "\": 1}";
// A raw control byte inside a long string is a syntax error whose message would quote the string.
const std::string kControlByteInALongString = "{\"failureMessage\": \"" + std::string(3000, 'm') + "\x01\"}";

INSTANTIATE_TEST_SUITE_P(
    Table, BadProfiles,
    ::testing::Values(BadProfile{"NotJson", "not json", "JSON"}, BadProfile{"NotAnObject", "[1, 2]", "object"},
                      BadProfile{"FillRateAboveOne", R"({"fillRate": 1.5})", "fillRate"},
                      BadProfile{"FillRateNotANumber", R"({"fillRate": "all"})", "fillRate"},
                      BadProfile{"LatencyNegative", R"({"loadLatencySeconds": -1})", "loadLatencySeconds"},
                      BadProfile{"LatencyRangeBackwards", R"({"loadLatencySeconds": [2, 1]})", "loadLatencySeconds"},
                      BadProfile{"LatencyRangeOfOne", R"({"loadLatencySeconds": [1]})", "loadLatencySeconds"},
                      BadProfile{"LatencyTooLong", R"({"loadLatencySeconds": 1000})", "loadLatencySeconds"},
                      BadProfile{"VideoOfNoLength", R"({"videoSeconds": 0})", "videoSeconds"},
                      BadProfile{"VideoTooLong", R"({"videoSeconds": 500})", "videoSeconds"},
                      BadProfile{"CloseDelayTooLong", R"({"closeDelaySeconds": 90})", "closeDelaySeconds"},
                      BadProfile{"FailureMessageEmpty", R"({"failureMessage": ""})", "failureMessage"},
                      BadProfile{"FailureMessageOfTwoLines", "{\"failureMessage\": \"two\\nlines\"}", "failureMessage"},
                      BadProfile{"RewardTypeNotAString", R"({"rewardType": 3})", "rewardType"},
                      BadProfile{"RewardAmountZero", R"({"rewardAmount": 0})", "rewardAmount"},
                      BadProfile{"PacingNegative", R"({"interstitialPacingSeconds": -5})", "interstitialPacingSeconds"},
                      BadProfile{"PacingOverAnHour", R"({"interstitialPacingSeconds": 86400})", "interstitialPacingSeconds"},
                      BadProfile{"UnknownField", R"({"filRate": 1})", "filRate"},
                      BadProfile{"UnknownFieldWithALongName", kLongUnknownField.c_str(), "kkkkkkkkkk..."},
                      BadProfile{"UnknownFieldWithControlBytes", "{\"fill\\u001b[2JRate\": 1}", "fill\\x1b[2JRate"},
                      BadProfile{"SyntaxErrorInALongString", kControlByteInALongString.c_str(), "JSON"},
                      BadProfile{"NumberTooLarge", R"({"videoSeconds": 1e999})", "videoSeconds: the number 1e999 is too large"},
                      BadProfile{"NestedTooDeep",
                                 "{\"fillRate\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
                                 "nested deeper than 64 levels"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HouseAdProfile, AFileThatCannotBeReadIsNamed) {
  HouseAdProfile p;
  std::string error;
  EXPECT_FALSE(LoadHouseAdProfile("/nonexistent/profile.json", p, error));
  EXPECT_NE(error.find("/nonexistent/profile.json"), std::string::npos);
  const auto path = std::filesystem::temp_directory_path() / "mudlark-ads-profile-test.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load below opens the file.
  std::ofstream(path) << R"({"videoSeconds": "long"})";
  EXPECT_FALSE(LoadHouseAdProfile(path.string(), p, error));
  EXPECT_NE(error.find(path.string() + ": videoSeconds"), std::string::npos) << error;
  std::filesystem::remove(path);
  // A directory (or FIFO) given as the profile is refused, not read (or waited on) forever.
  EXPECT_FALSE(LoadHouseAdProfile(std::filesystem::temp_directory_path().string(), p, error));
  EXPECT_NE(error.find("(a directory)"), std::string::npos) << error;
}

}  // namespace
}  // namespace mud::ads
