// The replay file's bytes: everything a run holds comes back exactly (every frame length form, events,
// operations, controls, keyframes); and a file from outside is refused, by kind and with a reason, when it
// is not a replay, is of another format, is cut anywhere, runs on past its end, or holds a field out of its
// range or a count it cannot back with bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/replay/replay_file.h"

namespace game::replay {
namespace {

// Builds a keyframe that passes the decoder's range checks, so a case in OutOfRange can spoil one
// field and know that field caused the refusal. The step is mixed into the hash so that keyframes
// at different steps differ there too.
Keyframe KeyframeAt(uint32_t step, float x) {
  Keyframe k;
  k.step = step;
  k.positionM = {x, 2.5f, -7.25f};
  // Normalized because a rotation that is not of unit length is refused, as
  // KeyframeRotationNotUnit shows.
  k.rotation = glm::normalize(glm::quat(0.9f, 0.1f, 0.3f, -0.2f));
  k.velocityMps = {1.0f, -0.5f, 20.0f};
  k.angularVelocityRadps = {0.01f, 0.2f, -0.3f};
  k.engineRpm = 5200.0f;
  k.gear = 3;
  k.nitroBar = 62.5f;
  k.clockSeconds = 17.25f;
  // The comparison keeps the unsigned subtraction from wrapping: step 120 gives 0, where 120 - 480
  // would give a number near four billion. Step 600 would give 120.
  k.raceSteps = step > 480 ? step - 480 : 0;
  k.gatesPassed = 2;
  k.flags = keyframe_flag::kStarted;
  k.raceHash = 0x0123456789abcdefull + step;
  return k;
}

// A small run that uses every part of the format.
Replay Fixture() {
  // The cases below reach into this run by index (frames[3], frames[4], operations[1],
  // controls[1], keyframes[1]), so adding, dropping or reordering entries here changes what they
  // spoil.
  Replay r;
  Header& h = r.header;
  h.gameVersion = "0.1.0";
  h.level = "3";
  h.levelHash = 0xfeedfacecafebeefull;
  h.carNumber = 2;
  h.carHash = 42;
  h.garageHash = 43;
  h.seed = 300;
  h.mode = Mode::TimeTrial;
  h.assists.difficulty = 2;
  h.clock = {123.456, 130.5, 0.0031, 1.0f};
  h.outcome = Outcome::TimedOut;
  h.raceSteps = 100;
  h.finalHash = 0x5555aaaa5555aaaaull;
  AddFrame(r, 1.0 / 60.0, 0, {});
  AddFrame(r, 1.0 / 60.0, 0, {});
  AddFrame(r, 0.0167, 0, {});                                          // a window's frame, in ten-thousandths
  AddFrame(r, 0.0169, frame_event::kPause | frame_event::kBack, {});  // the next one, and a key
  // A length that is no round fraction, with both forms of operation: one without an argument and
  // one with. These are operations[0] and operations[1].
  AddFrame(r, 0.0123456789, 0, {{"GameManager.PauseButton", std::nullopt}, {"LevelSelection.LoadLevel", "3"}});
  // This is frames[4], since the two equal frames at the start share one entry. A third of a
  // second is accepted here, while the 0.5 that FrameLongerThanTheEnginesCap puts in its place is
  // refused.
  AddFrame(r, 1.0 / 3.0, frame_event::kUnfocused, {});
  // A frame of no length is valid; only a negative one is refused.
  AddFrame(r, 0.0, 0, {});
  // The inputs change at different steps, so the 130 steps fall into ten runs of unequal length,
  // starting at 0, 20, 40, 60, 77, 78, 80, 100, 101 and 120. The handbrake at step 77 alone makes
  // a run of one step.
  for (int i = 0; i < 130; ++i) {
    Controls c;
    c.throttle = i < 60 ? 1.0f : 0.5f;
    c.steer = i % 40 < 20 ? -0.25f : 0.75f;
    c.nitro = i > 100;
    c.handbrake = i == 77 ? 1.0f : 0.0f;
    AddControls(r, c);
  }
  // Must equal the number of control steps added above, and must not be less than raceSteps;
  // either mismatch makes the file damaged.
  h.outcomeSteps = 130;
  // Keyframes must be in ascending step order and none may lie past the last step, so with 130
  // steps a keyframe at 131 is refused.
  r.keyframes = {KeyframeAt(0, 1.0f), KeyframeAt(120, 2.0f)};
  return r;
}

// The counts are checked before encoding, so a change to the fixture or to the packing fails there
// and is not mistaken for a decoding error. Seven frames make six entries.
TEST(ReplayFile, EverythingComesBackExactly) {
  const Replay r = Fixture();
  ASSERT_EQ(r.FrameCount(), 7u);
  ASSERT_EQ(r.frames.size(), 6u) << "two alike frames make one run";
  ASSERT_EQ(r.StepCount(), 130u);
  const ReadResult back = Decode(Encode(r));
  ASSERT_TRUE(back.replay) << back.message;
  EXPECT_EQ(back.error, ReadError::kNone);
  EXPECT_TRUE(*back.replay == r);
  // The lengths bit for bit: a re-run given 0.01669999 for 0.0167 would step at other moments.
  for (size_t i = 0; i < r.frames.size(); ++i)
    EXPECT_EQ(std::bit_cast<uint64_t>(back.replay->frames[i].dtSeconds), std::bit_cast<uint64_t>(r.frames[i].dtSeconds)) << i;
}

// Equal neighbours are merged as they are added, not by the encoder: 10000 frames and 50000 steps
// already stand as one entry each before Encode runs.
TEST(ReplayFile, RunsPackRepeats) {
  Replay r;
  for (int i = 0; i < 10000; ++i) AddFrame(r, 1.0 / 60.0, 0, {});
  for (int i = 0; i < 50000; ++i) AddControls(r, {0.0f, 1.0f, 0.0f, 0.0f, false});
  r.header.outcomeSteps = 50000;
  r.header.level = "1";
  EXPECT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.controls.size(), 1u);
  EXPECT_LT(Encode(r).size(), 200u) << "a held throttle costs nothing per step";
}

// The bytes come from a function, so each input is built only when its own case runs; one of them
// is longer than the file size cap.
struct Refusal {
  const char* name;
  std::function<std::string()> bytes;
  ReadError error;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the struct's raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// Overwrites one byte of a valid file, leaving its length alone; `at` must lie inside the file.
// Offset 8 is the first byte after the magic, where the format number is read.
std::string Patched(size_t at, char value) {
  std::string b = Encode(Fixture());
  b[at] = value;
  return b;
}

class RefusedFile : public testing::TestWithParam<Refusal> {};

// Besides the kind of error, each refusal must carry a message that is not empty and fits on one
// line.
TEST_P(RefusedFile, NamesWhatIsWrong) {
  const ReadResult r = Decode(GetParam().bytes());
  EXPECT_FALSE(r.replay);
  EXPECT_EQ(r.error, GetParam().error) << r.message;
  EXPECT_FALSE(r.message.empty());
  EXPECT_EQ(r.message.find('\n'), std::string::npos) << "one line";
}

// The last case is a whole valid file with padding behind it, so it tells the size check from the
// one for trailing bytes: were the length not checked first, it would read as kDamaged, like
// ByteAfterTheEnd. Names serve as test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RefusedFile,
    testing::Values(Refusal{"Empty", [] { return std::string(); }, ReadError::kNotAReplay},
                    Refusal{"AnOldBestRunRecord", [] { return std::string("MUDRUN 1 time=83417 car=2\n"); }, ReadError::kNotAReplay},
                    Refusal{"MagicOnly", [] { return Encode(Fixture()).substr(0, 8); }, ReadError::kTruncated},
                    Refusal{"AnotherFormat", [] { return Patched(8, 9); }, ReadError::kUnknownFormat},
                    Refusal{"ByteAfterTheEnd", [] { return Encode(Fixture()) + "x"; }, ReadError::kDamaged},
                    Refusal{"LargerThanTheCap", [] { return Encode(Fixture()) + std::string(kMaxFileBytes, '\0'); },
                            ReadError::kTooBig}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayFile, EveryCutIsTruncated) {
  const std::string whole = Encode(Fixture());
  // Starts at 8, where the magic is whole and the file is known for a replay, and ends one byte
  // short of the full length.
  for (size_t n = 8; n < whole.size(); ++n) {
    const ReadResult r = Decode(std::string_view(whole).substr(0, n));
    ASSERT_FALSE(r.replay) << "cut at " << n << " of " << whole.size() << " read as whole";
    ASSERT_EQ(r.error, ReadError::kTruncated) << "cut at " << n << ": " << r.message;
  }
}

struct BadField {
  const char* name;
  std::function<void(Replay&)> spoil;
};

void PrintTo(const BadField& c, std::ostream* os) { *os << c.name; }

class OutOfRange : public testing::TestWithParam<BadField> {};

// Relies on Encode writing bad values as they are: the refusal has to come from Decode, and as
// kDamaged, since the bytes are complete.
TEST_P(OutOfRange, IsDamaged) {
  Replay r = Fixture();
  GetParam().spoil(r);
  const ReadResult back = Decode(Encode(r));
  EXPECT_FALSE(back.replay);
  EXPECT_EQ(back.error, ReadError::kDamaged) << back.message;
}

// A float for the float fields; the clock and frame lengths are doubles and use std::nan.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Fields, OutOfRange,
    testing::Values(
        BadField{"CarNumberZero", [](Replay& r) { r.header.carNumber = 0; }},
        BadField{"CarNumberPastTheGarage", [](Replay& r) { r.header.carNumber = kMaxCarNumber + 1; }},
        BadField{"ModeThree", [](Replay& r) { r.header.mode = static_cast<Mode>(3); }},
        BadField{"NoOutcome", [](Replay& r) { r.header.outcome = static_cast<Outcome>(0); }},
        BadField{"EmptyLevelId", [](Replay& r) { r.header.level.clear(); }},
        BadField{"LevelIdWithAControlByte", [](Replay& r) { r.header.level = "3\x1b[2J"; }},
        BadField{"RaceLongerThanTheRun", [](Replay& r) { r.header.raceSteps = r.header.outcomeSteps + 1; }},
        BadField{"StepsThatDoNotAddUp", [](Replay& r) { r.header.outcomeSteps += 1; }},
        BadField{"SteeringAssistFour", [](Replay& r) { r.header.assists.steering = 4; }},
        BadField{"ClockBeforeTheStart", [](Replay& r) { r.header.clock.scaledSeconds = -1.0; }},
        BadField{"ClockNotANumber", [](Replay& r) { r.header.clock.unscaledSeconds = std::nan(""); }},
        BadField{"SteerPastFullLock", [](Replay& r) { r.controls[0].controls.steer = 1.5f; }},
        BadField{"ThrottleNotANumber", [](Replay& r) { r.controls[1].controls.throttle = kNaN; }},
        BadField{"BrakeBelowZero", [](Replay& r) { r.controls[0].controls.brake = -0.1f; }},
        BadField{"FrameLongerThanTheEnginesCap", [](Replay& r) { r.frames[4].dtSeconds = 0.5; }},
        BadField{"FrameOfNegativeLength", [](Replay& r) { r.frames[4].dtSeconds = -0.01; }},
        BadField{"FrameNotANumber", [](Replay& r) { r.frames[4].dtSeconds = std::nan(""); }},
        BadField{"UnknownEvent", [](Replay& r) { r.frames[3].events = 64; }},
        BadField{"OperationWithoutAName", [](Replay& r) { r.operations[0].name.clear(); }},
        BadField{"OperationArgumentPastItsCap", [](Replay& r) { r.operations[1].argument = std::string(kMaxArgumentBytes + 1, '7'); }},
        BadField{"KeyframesOutOfOrder", [](Replay& r) { std::swap(r.keyframes[0], r.keyframes[1]); }},
        BadField{"KeyframePastTheLastStep", [](Replay& r) { r.keyframes[1].step = 131; }},
        BadField{"KeyframeCarFarOffTheMap", [](Replay& r) { r.keyframes[0].positionM.x = 1e7f; }},
        BadField{"KeyframeRotationNotUnit", [](Replay& r) { r.keyframes[0].rotation = glm::quat(2.0f, 0.0f, 0.0f, 0.0f); }},
        BadField{"KeyframeSpeedNotANumber", [](Replay& r) { r.keyframes[1].velocityMps.y = kNaN; }},
        BadField{"KeyframeUnknownFlag", [](Replay& r) { r.keyframes[1].flags = 16; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A count the file claims but cannot back with bytes reads as a cut file, before anything is allocated for it.
TEST(ReplayFile, HugeCountsAllocateNothing) {
  // With frames, controls and keyframes gone, the step counts must be 0 as well to agree with
  // them.
  Replay r = Fixture();
  r.frames.clear();
  r.operations.clear();
  r.controls.clear();
  r.keyframes.clear();
  r.header.outcomeSteps = 0;
  r.header.raceSteps = 0;
  const std::string empty = Encode(r);  // ends with the three section counts, all 0
  // Each count of 0 takes one byte. Checking this first makes sure that head, cut three bytes
  // shorter, ends exactly where the first section count begins.
  ASSERT_EQ(empty.substr(empty.size() - 3), std::string(3, '\0'));
  const std::string head = empty.substr(0, empty.size() - 3);
  // Seven bits to a byte, low ones first: four bytes give 28 set bits and 0x0f adds four more, so
  // the value is 4294967295, the largest in 32 bits.
  const std::string huge = "\xff\xff\xff\xff\x0f";  // about four billion
  // Puts the huge count in each of the three sections in turn, behind zero, one or two empty ones,
  // with no bytes after it.
  for (const std::string& bytes : {head + huge, head + std::string(1, '\0') + huge, head + std::string(2, '\0') + huge}) {
    const ReadResult back = Decode(bytes);
    EXPECT_FALSE(back.replay);
    EXPECT_EQ(back.error, ReadError::kTruncated) << back.message;
  }
  // One run may not stand for more steps than a replay holds, however few bytes it takes.
  const std::string manySteps = head + std::string(1, '\0') + "\x01" "\xe0\xff\xff\xff\x0f" + std::string(1, '\0');
  const ReadResult back = Decode(manySteps);
  EXPECT_FALSE(back.replay);
  // Damaged, not truncated: the one control run is there in full and the keyframe count follows
  // it, so no bytes are missing.
  EXPECT_EQ(back.error, ReadError::kDamaged) << back.message;
}

}  // namespace
}  // namespace game::replay
