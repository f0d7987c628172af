// The race controller from the scene's first frame to the start, and while racing: the chosen car, the
// mode flags, the sound and vibration settings, the HUD, pause and resume, and the start countdown.
#include "game/race/start_countdown.h"
#include "race_fixture.h"

#include <algorithm>

namespace game::test {
namespace {

// Suite for the tests without parameters. The parameterised suites below derive from the fixture
// separately because their case types differ.
class RaceController : public RaceFixture {};

// selectedVehicle is the value put in the store, racedCar the number of the car expected on the
// track. The two differ where the stored number names no car.
struct CarChoiceCase {
  int selectedVehicle;
  int racedCar;
};
class CarChoice : public RaceFixture, public ::testing::WithParamInterface<CarChoiceCase> {};

// The expected car is checked from several sides: the number, the visible object, the activeCar
// reference, the car that gets righted and the camera's target. A fallback that fixed just one of
// them would race one car and steer or film another.
TEST_P(CarChoice, ActivatesOnlyTheChosenCarAndFallsBackToCarOne) {
  const auto c = GetParam();
  EnterRace(0, 1, c.selectedVehicle);
  EXPECT_EQ(Gm()->currentCar, c.racedCar);
  // Walks through the cars of the scene, so a second car left visible fails as surely as a missing
  // one.
  for (int n = 1; n <= setup.carCount; ++n) EXPECT_EQ(Shown("Car" + std::to_string(n)), n == c.racedCar) << n;
  EXPECT_EQ(Gm()->activeCar.Get(), Obj("Car" + std::to_string(c.racedCar)));
  EXPECT_EQ(store->GetInt(keys::kSelectedVehicle), c.selectedVehicle) << "the stored choice is not rewritten";
  // Runs past the camera's takeover at three and a half seconds, because the camera target checked
  // below is recorded by then.
  Run(3.6);
  Gm()->ResetButton();
  EXPECT_EQ(Car(c.racedCar)->resets, 1) << "the reset rights the car being raced";
  // Comparing the whole list also proves that the camera was given a target exactly once, with no
  // earlier aim at a different car.
  EXPECT_EQ(cameraTargets, std::vector<std::string>{"Car" + std::to_string(c.racedCar)});
}

// 3 is kept but 4, one past it, falls back to car 1, as do 0, the negative number and 99. Together
// they probe both ends of the valid range.
INSTANTIATE_TEST_SUITE_P(Cases, CarChoice,
                         ::testing::Values(CarChoiceCase{1, 1}, CarChoiceCase{3, 3}, CarChoiceCase{0, 1},
                                           CarChoiceCase{99, 1}, CarChoiceCase{-2, 1}, CarChoiceCase{4, 1}),
                         [](const auto& info) {
                           // GoogleTest accepts no minus sign in a test name, so the sign is
                           // spelled out: a stored -2 that races car 1 becomes
                           // "StoredMinus2RacesCar1".
                           const int stored = info.param.selectedVehicle;
                           return "Stored" + (stored < 0 ? "Minus" + std::to_string(-stored) : std::to_string(stored)) +
                                  "RacesCar" + std::to_string(info.param.racedCar);
                         });

// The three flags are what the controller should report for the stored mode; the last two fields
// say whether the timer and the opponents' objects should be visible.
struct ModeCase {
  int mode;
  bool single, multi, timeTrial;
  bool timerShown, opponentsShown;
};
class ModeFlags : public RaceFixture, public ::testing::WithParamInterface<ModeCase> {};

// Flags and visible objects are checked separately, since mode 5 sets none of the flags yet leaves
// both objects showing.
TEST_P(ModeFlags, FollowTheStoredMode) {
  const auto c = GetParam();
  EnterRace(c.mode, 7);
  EXPECT_EQ(Gm()->isSinglePlayerMode, c.single);
  EXPECT_EQ(Gm()->isMultiPlayerMode, c.multi);
  EXPECT_EQ(Gm()->isTimeTrialMode, c.timeTrial);
  EXPECT_EQ(Shown("timer"), c.timerShown);
  EXPECT_EQ(Shown("multiPlayerModeObjects"), c.opponentsShown);
  EXPECT_TRUE(analytics.WasSent("UI_Navigation:Gameplay_Screen:Selected_Mode" + std::to_string(c.mode) + ":LevelNo_7"));
}

// Both mode objects are shown in the fixture's scene, so "any other" leaves them shown.
INSTANTIATE_TEST_SUITE_P(Cases, ModeFlags,
                         ::testing::Values(ModeCase{0, true, false, false, false, false},
                                           ModeCase{1, false, true, false, false, true},
                                           ModeCase{2, false, false, true, true, false},
                                           ModeCase{5, false, false, false, true, true}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

// With nothing stored, both settings read as 0, which means on. The volume is zeroed first so that
// the expected 1 can only come from the race setting it.
TEST_F(RaceController, FreshStoreStartsWithSoundAndNoOffIndicators) {
  audio->SetVolume(0.0f);  // left over from a silent menu, say
  EnterRace(0, 1);
  EXPECT_TRUE(Gm()->isSoundOn);
  EXPECT_FLOAT_EQ(Volume(), 1.0f);
  EXPECT_FALSE(Shown("soundOffLine"));
  EXPECT_FALSE(Shown("vibrateOffLine"));
}

// The stored values are "off" flags: 0 is on, anything else is off. Sound starts at 2 to show that
// the test is for non-zero and not for 1.
TEST_F(RaceController, AnyNonZeroSettingCountsAsOff) {
  store->SetInt(keys::kSound, 2);
  store->SetInt(keys::kVibration, 1);
  EnterRace(0, 1);
  EXPECT_FALSE(Gm()->isSoundOn);
  EXPECT_FLOAT_EQ(Volume(), 0.0f);
  EXPECT_TRUE(Shown("soundOffLine"));
  EXPECT_TRUE(Shown("vibrateOffLine"));
  // The toggle turns a stored 2 into 0, not into 1 or 3, so one press is enough to bring the sound
  // back from an odd value.
  Gm()->SoundButton();
  EXPECT_EQ(store->GetInt(keys::kSound), 0);
  EXPECT_FLOAT_EQ(Volume(), 1.0f);
  EXPECT_FALSE(Shown("soundOffLine"));
  Gm()->VibrateButton();
  EXPECT_EQ(store->GetInt(keys::kVibration), 0);
  EXPECT_FALSE(Shown("vibrateOffLine"));
  Gm()->VibrateButton();
  EXPECT_EQ(store->GetInt(keys::kVibration), 1);
  EXPECT_TRUE(Shown("vibrateOffLine"));
}

// The leftover slow time scale must be back at 1 in the first frame; otherwise the wait for the
// start, which runs on scaled time, would drag on at three tenths of its speed.
TEST_F(RaceController, FirstFrameSetsUpTheWaitingRace) {
  setup.levelTime = 90.7f;
  engine.time().SetTimeScale(0.3f);  // left over from a failed race
  EnterRace(2, 7);
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
  EXPECT_EQ(TextOf("timeRemainingText"), " 90Sec");
  EXPECT_FALSE(Shown("gamePanel"));
  EXPECT_FALSE(Shown("cam"));
  EXPECT_TRUE(Shown("startPanel"));
  EXPECT_FALSE(Gm()->isGameStarted);
  EXPECT_EQ(Gm()->currentLevel, 7);
  // Stops the test here if nothing was sent, because front() on an empty container is undefined
  // behaviour.
  ASSERT_FALSE(analytics.Events().empty());
  EXPECT_EQ(analytics.Events().front().name, "UI_Navigation:Gameplay_Screen:Selected_Mode2:LevelNo_7");
}

// startedBeforeCamera tells which comes first: a delay of 2 s starts the race before the camera
// takes over at 3.5 s, a delay of 5 s starts it afterwards.
struct StartTimingCase {
  float gameStartTime;
  bool startedBeforeCamera;
};
class StartTiming : public RaceFixture, public ::testing::WithParamInterface<StartTimingCase> {};

// The checks at 3.4 s and 3.6 s bracket the camera's takeover. With a delay of 5 s the start panel
// is still up at that point; the last run reaches 5.6 s, by which time both cases have started.
TEST_P(StartTiming, FollowCameraTakesOverAtThreeAndAHalfSecondsWhateverTheStartDelay) {
  setup.gameStartTime = GetParam().gameStartTime;
  EnterRace(0, 1);
  Run(3.4);
  EXPECT_FALSE(Shown("cam"));
  EXPECT_EQ(Gm()->isGameStarted, GetParam().startedBeforeCamera);
  Run(0.2);
  EXPECT_TRUE(Shown("cam"));
  EXPECT_EQ(Shown("startPanel"), !GetParam().startedBeforeCamera);
  Run(2.0);
  EXPECT_TRUE(Gm()->isGameStarted);
  EXPECT_FALSE(Shown("startPanel"));
  EXPECT_TRUE(Shown("gamePanel"));
  EXPECT_TRUE(Shown("backGroundMusic"));
  EXPECT_EQ(camHandOvers, 1) << "StartGame ends by handing the camera to the nitro";
  EXPECT_EQ(Cues(AudioScript::Cue::Click), 1) << "the start plays one click";
}

INSTANTIATE_TEST_SUITE_P(Cases, StartTiming, ::testing::Values(StartTimingCase{5.0f, false}, StartTimingCase{2.0f, true}),
                         [](const auto& info) {
                           // The cast to int gives "5"; to_string on the float would give
                           // "5.000000", and a dot is not allowed in a test name.
                           return "StartAfter" + std::to_string(static_cast<int>(info.param.gameStartTime)) + "Seconds";
                         });

// Speed goes in as metres per second and comes out times 3.6, without sign and with the fraction
// cut: 12.9 gives 46.44 and shows 46, while 55.55 gives 199.98 and shows 199, not 200. Reverse
// gear -1 shows as 1.
struct HudCase {
  const char* name;
  float speedMps;
  int gear;
  const char* speedText;
  const char* gearText;
};
class Hud : public RaceFixture, public ::testing::WithParamInterface<HudCase> {};

TEST_P(Hud, ShowsWholeKilometresPerHourAndGearWithoutSign) {
  const auto c = GetParam();
  EnterStartedRace(0, 1);
  // The car's values are set after the start, then a single frame lets the controller copy them
  // into the texts.
  Car(1)->speedMps = c.speedMps;
  Car(1)->gear = c.gear;
  Frames(1);
  EXPECT_EQ(TextOf("carSpeedText"), c.speedText);
  EXPECT_EQ(TextOf("gearText"), c.gearText);
}

INSTANTIATE_TEST_SUITE_P(Cases, Hud,
                         ::testing::Values(HudCase{"ThirdGear", 12.9f, 3, "46  KM / H", "3 "},
                                           HudCase{"Reversing", -5.0f, -1, "18  KM / H", "1 "},
                                           HudCase{"RollingBackSlowlyIsNoMinusZero", -0.2f, 0, "0  KM / H", "0 "},
                                           HudCase{"SecondGear", 10.0f, 2, "36  KM / H", "2 "},
                                           HudCase{"SixthGear", 55.55f, 6, "199  KM / H", "6 "}),
                         [](const auto& info) { return std::string(info.param.name); });

// At 1 s the race is still waiting, so the text is empty. By 3.1 s it has started and 20 m/s reads
// 72. After the failure 5 m/s would read 18, so a text still at 72 proves that writing has
// stopped.
TEST_F(RaceController, HudIsNotWrittenBeforeTheStartNorAfterTheEnd) {
  EnterRace(0, 1);
  Car(1)->speedMps = 20;
  Run(1.0);
  EXPECT_EQ(TextOf("carSpeedText"), "");
  Run(2.1);
  EXPECT_EQ(TextOf("carSpeedText"), "72  KM / H");
  Gm()->LevelFailed();
  Car(1)->speedMps = 5;
  Frames(3);
  EXPECT_EQ(TextOf("carSpeedText"), "72  KM / H");
}

TEST_F(RaceController, PauseBeforeTheStartOrAfterTheEndDoesNothing) {
  // Counted before the race is entered, so the comparison at the end covers the whole test: the
  // entry, both ignored presses and the completion.
  const auto requests = InterstitialAsks();
  EnterRace(0, 1);
  Gm()->PauseButton();
  EXPECT_FALSE(Gm()->isGamePaused);
  EXPECT_FALSE(Shown("pausePanel"));
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
  // Lets the start delay pass, so that the second press meets a race that has started and then
  // ended, not one still waiting.
  Run(3.1);
  Gm()->LevelCompleted();
  Gm()->PauseButton();
  EXPECT_FALSE(Gm()->isGamePaused);
  EXPECT_FALSE(Shown("pausePanel"));
  EXPECT_FALSE(analytics.WasSent("UI_Navigation:Gameplay_Screen:Pause_Screen_Opened"));
  EXPECT_EQ(InterstitialAsks(), requests);
}

// The second press must change nothing: one event and one ad request are expected for two presses.
TEST_F(RaceController, PauseFreezesTheRaceAndResumeRestoresIt) {
  setup.levelTime = 30.0f;
  EnterStartedRace(2, 1);
  const auto requests = InterstitialAsks();
  Gm()->PauseButton();
  Gm()->PauseButton();  // already paused: ignored
  EXPECT_TRUE(Gm()->isGamePaused);
  EXPECT_TRUE(Shown("pausePanel"));
  EXPECT_FLOAT_EQ(TimeScale(), 0.0f);
  EXPECT_FLOAT_EQ(Volume(), 0.0f);
  EXPECT_EQ(analytics.CountOf("UI_Navigation:Gameplay_Screen:Pause_Screen_Opened"), 1);
  EXPECT_EQ(InterstitialAsks(), requests + 1) << "one interstitial per pause";
  // Read after the pause, so it serves twice: the clock must equal it after two paused seconds and
  // be below it one second after resuming.
  const float clock = Gm()->levelTime;
  Run(2.0);
  EXPECT_FLOAT_EQ(Gm()->levelTime, clock) << "the clock stands still while paused";
  Gm()->ResumeButton();
  EXPECT_FALSE(Gm()->isGamePaused);
  EXPECT_FALSE(Shown("pausePanel"));
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
  EXPECT_FLOAT_EQ(Volume(), 1.0f);
  EXPECT_TRUE(analytics.WasSent("UI_Navigation:Gameplay_Screen:Resume_Button_Pressed"));
  Run(1.0);
  EXPECT_LT(Gm()->levelTime, clock);
}

// soundBefore is the stored flag, where 0 means sound on. toggles is the number of presses of the
// sound button between pause and resume.
struct PausedSoundCase {
  const char* name;
  int soundBefore;
  int toggles;
  float volumeWhilePaused;
  float volumeAfterResume;
};
class SoundWhilePaused : public RaceFixture, public ::testing::WithParamInterface<PausedSoundCase> {};

// Pausing mutes the output without touching the setting, and resuming sets the volume from the
// setting. A press while paused applies the new setting straight away: stored 1 with one press
// becomes 0 and is heard during the pause, while stored 0 with one press becomes 1 and stays
// silent after the resume.
TEST_P(SoundWhilePaused, TakesEffectAtOnceAndSurvivesTheResume) {
  const auto c = GetParam();
  store->SetInt(keys::kSound, c.soundBefore);
  EnterStartedRace(0, 1);
  Gm()->PauseButton();
  for (int i = 0; i < c.toggles; ++i) Gm()->SoundButton();
  EXPECT_FLOAT_EQ(Volume(), c.volumeWhilePaused);
  Gm()->ResumeButton();
  EXPECT_FLOAT_EQ(Volume(), c.volumeAfterResume);
  EXPECT_EQ(Shown("soundOffLine"), c.volumeAfterResume == 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundWhilePaused,
                         ::testing::Values(PausedSoundCase{"PauseSilencesResumeRestores", 0, 0, 0.0f, 1.0f},
                                           PausedSoundCase{"OffWhilePausedStaysOff", 0, 1, 0.0f, 0.0f},
                                           PausedSoundCase{"OnWhilePausedIsHeardAtOnce", 1, 1, 1.0f, 1.0f},
                                           PausedSoundCase{"OffBeforeStaysSilentAfterResume", 1, 0, 0.0f, 0.0f},
                                           PausedSoundCase{"OffAndOnAgain", 0, 2, 1.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The running clock and the final time differ below a minute: 9.2 s is "0 : 9 " on the clock but "
// 0:09" as a final time. From a minute on they differ by the leading space alone.
struct ClockTextCase {
  const char* name;
  float seconds;
  const char* clock;
  const char* finalTime;
};
class ClockTexts : public ::testing::TestWithParam<ClockTextCase> {};

// Fractions are cut, not rounded, so 59.99 s stays at 59 and does not turn into a minute; 125.9 s
// is two minutes and five seconds.
TEST_P(ClockTexts, MinutesOnlyFromSixtySeconds) {
  EXPECT_EQ(GameManager::ClockText(GetParam().seconds), GetParam().clock);
  EXPECT_EQ(GameManager::FinalTimeText(GetParam().seconds), GetParam().finalTime);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockTexts,
                         ::testing::Values(ClockTextCase{"UnderAMinute", 45.7f, "0 : 45 ", " 0:45"},
                                           ClockTextCase{"SingleDigitSeconds", 9.2f, "0 : 9 ", " 0:09"},
                                           ClockTextCase{"JustUnderAMinute", 59.99f, "0 : 59 ", " 0:59"},
                                           ClockTextCase{"OneMinute", 60.0f, "1:00", " 1:00"},
                                           ClockTextCase{"TwoMinutesAndFive", 125.9f, "2:05", " 2:05"},
                                           ClockTextCase{"TenMinutes", 600.0f, "10:00", " 10:00"},
                                           ClockTextCase{"Zero", 0.0f, "0 : 0 ", " 0:00"},
                                           // never a minus sign
                                           ClockTextCase{"JustBelowZero", -0.3f, "0 : 0 ", " 0:00"},
                                           ClockTextCase{"BelowZero", -1.7f, "0 : 0 ", " 0:00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InitialClockText, CutsTheFraction) {
  EXPECT_EQ(GameManager::InitialClockText(90.7f), " 90Sec");
  EXPECT_EQ(GameManager::InitialClockText(90.0f), " 90Sec");
}

// Below ten seconds the clock text pulses beat after beat: each beat plays to its end before the next one
// starts (restarted every frame, it would never show).
TEST_F(RaceController, ClockPulsesBeatAfterBeatBelowTenSecondsOnly) {
  setup.levelTime = 10.05f;
  EnterStartedRace(2, 1);
  auto* pulse = Obj("timeRemainingText")->GetComponent<mud::ui::AnimationPlayer>();
  pulse->clips[0].lengthSeconds = 0.5f;  // the beat it played when shown ends now
  Frames(1);
  // Running: the clip time only grows, so no restart happens while the time is 10 or more.
  float last = pulse->clipTime();
  // The frame limit keeps a clock that has stopped from looping here for ever.
  for (int frame = 0; Gm()->levelTime >= 10.0f; ++frame) {
    ASSERT_LT(frame, 60) << "the clock must run down from 10.05 s in a few frames";
    Frames(1);
    // Checked again after the frame because that frame may be the one that crosses ten; the checks
    // inside hold for the time above it.
    if (Gm()->levelTime >= 10.0f) {
      EXPECT_GE(pulse->clipTime(), last);
      EXPECT_FALSE(pulse->isPlaying());
    }
    last = pulse->clipTime();
  }
  Frames(1);  // this frame's clock step saw 9.98...: a beat starts
  // The clip time is still exactly 0 because the pulse had already taken its step in this frame
  // when the clock started the beat.
  EXPECT_EQ(pulse->clipTime(), 0.0f);
  EXPECT_TRUE(pulse->isPlaying());
  int beats = 1;
  float longest = 0.0f;
  last = 0.0f;
  for (int frame = 0; frame < 120; ++frame) {  // two seconds
    Frames(1);
    // A clip time that drops is the sign of a restart, since within a beat it only grows.
    if (pulse->clipTime() < last) {
      ++beats;
      // The pulse steps before the clock in a frame: the beat ends and the next starts in the same frame.
      EXPECT_GE(last, 0.5f - kFrame - 1e-4) << "a new beat only once the last one has ended";
    }
    longest = std::max(longest, pulse->clipTime());
    last = pulse->clipTime();
  }
  EXPECT_GE(longest, 0.45f) << "each beat is seen whole";
  // Two seconds hold about four half-second beats; asking for three leaves room for the frames at
  // the edges.
  EXPECT_GE(beats, 3);
  Gm()->levelTime += 15.0f;  // a checkpoint bonus lifts it to about 22 s
  // One second is longer than a beat, so the beat under way when the bonus came has ended, and the
  // time is still far above ten.
  Run(1.0);
  EXPECT_FALSE(pulse->isPlaying()) << "no more beats once the time is up again";
}

// The clock's last ten seconds tick, once as it reaches each whole second, and not again after a
// checkpoint's bonus has lifted it until it comes down to ten once more.
TEST_F(RaceController, TheLastTenSecondsTickOnceEach) {
  setup.levelTime = 12.5f;
  EnterStartedRace(2, 1);
  // Ticks are counted from here, so the sums below do not depend on cues played earlier.
  const int start = Cues(AudioScript::Cue::ClockTick);
  RunUntil([this] { return Gm()->levelTime < 10.0f; }, 5.0);
  EXPECT_EQ(Cues(AudioScript::Cue::ClockTick) - start, 1) << "10 s left: the first tick";
  RunUntil([this] { return Gm()->levelTime < 5.0f; }, 6.0);
  EXPECT_EQ(Cues(AudioScript::Cue::ClockTick) - start, 6) << "10, 9, 8, 7, 6 and 5";
  // Lifts the clock from just under 5 s to just under 20 s; after the 3 s run it is near 17 s,
  // still clear of the ticking range.
  Gm()->levelTime += 15.0f;
  Run(3.0);
  EXPECT_EQ(Cues(AudioScript::Cue::ClockTick) - start, 6) << "no tick while there is time again";
  RunUntil([this] { return Gm()->isLevelFailed; }, 30.0);
  // The six ticks before the bonus plus ten more, for 10 down to 1, make 16. Whole seconds already
  // ticked before the bonus must tick again.
  EXPECT_EQ(Cues(AudioScript::Cue::ClockTick) - start, 16) << "another ten on the way to the end, none for 0";
}

// The clock step compares first and subtracts afterwards. The first frame sees 0, lets the race go
// on and takes the clock below zero; the second frame sees that negative value and fails the race.
TEST_F(RaceController, ExactlyZeroLeftDoesNotFailYet) {
  setup.levelTime = 5.0f;
  EnterStartedRace(2, 1);
  Gm()->levelTime = 0.0f;
  Frames(1);
  EXPECT_FALSE(Gm()->isLevelFailed) << "0 is not below 0: one more decrement first";
  EXPECT_LT(Gm()->levelTime, 0.0f);
  Frames(1);
  EXPECT_TRUE(Gm()->isLevelFailed);
}

// The time-trial countdown is the mode's race clock counted down: frames slower than the engine steps for
// (capped at eight physics steps each, so the race itself slows down) take only the steps raced off the
// clock, not the frames' length, and a held game (a full-screen ad over it) takes nothing.
TEST_F(RaceController, TheCountdownRunsWithTheRacesPhysicsStepsNotTheFrames) {
  EnterStartedRace(2, 1);
  Frames(1);
  const RaceClock& clock = Gm()->race().mode().clock();
  // While held, neither the countdown nor the step count may move, even over thirty frames; the
  // exact comparison allows no drift.
  engine.time().SetHeld(true);
  const float held = Gm()->levelTime;
  const int64_t stepsHeld = clock.steps();
  Frames(30);
  EXPECT_EQ(Gm()->levelTime, held);
  EXPECT_EQ(clock.steps(), stepsHeld);
  engine.time().SetHeld(false);
  Frames(1);
  EXPECT_LT(Gm()->levelTime, held) << "it runs on once the hold ends";

  const float before = Gm()->levelTime;
  const int64_t stepsBefore = clock.steps();
  // Six frames of 0.25 s at the cap of eight steps give 48 steps. These make up 0.4 s, so a step
  // is 1/120 s, and an uncapped frame would have needed 30 of them.
  for (int i = 0; i < 6; ++i) engine.Frame(0.25);
  const int64_t raced = clock.steps() - stepsBefore;
  EXPECT_EQ(raced, 6 * mud::Time::kMaxFixedStepsPerFrame);
  EXPECT_NEAR(before - Gm()->levelTime, static_cast<double>(raced) * mud::Time::kFixedDeltaSeconds, 1e-4)
      << "1.5 s of frames, 0.4 s of racing";
}

// With a delay of 4 s, the sample at 0.5 s has 3.5 s left and shows nothing; at 1.5 s there are
// 2.5 s left and it shows "3". The beep count rises with each new label, "GO!" included.
TEST_F(RaceController, CountdownShowsThreeTwoOneGoWithABeepEach) {
  setup.gameStartTime = 4.0f;
  // Must be set before EnterRace. It puts the countdown on the start panel, hands it the
  // controller's own race context and gives it a text to write to.
  configure = [](GameManager& gm) {
    mud::Object* panel = gm.startPanel.Get();
    auto* countdown = panel->AddComponent<StartCountdown>(gm.race());
    countdown->countdownText = panel->scene().CreateObject("countdownText", panel)->AddComponent<mud::ui::Text>();
  };
  EnterRace(0, 1);
  struct Mark {
    double at;
    const char* text;
    int beeps;
  };
  // EnterRace has already used one frame. Starting from there keeps the marks as times since the
  // scene began, and each run covers just the gap to the next mark.
  double now = kFrame;
  // Sampled mid-second; "GO!" is written in the frame the race starts, as the start panel closes.
  for (const Mark m : {Mark{0.5, "", 0}, Mark{1.5, "3", 1}, Mark{2.5, "2", 2}, Mark{3.5, "1", 3}}) {
    Run(m.at - now);
    now = m.at;
    EXPECT_EQ(TextOf("countdownText"), m.text) << m.at;
    EXPECT_EQ(Cues(AudioScript::Cue::CountDown), m.beeps) << m.at;
  }
  RunUntil([this] { return Gm()->isGameStarted; }, 1.0);
  EXPECT_EQ(TextOf("countdownText"), "GO!");
  EXPECT_EQ(Cues(AudioScript::Cue::CountDown), 4);
}

// Calls LabelFor directly, with a bare engine, scene and race context, so the exact boundaries can
// be tested without running frames.
TEST(StartCountdownLabels, CountTheWholeSecondsLeft) {
  mud::Engine engine;
  mud::Scene scene(engine, "Level 1", 3);
  RaceContext race(scene);
  StartCountdown countdown(race);
  // Sets how long "GO!" stays: it shows from 0 down to -0.9 and is gone at -1.0.
  countdown.goShowSeconds = 1.0f;
  struct Case {
    double remaining;
    const char* label;
  };
  // Seconds left are rounded up: 2.01 is still "3" and exactly 2.0 is "2". Above three seconds the
  // label is empty, so 3.5 does not show a "4".
  for (const Case c : {Case{3.5, ""}, Case{3.0, "3"}, Case{2.01, "3"}, Case{2.0, "2"}, Case{0.2, "1"}, Case{0.0, "GO!"},
                       Case{-0.9, "GO!"}, Case{-1.0, ""}})
    EXPECT_EQ(countdown.LabelFor(c.remaining), c.label) << c.remaining;
}

}  // namespace
}  // namespace game::test
