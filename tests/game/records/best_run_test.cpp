// The stored form of a best run: what goes in comes back (poses to within the stored precision), the time
// reads without the recording, and a damaged or foreign text reads as nothing or as a time without poses,
// never as a wrong run. Ghost poses between samples blend the two either side.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>

#include "game/race/best_run.h"
#include "support/case_name.h"

namespace game {
namespace {

// Builds the same run on every call. Each pose differs from the one before in position and
// rotation, so a decoder that drops, repeats or shifts samples is noticed.
BestRun SampleRun(int poses) {
  BestRun run;
  run.timeMs = 83417;
  run.carNumber = 3;
  // The car's version has its top bit set, so a signed 64-bit parse or a cut to 32 bits would not
  // bring it back.
  run.versions = {0x0123456789abcdefull, 0xfedcba9876543210ull};
  for (int i = 0; i < poses; ++i) {
    const float t = static_cast<float>(i);
    run.recording.Add({{-350.5f + t * 0.8f, 20.0f + std::sin(t * 0.1f), 1200.25f - t * 0.3f},
                       glm::angleAxis(t * 0.05f, glm::normalize(glm::vec3(0.1f, 1.0f, 0.05f)))});
  }
  return run;
}

TEST(BestRunText, RoundTripsTimeCarVersionsAndPoses) {
  const BestRun run = SampleRun(2700);
  const std::string text = EncodeBestRun(run);
  std::string reason;
  const auto back = DecodeBestRun(text, &reason);
  ASSERT_TRUE(back) << reason;
  EXPECT_EQ(back->timeMs, run.timeMs);
  EXPECT_EQ(back->carNumber, run.carNumber);
  EXPECT_EQ(back->versions.level, run.versions.level);
  EXPECT_EQ(back->versions.car, run.versions.car);
  ASSERT_EQ(back->recording.SampleCount(), run.recording.SampleCount());
  // The stride of 97 compares 28 of the 2700 samples, the last of them number 2619.
  for (size_t i = 0; i < run.recording.SampleCount(); i += 97) {
    const GhostPose& a = run.recording.samples()[i];
    const GhostPose& b = back->recording.samples()[i];
    EXPECT_LT(glm::length(a.positionM - b.positionM), 1e-4f) << i;
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored. The bound of 0.99999 allows about half a degree between the two.
    EXPECT_GT(std::abs(glm::dot(a.rotation, b.rotation)), 0.99999f) << i;
  }
  EXPECT_EQ(DecodeBestTimeMs(text), 83417);
  // A minute and a half of poses stays a modest store value.
  EXPECT_LT(text.size(), 80'000u);
}

struct DamageCase {
  const char* what;
  // Takes the text by value, so each case edits its own copy of a valid encoding.
  std::string (*damage)(std::string);
  bool keepsTime;
};

class DamagedRunText : public ::testing::TestWithParam<DamageCase> {};

// The 120 poses matter to the cases: the one that rewrites the announced count replaces exactly
// three digits.
TEST_P(DamagedRunText, ReadsAsNothingOrAsTheTimeAlone) {
  const std::string text = GetParam().damage(EncodeBestRun(SampleRun(120)));
  const auto run = DecodeBestRun(text);
  // Damage to the header must stop both decoders, so the time-only reader may not return a number
  // that the full one refuses.
  if (!GetParam().keepsTime) {
    EXPECT_FALSE(run) << GetParam().what;
    EXPECT_FALSE(DecodeBestTimeMs(text)) << GetParam().what;
    return;
  }
  ASSERT_TRUE(run) << GetParam().what;
  EXPECT_EQ(run->timeMs, 83417);
  EXPECT_TRUE(run->recording.Empty()) << GetParam().what << ": a damaged recording must not replay";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRunText,
    ::testing::Values(
        DamageCase{"empty", [](std::string) { return std::string(); }, false},
        DamageCase{"something else entirely", [](std::string) { return std::string("83417"); }, false},
        DamageCase{"a later format", [](std::string s) { return s.replace(7, 1, "2"); }, false},
        DamageCase{"header cut short", [](std::string s) { return s.substr(0, 30); }, false},
        DamageCase{"time not a number", [](std::string s) { return s.replace(s.find("time=") + 5, 1, "x"); }, false},
        DamageCase{"negative time", [](std::string s) { return s.replace(s.find("time=") + 5, 0, "-"); }, false},
        // A best of no time at all: no run could ever beat it, so no new best would ever be kept.
        DamageCase{"time of zero", [](std::string s) { return s.replace(s.find("time=") + 5, 5, "0"); }, false},
        DamageCase{"no steps between poses", [](std::string s) { return s.replace(s.find("steps=") + 6, 1, "0"); },
                   false},
        DamageCase{"a lifetime between poses",
                   [](std::string s) { return s.replace(s.find("steps=") + 6, 1, "99999999999"); }, false},
        DamageCase{"recording cut short", [](std::string s) { return s.substr(0, s.size() - 40); }, true},
        DamageCase{"one pose too few announced",
                   [](std::string s) { return s.replace(s.find("poses=") + 6, 3, "119"); }, true},
        DamageCase{"stray character in the recording",
                   [](std::string s) { return s.replace(s.size() / 2 + 40, 1, "*"); }, true},
        DamageCase{"recorded at another rate", [](std::string s) { return s.replace(s.find("steps=") + 6, 1, "6"); },
                   true}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return mud::test::CaseNameFrom(info.param.what); });

// Poses no car on the level could have: finite numbers all the same, but a ghost blending between them would
// leave the world (or reach infinity). The time stands, the recording is dropped; a time past the level's
// limit is no run on it at all.
TEST(BestRunText, PosesAndTimesOutsideTheLevelAreRefused) {
  RunLimits level;
  level.minM = {-600, -50, -600};
  level.maxM = {600, 400, 600};
  level.maxTimeMs = 120'000;
  struct Case {
    const char* what;
    glm::vec3 pose;
    int timeMs;
    const RunLimits* limits;  // null: no level known
    bool read, keepsPoses;
  };
  const Case cases[] = {
      {"inside", {-350, 20, 500}, 83417, &level, true, true},
      {"largest float", {3.3e38f, 20, 0}, 83417, nullptr, true, false},
      {"largest negative float", {0, -3.3e38f, 0}, 83417, &level, true, false},
      {"past the level's edge", {0, 20, 700}, 83417, &level, true, false},
      {"below the ground's floor", {0, -60, 0}, 83417, &level, true, false},
      {"past the level's time", {-350, 20, 500}, 120'001, &level, false, false},
      {"at the level's time", {-350, 20, 500}, 120'000, &level, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BestRun run = SampleRun(0);
    run.timeMs = c.timeMs;
    run.recording.Add({{-350, 20, 500}, {}});
    run.recording.Add({c.pose, {}});
    run.recording.Add({{-340, 20, 500}, {}});
    const std::string text = EncodeBestRun(run);
    const auto back = c.limits ? DecodeBestRun(text, nullptr, *c.limits) : DecodeBestRun(text);
    ASSERT_EQ(back.has_value(), c.read);
    EXPECT_EQ(DecodeBestTimeMs(text, c.limits ? c.limits->maxTimeMs : kMaxRunTimeMs).has_value(), c.read);
    if (!c.read) continue;
    EXPECT_EQ(back->timeMs, c.timeMs);
    EXPECT_EQ(back->recording.SampleCount(), c.keepsPoses ? 3u : 0u);
  }
}

// PoseAt takes fractional steps. Halfway between the two samples, x is (0 + 8) / 2 = 4, z is (0 -
// 4) / 2 = -2 and the turn is 45 of the 90 degrees. The last step itself still has a pose.
TEST(GhostRecording, BlendsBetweenSamplesAndEndsWithTheLast) {
  GhostRecording r;
  r.Add({{0, 0, 0}, glm::quat(1, 0, 0, 0)});
  r.Add({{8, 0, -4}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))});
  ASSERT_EQ(r.LastStep(), GhostRecording::kStepsPerSample);
  const auto mid = r.PoseAt(GhostRecording::kStepsPerSample / 2.0);
  ASSERT_TRUE(mid);
  EXPECT_LT(glm::length(mid->positionM - glm::vec3(4, 0, -2)), 1e-5f);
  EXPECT_NEAR(glm::degrees(glm::angle(mid->rotation)), 45.0f, 0.01f);
  EXPECT_TRUE(r.PoseAt(r.LastStep()));
  EXPECT_FALSE(r.PoseAt(r.LastStep() + 0.5)) << "past its end the ghost has finished";
  EXPECT_FALSE(r.PoseAt(-1.0));
  EXPECT_FALSE(GhostRecording().PoseAt(0.0));
}

// Hundredths are cut, not rounded: 83.417 s is 1 minute, 23 seconds and 41 hundredths.
TEST(RaceTime, ShowsMinutesSecondsAndHundredths) {
  EXPECT_EQ(RaceTimeText(0.0), "0:00.00");
  EXPECT_EQ(RaceTimeText(83.417), "1:23.41");
  EXPECT_EQ(RaceTimeText(59.999), "0:59.99") << "never rounded up into the next second";
  EXPECT_EQ(RaceTimeText(600.5), "10:00.50");
  EXPECT_EQ(RaceTimeText(-3.0), "0:00.00");
  // NaN fails every ordered comparison, so a plain check for values below zero would let it
  // through.
  EXPECT_EQ(RaceTimeText(NAN), "0:00.00");
}

}  // namespace
}  // namespace game
