// The race outcome in every mode: what the store holds afterwards, the time scale, which panel shows and
// when (real-time waits on the virtual clock), and that a later outcome changes nothing.
#include "race_fixture.h"

#include "game/race/player_trigger.h"
#include "game/race/track_tags.h"
#include "packages/toast/open_link.h"
#include "packages/toast/toast.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace game::test {
namespace {

enum class Outcome { Complete, FailByOpponent, FailByZone, TimeOut };

constexpr GameManager::FailReason kNoReason = GameManager::FailReason::None;
constexpr GameManager::FailReason kRival = GameManager::FailReason::RivalFinishedFirst;
constexpr GameManager::FailReason kZone = GameManager::FailReason::LeftTheCourse;
constexpr GameManager::FailReason kClock = GameManager::FailReason::TimeRanOut;

std::string_view CountKey(int mode) {
  switch (mode) {
    case keys::kModeFree: return keys::kUnlockedSingleLevel;
    case keys::kModeMultiPlayer: return keys::kUnlockedMultiLevel;
    case keys::kModeTimeTrial: return keys::kUnlockedTimeLevel;
  }
  return keys::kUnlockedSingleLevel;  // a mode without a list: the free count must stay as it was
}

struct OutcomeCase {
  const char* name;
  int mode;
  Outcome outcome;
  int level;
  int countBefore;      // the mode's unlock count before the race
  bool ends;            // false: the outcome never comes (no clock outside time trial)
  bool completes;       // the level counts as completed
  int countAfter;
  int multiPlayerModeAfter;  // "UnlockMultiPlayerMode"
  int timeTrialModeAfter;    // "UnlockedTimeTrialMode"
  // What the results are told: why it failed, and what a completion opened (the next level, the next mode).
  GameManager::FailReason reason;
  int openedLevel;
  int openedMode;
  bool modesOpenBefore = false;  // both mode flags already 1 before the race
};

class RaceOutcome : public RaceFixture, public ::testing::WithParamInterface<OutcomeCase> {
protected:
  // The track triggers the outcomes come through in a level: the player's car and an opponent each carry
  // one, beside a finish line and a failure zone. They start on the next frame.
  void AddTrackTriggers() {
    mud::Scene& s = *engine.activeScene();
    player = Obj("Car1");
    ASSERT_TRUE(player && player->activeInHierarchy()) << "the selected car drives";
    player->SetTag(std::string(tags::kPlayer));
    player->AddComponent<PlayerTrigger>();
    opponent = s.CreateObject("Opponent1");
    opponent->SetTag(std::string(tags::kOpponent));
    opponent->AddComponent<PlayerTrigger>();
    finishLine = s.CreateObject("Finish");
    finishLine->SetTag(std::string(tags::kFinish));
    failureZone = s.CreateObject("FailureZone");
    failureZone->SetTag(std::string(tags::kFailed));
  }
  // What the physics world reports when `car` enters `place`.
  void Enter(mud::Object* car, mud::Object* place) { car->GetComponent<PlayerTrigger>()->OnTriggerEnter(*place); }

  mud::Object* player = nullptr;
  mud::Object* opponent = nullptr;
  mud::Object* finishLine = nullptr;
  mud::Object* failureZone = nullptr;
};

TEST_P(RaceOutcome, StoreTimeScalePanelsAndFirstOutcomeWins) {
  const OutcomeCase c = GetParam();
  setup.levelTime = 1.5f;  // short enough for a time-trial time-out, long enough to finish first otherwise
  setup.levelCompleteTime = 3.0f;
  setup.levelFailedTime = 2.0f;
  store->SetInt(CountKey(c.mode), c.countBefore);
  store->SetInt(keys::kTotalEarning, 1000);
  store->SetInt(keys::kEarning, 77);
  store->SetInt(keys::kRateUs, 1);  // the prompt has its own test
  if (c.modesOpenBefore) {
    store->SetInt(keys::kUnlockMultiPlayerMode, 1);
    store->SetInt(keys::kUnlockedTimeTrialMode, 1);
  }
  EnterStartedRace(c.mode, c.level);
  AddTrackTriggers();
  Run(0.6);  // past 3.5 s, so the follow camera has its target
  const auto loadsBefore = InterstitialAsks();

  switch (c.outcome) {
    case Outcome::Complete: Enter(player, finishLine); break;
    case Outcome::FailByOpponent: {
      std::vector<std::string> stopped;
      const auto listener = Gm()->opponentReachedFinish.Add([&stopped](mud::Object& car) { stopped.push_back(car.name()); });
      Enter(opponent, finishLine);
      Gm()->opponentReachedFinish.Remove(listener);
      EXPECT_EQ(stopped, std::vector<std::string>{"Opponent1"}) << "the opponent is told to stop at the line";
      break;
    }
    case Outcome::FailByZone: Enter(player, failureZone); break;
    case Outcome::TimeOut:
      RunUntil([this] { return Gm()->isLevelFailed || Gm()->isLevelCompleted; }, 4.0);
      break;
  }

  if (!c.ends) {
    EXPECT_FALSE(Gm()->isLevelFailed);
    EXPECT_FALSE(Gm()->isLevelCompleted);
    EXPECT_FLOAT_EQ(Gm()->levelTime, setup.levelTime) << "the clock only runs in time-trial mode";
    EXPECT_EQ(store->GetInt(keys::kEarning), 77);
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    EXPECT_TRUE(Shown("gamePanel"));
    return;
  }

  const int paid = store->GetInt(keys::kTotalEarning) - 1000;
  EXPECT_EQ(Gm()->isLevelCompleted, c.completes);
  EXPECT_EQ(Gm()->isLevelFailed, !c.completes);
  EXPECT_FALSE(Shown("gamePanel"));
  EXPECT_FALSE(Shown("backGroundMusic"));
  EXPECT_EQ(store->GetInt(CountKey(c.mode)), c.countAfter);
  EXPECT_EQ(store->GetInt(keys::kUnlockMultiPlayerMode), c.multiPlayerModeAfter);
  EXPECT_EQ(store->GetInt(keys::kUnlockedTimeTrialMode), c.timeTrialModeAfter);
  EXPECT_EQ(InterstitialAsks(), loadsBefore) << "an outcome asks for no ad";
  EXPECT_EQ(Gm()->failReason, c.reason);
  EXPECT_EQ(Gm()->openedLevel, c.openedLevel);
  EXPECT_EQ(Gm()->openedMode, c.openedMode);
  if (c.outcome == Outcome::FailByOpponent) {
    EXPECT_EQ(Gm()->firstRivalHome.Get(), opponent);
    ASSERT_EQ(Gm()->rivalsFinished.size(), 1u);
  }
  const std::string raceName = "UI_Navigation:Gameplay_Screen:Selected_Mode" + std::to_string(c.mode) + ":LevelNo_" +
                               std::to_string(c.level);
  if (c.completes) {
    EXPECT_EQ(Gm()->finalScore, Gm()->earning + Gm()->bonus);
    EXPECT_GE(Gm()->bonus, 500);
    EXPECT_LE(Gm()->bonus, 799);
    EXPECT_GE(Gm()->earning, 300);
    EXPECT_LE(Gm()->earning, 499);
    EXPECT_EQ(store->GetInt(keys::kEarning), Gm()->finalScore);
    EXPECT_EQ(paid, Gm()->finalScore) << "the coins paid are the total shown";
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    EXPECT_TRUE(Shown("levelCompleteAnimObject"));
    EXPECT_EQ(vibration.Count(), 1);
    EXPECT_EQ(Cues(AudioScript::Cue::LevelComplete), 1);
    EXPECT_EQ(analytics.CountOf(raceName + ":Level_Completed"), 1);
    EXPECT_EQ(cameraTargets.back(), "") << "the follow camera stops following";
  } else {
    EXPECT_EQ(store->GetInt(keys::kEarning), 0);
    EXPECT_EQ(paid, 0);
    EXPECT_FLOAT_EQ(TimeScale(), 0.3f);
    EXPECT_EQ(vibration.Count(), 0) << "failing never vibrates";
    EXPECT_EQ(Cues(AudioScript::Cue::LevelFailed), 1);
    EXPECT_EQ(analytics.CountOf(raceName + ":Level_Failed"), 1);
    EXPECT_EQ(cameraTargets, std::vector<std::string>{"Car1"}) << "after a failure the camera keeps following";
  }

  // The result panel comes after the real-time wait, whatever the time scale (0.3 after a failure).
  const std::string panel = c.completes ? "levelCompletePanel" : "levelFailedPanel";
  const std::string otherPanel = c.completes ? "levelFailedPanel" : "levelCompletePanel";
  const double wait = c.completes ? setup.levelCompleteTime : setup.levelFailedTime;
  EXPECT_FALSE(Shown(panel));
  const double waited = RunUntil([&] { return Shown(panel); }, 10.0);
  EXPECT_NEAR(waited, wait, 1.5 * kFrame);
  EXPECT_FALSE(Shown(otherPanel));
  EXPECT_TRUE(Body(1)->isKinematic()) << "the car is frozen by the time the panel shows";
  if (c.completes) {
    EXPECT_FALSE(Shown("levelCompleteAnimObject"));
  }

  // Any later report is ignored: store, time scale, panels, events, cues and vibration stay as they are.
  Run(3.0);  // let the result figures finish typing
  const auto snapshot = StoreSnapshot();
  const float scale = TimeScale();
  const size_t events = analytics.Events().size();
  const int vibrations = vibration.Count();
  const int completeCues = Cues(AudioScript::Cue::LevelComplete);
  const int failedCues = Cues(AudioScript::Cue::LevelFailed);
  const std::string earningShown = TextOf("earningText");
  Gm()->LevelCompleted();
  Gm()->LevelFailed();
  Gm()->TimeOver();
  Run(4.0);
  EXPECT_EQ(StoreSnapshot(), snapshot);
  EXPECT_FLOAT_EQ(TimeScale(), scale);
  EXPECT_EQ(analytics.Events().size(), events);
  EXPECT_EQ(vibration.Count(), vibrations);
  EXPECT_EQ(Cues(AudioScript::Cue::LevelComplete), completeCues);
  EXPECT_EQ(Cues(AudioScript::Cue::LevelFailed), failedCues);
  EXPECT_TRUE(Shown(panel));
  EXPECT_FALSE(Shown(otherPanel));
  EXPECT_EQ(TextOf("earningText"), earningShown);
}

// Unlock rules: only completing the highest open level raises the count; every fifth level by "level"
// alone opens the next mode (free → multiplayer, multiplayer → time trial, time trial → nothing).
INSTANTIATE_TEST_SUITE_P(
    Modes, RaceOutcome,
    ::testing::Values(
        OutcomeCase{"FreeCompleteHighestFifth", 0, Outcome::Complete, 5, 5, true, true, 6, 1, 0, kNoReason, 6, 1},
        OutcomeCase{"FreeCompleteReplay", 0, Outcome::Complete, 2, 4, true, true, 4, 0, 0, kNoReason, 0, -1},
        OutcomeCase{"FreeCompleteReplayOfFifthOpensMode", 0, Outcome::Complete, 5, 6, true, true, 6, 1, 0, kNoReason, 0, 1},
        // The flag is written again, but the mode was open already: nothing to announce.
        OutcomeCase{"FreeReplayOfFifthWithRaceOpenOpensNothing", 0, Outcome::Complete, 5, 6, true, true, 6, 1, 1,
                    kNoReason, 0, -1, true},
        OutcomeCase{"FreeFailByOpponent", 0, Outcome::FailByOpponent, 5, 5, true, false, 5, 0, 0, kRival, 0, -1},
        OutcomeCase{"FreeFailByZone", 0, Outcome::FailByZone, 5, 5, true, false, 5, 0, 0, kZone, 0, -1},
        OutcomeCase{"FreeNeverTimesOut", 0, Outcome::TimeOut, 5, 5, false, false, 5, 0, 0, kNoReason, 0, -1},
        // Past the last level the count rises, but there is no level 11 to race.
        OutcomeCase{"MultiCompleteLastLevel", 1, Outcome::Complete, 10, 10, true, true, 11, 0, 1, kNoReason, 0, 2},
        OutcomeCase{"MultiCompleteThird", 1, Outcome::Complete, 3, 3, true, true, 4, 0, 0, kNoReason, 4, -1},
        OutcomeCase{"MultiFailByOpponent", 1, Outcome::FailByOpponent, 10, 10, true, false, 10, 0, 0, kRival, 0, -1},
        OutcomeCase{"MultiFailByZone", 1, Outcome::FailByZone, 10, 10, true, false, 10, 0, 0, kZone, 0, -1},
        OutcomeCase{"MultiNeverTimesOut", 1, Outcome::TimeOut, 10, 10, false, false, 10, 0, 0, kNoReason, 0, -1},
        OutcomeCase{"TimeTrialCompleteFifthOpensNothing", 2, Outcome::Complete, 5, 5, true, true, 6, 0, 0, kNoReason, 6, -1},
        OutcomeCase{"TimeTrialCompleteLastLevel", 2, Outcome::Complete, 10, 10, true, true, 11, 0, 0, kNoReason, 0, -1},
        OutcomeCase{"TimeTrialFailByOpponent", 2, Outcome::FailByOpponent, 5, 5, true, false, 5, 0, 0, kRival, 0, -1},
        OutcomeCase{"TimeTrialFailByZone", 2, Outcome::FailByZone, 5, 5, true, false, 5, 0, 0, kZone, 0, -1},
        OutcomeCase{"TimeTrialTimeOut", 2, Outcome::TimeOut, 5, 5, true, false, 5, 0, 0, kClock, 0, -1},
        // A "Mode" outside 0..2: no clock, no opponents, nothing unlocks, coins are still paid.
        OutcomeCase{"OtherModeCompleteUnlocksNothing", 7, Outcome::Complete, 5, 5, true, true, 5, 0, 0, kNoReason, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaceOutcome, MissingKeysReadZero) {
  // A fresh store: no count, no coins. Completing level 1 of free mode opens level 2 only if the count was 1;
  // with the list never shown the count is 0 and stays 0, and coins start from 0.
  EnterStartedRace(0, 1);
  store->SetInt(keys::kLevel, 1);
  Gm()->LevelCompleted();
  EXPECT_EQ(store->GetInt(keys::kUnlockedSingleLevel), 0);
  EXPECT_EQ(store->GetInt(keys::kTotalEarning), Gm()->finalScore);
  EXPECT_EQ(store->GetInt(keys::kUnlockMultiPlayerMode), 0);
}

TEST_F(RaceOutcome, ARaceWithoutALevelOpensNoModeAndNoPrompt) {
  // "level" missing reads 0, which is not a fifth or third level: nothing opens, no rating prompt.
  setup.levelCompleteTime = 0.5f;
  EnterStartedRace(0, 0);
  Gm()->LevelCompleted();
  Run(1.0);
  EXPECT_EQ(store->GetInt(keys::kUnlockMultiPlayerMode), 0);
  EXPECT_FALSE(Shown("rateUsPanel"));
  EXPECT_EQ(store->GetInt(keys::kRateUs), 0);
}

TEST_F(RaceOutcome, FailureThenFinishPaysNothingAndShowsOnlyTheFailedPanel) {
  EnterStartedRace(1, 4);
  Gm()->LevelFailed();
  Gm()->LevelCompleted();
  Run(setup.levelCompleteTime + 1.0);
  EXPECT_EQ(store->GetInt(keys::kTotalEarning), 0);
  EXPECT_EQ(store->GetInt(keys::kEarning), 0);
  EXPECT_TRUE(Shown("levelFailedPanel"));
  EXPECT_FALSE(Shown("levelCompletePanel"));
  EXPECT_FALSE(Shown("levelCompleteAnimObject"));
}

TEST_F(RaceOutcome, ResultFiguresAreTypedInAfterThePanelShows) {
  setup.levelTime = 125.9f;  // free mode: the clock does not run, the allowance is shown
  setup.levelCompleteTime = 1.0f;
  EnterStartedRace(0, 2);
  Gm()->LevelCompleted();
  EXPECT_EQ(TextOf("finalScoreText"), "") << "nothing is written before the panel";
  RunUntil([this] { return Shown("levelCompletePanel"); }, 2.0);
  Run(2.6);
  EXPECT_EQ(TextOf("earningText"), " " + std::to_string(Gm()->earning));
  EXPECT_EQ(TextOf("bonusText"), " " + std::to_string(Gm()->bonus));
  EXPECT_EQ(TextOf("finalScoreText"), " " + std::to_string(Gm()->finalScore));
  EXPECT_EQ(TextOf("finalTime"), " 2:05");
}

TEST_F(RaceOutcome, CarIsFrozenOnePointTwoScaledSecondsAfterTheFinish) {
  setup.levelCompleteTime = 5.0f;
  EnterStartedRace(0, 2);
  Gm()->LevelCompleted();
  Run(1.1);
  EXPECT_FALSE(Body(1)->isKinematic());
  Run(0.15);
  EXPECT_TRUE(Body(1)->isKinematic());
}

TEST_F(RaceOutcome, VibrationOffMeansNoBuzzOnCompletion) {
  store->SetInt(keys::kVibration, 1);
  EnterStartedRace(0, 2);
  Gm()->LevelCompleted();
  EXPECT_EQ(vibration.Count(), 0);
}

TEST_F(RaceOutcome, RatingPromptComesOnceOnAThirdLevel) {
  struct Step {
    int level;
    bool prompt;
  };
  // Level 4 is no multiple of 3; level 3 prompts and sets "RateUs" as it shows; level 6 then stays quiet.
  for (const Step step : {Step{4, false}, Step{3, true}, Step{6, false}}) {
    SCOPED_TRACE("level " + std::to_string(step.level));
    setup.levelCompleteTime = 0.5f;
    EnterStartedRace(0, step.level);
    Gm()->LevelCompleted();
    EXPECT_EQ(store->GetInt(keys::kRateUs), step.level == 4 ? 0 : (step.prompt ? 0 : 1));
    RunUntil([this] { return Shown("levelCompletePanel"); }, 2.0);
    EXPECT_EQ(Shown("rateUsPanel"), step.prompt);
    EXPECT_EQ(store->GetInt(keys::kRateUs), step.level == 4 ? 0 : 1);
  }
}

TEST_F(RaceOutcome, RateUsButtonOpensOnlySafeLinksAndNeverPromptsAgain) {
  struct LinkCase {
    const char* url;
    bool opens;
  };
  for (const LinkCase link : {LinkCase{"https://example.org/mudlark", true}, LinkCase{"file:///etc/passwd", false},
                              LinkCase{"https://example.org/\";rm -rf ~;\"", false}}) {
    SCOPED_TRACE(link.url);
    store->SetInt(keys::kRateUs, 0);
    openedUrls.clear();
    setup.levelCompleteTime = 0.5f;
    EnterStartedRace(0, 3);
    Gm()->LevelCompleted();
    RunUntil([this] { return Shown("rateUsPanel"); }, 2.0);
    const int clicks = Cues(AudioScript::Cue::Click);
    Gm()->RateUsButton(link.url);
    EXPECT_EQ(openedUrls.size(), link.opens ? 1u : 0u);
    if (link.opens) {
      EXPECT_EQ(openedUrls[0], link.url);
    }
    // A link that cannot open says so instead of nothing.
    EXPECT_EQ(mud::toast::Toast::CurrentText(engine),
              link.opens ? "" : mud::toast::CouldNotOpenText(link.url));
    EXPECT_EQ(store->GetInt(keys::kRateUs), 1);
    EXPECT_FALSE(Shown("rateUsPanel"));
    EXPECT_EQ(Cues(AudioScript::Cue::Click), clicks + 1);
  }
}

TEST_F(RaceOutcome, TimeOutFailsOneRacingFrameAfterTheClockDropsBelowZero) {
  setup.levelTime = 0.05f;
  EnterStartedRace(2, 1);
  // Racing frames until the remaining time first goes below 0: that frame still writes the clock.
  RunUntil([this] { return Gm()->levelTime < 0.0f; }, 1.0);
  ASSERT_LT(Gm()->levelTime, 0.0f);
  EXPECT_FALSE(Gm()->isLevelFailed);
  EXPECT_EQ(TextOf("timeRemainingText"), "0 : 0 ");
  const float left = Gm()->levelTime;
  Frames(1);
  EXPECT_TRUE(Gm()->isLevelFailed);
  EXPECT_FLOAT_EQ(Gm()->levelTime, left) << "no decrement in the frame that times out";
  EXPECT_EQ(store->GetInt(keys::kEarning), 0);
}

TEST_F(RaceOutcome, AFinishInTheLastFrameBeatsTheTimeOut) {
  setup.levelTime = 0.05f;
  setup.levelCompleteTime = 0.5f;
  EnterStartedRace(2, 1);
  RunUntil([this] { return Gm()->levelTime < 0.0f; }, 1.0);
  Gm()->LevelCompleted();  // the finish line in the frame before the clock is checked again
  Run(3.0);
  EXPECT_TRUE(Gm()->isLevelCompleted);
  EXPECT_FALSE(Gm()->isLevelFailed);
  EXPECT_EQ(store->GetInt(keys::kEarning), Gm()->finalScore);
  EXPECT_EQ(TextOf("finalTime"), " 0:00") << "a time below zero shows as zero";
}

TEST_F(RaceOutcome, ARaceWithoutAudioScriptStillEnds) {
  setup.withAudioScript = false;
  setup.levelCompleteTime = 0.5f;
  EnterStartedRace(0, 1);
  EXPECT_EQ(AudioScript::instance, nullptr);
  Gm()->LevelCompleted();
  Run(1.0);
  EXPECT_TRUE(Shown("levelCompletePanel"));
}


// A crash the moment the first write of a payout reaches the file: the race's "Earning", the coins added
// for it and the next level's opening are all there, or none of them is.
TEST_F(RaceOutcome, APayoutReachesTheFileAsOneWrite) {
  char pattern[] = "/tmp/mudlark-payout-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  store = mud::Store::Open(dir);
  engine.SetService<mud::Store>(store.get());
  store->SetInt(keys::kTotalEarning, 4242);
  store->SetInt(keys::kUnlockedSingleLevel, 2);
  EnterStartedRace(keys::kModeFree, 2);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    store->SetCommitObserver([] { _exit(0); });  // killed right after the first commit
    Gm()->LevelCompleted();
    _exit(2);  // nothing was committed at all
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const auto after = mud::Store::Open(dir);
  const int32_t earning = after->GetInt(keys::kEarning);
  EXPECT_GE(earning, 800) << "the first commit holds the payout";
  EXPECT_EQ(after->GetInt(keys::kTotalEarning), 4242 + earning) << "coins and \"Earning\" land together";
  EXPECT_EQ(after->GetInt(keys::kUnlockedSingleLevel), 3);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace game::test
