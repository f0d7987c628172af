// The track triggers through real contact reports: every tagged track object is a trigger volume of the
// physics world, cars are driven into them, and the effects are read off the race controller, the canvas,
// the cues, the gate and the time scale. The rules as a table: tag × car × race state → effect.
#include <tuple>

#include "track_fixture.h"

namespace game::test {
namespace {

enum class Car { Player, Opponent };
enum class State { Waiting, Racing, Completed, Failed };
enum class Reports { Nothing, Completion, Failure };

const char* Name(State s) {
  switch (s) {
    case State::Waiting: return "Waiting";
    case State::Racing: return "Racing";
    case State::Completed: return "Completed";
    case State::Failed: return "Failed";
  }
  return "?";
}

struct TriggerCase {
  const char* name;
  const char* tag;
  Car car;
  int mode;  // "Mode": 0 free, 2 time trial
  // What crossing it does, whatever the race state (the triggers do not look at it):
  const char* notice;      // words of the notice over the car, or null
  const char* timeNotice;  // words of the time notice, or null
  int cues;                // checkpoint cues played
  bool closesGate;         // collider off, first child shown
  float secondsAdded;      // to the time-trial clock
  Reports reports;         // the outcome it reports to the race controller
  bool stopsOpponent;      // the opponent's engine is switched off
  bool stuntSlowMotion;    // time scale 0.5
};

const TriggerCase kCases[] = {
    {"StartPointPlayer", "StartPoint", Car::Player, 0, "STARTPOINT CROSSED", nullptr, 1, true, 0, Reports::Nothing, false, false},
    {"StartPointOpponent", "StartPoint", Car::Opponent, 0, nullptr, nullptr, 0, false, 0, Reports::Nothing, false, false},
    {"CheckPointPlayerFree", "CheckPoint", Car::Player, 0, "CHECKPOINT CROSSED", nullptr, 1, true, 0, Reports::Nothing, false, false},
    {"CheckPointPlayerTimeTrial", "CheckPoint", Car::Player, 2, "CHECKPOINT CROSSED", "Time Bonus  ++ 15", 1, true,
     kCheckPointSeconds, Reports::Nothing, false, false},
    {"CheckPointOpponentTimeTrial", "CheckPoint", Car::Opponent, 2, nullptr, nullptr, 0, false, 0, Reports::Nothing, false, false},
    {"WrongWayMarkerPlayer", "wrongwaycheckpoint", Car::Player, 0, nullptr, nullptr, 0, false, 0, Reports::Nothing, false, false},
    {"FinishPlayer", "Finish", Car::Player, 0, nullptr, nullptr, 0, false, 0, Reports::Completion, false, false},
    {"FinishOpponent", "Finish", Car::Opponent, 0, nullptr, nullptr, 0, false, 0, Reports::Failure, true, false},
    {"FailureZonePlayer", "Failed", Car::Player, 0, nullptr, nullptr, 0, false, 0, Reports::Failure, false, false},
    {"FailureZoneOpponent", "Failed", Car::Opponent, 0, nullptr, nullptr, 0, false, 0, Reports::Nothing, false, false},
    {"StuntZonePlayer", "Stunt", Car::Player, 0, nullptr, nullptr, 0, false, 0, Reports::Nothing, false, true},
    {"StuntZoneOpponent", "Stunt", Car::Opponent, 0, nullptr, nullptr, 0, false, 0, Reports::Nothing, false, false},
};

class TrackTriggerRules : public TrackFixture, public ::testing::WithParamInterface<std::tuple<TriggerCase, State>> {
protected:
  void EnterState(State state) {
    if (state == State::Waiting) return;
    Run(kGameStartTime + 0.1);
    ASSERT_TRUE(Gm().isGameStarted);
    if (state == State::Completed) Gm().LevelCompleted();
    if (state == State::Failed) Gm().LevelFailed();
  }
};

TEST_P(TrackTriggerRules, CrossingHasItsEffectWhateverTheRaceState) {
  const auto& [c, state] = GetParam();
  Build(c.mode);
  EnterState(state);
  ASSERT_FALSE(Gm().isGameStarted && state == State::Waiting);
  mud::Object& car = c.car == Car::Player ? Player() : Opponent();
  mud::Object& target = Track(c.tag);
  auto* opponent = Opponent().GetComponent<mud::ai::OpponentCar>();
  const bool engineWasRunning = opponent->engineRunning;
  const float clockBefore = Gm().levelTime;
  const double startedAt = engine.time().time();

  DriveInto(car, target);

  const std::vector<std::string> none;
  EXPECT_EQ(NoticeWords("PopUptextparent"), c.notice ? std::vector<std::string>{c.notice} : none);
  EXPECT_EQ(NoticeWords("PopUptextparentTime"), c.timeNotice ? std::vector<std::string>{c.timeNotice} : none);
  EXPECT_EQ(CheckPointCues(), c.cues);

  auto* collider = target.GetComponent<mud::physics::TriggerVolume>();
  EXPECT_EQ(collider->enabled(), !c.closesGate);
  if (mud::Object* marker = target.child(0)) {
    EXPECT_EQ(marker->activeSelf(), c.closesGate);
  }

  // The clock runs down in a racing time trial while the car drives in.
  const bool clockRuns = c.mode == 2 && state == State::Racing;
  const double elapsed = clockRuns ? engine.time().time() - startedAt : 0.0;
  EXPECT_NEAR(Gm().levelTime, clockBefore + c.secondsAdded - elapsed, 1e-3);

  // The first outcome wins; a later report changes nothing.
  const bool completed = state == State::Completed || (state != State::Failed && c.reports == Reports::Completion);
  const bool failed = state == State::Failed || (state != State::Completed && c.reports == Reports::Failure);
  EXPECT_EQ(Gm().isLevelCompleted, completed);
  EXPECT_EQ(Gm().isLevelFailed, failed);

  if (c.stopsOpponent) {
    EXPECT_FALSE(opponent->engineRunning);
  } else {
    EXPECT_EQ(opponent->engineRunning, engineWasRunning);
  }

  // Slow motion inside a stunt zone is written on every step, over the failure's 0.3 too.
  const float scale = c.stuntSlowMotion ? 0.5f : (failed ? GameManager::kFailedTimeScale : 1.0f);
  EXPECT_FLOAT_EQ(TimeScale(), scale);
}

INSTANTIATE_TEST_SUITE_P(
    TagCarState, TrackTriggerRules,
    ::testing::Combine(::testing::ValuesIn(kCases),
                       ::testing::Values(State::Waiting, State::Racing, State::Completed, State::Failed)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + Name(std::get<1>(info.param)); });

using TrackTriggers = TrackFixture;

TEST_F(TrackTriggers, AGateClosesAfterItsFirstCrossing) {
  Build(2);
  DriveInto(Player(), Track("CheckPoint"));
  DriveOut(Player());
  DriveInto(Player(), Track("CheckPoint"));
  EXPECT_EQ(NoticeWords("PopUptextparent").size(), 1u);
  EXPECT_EQ(NoticeWords("PopUptextparentTime").size(), 1u);
  EXPECT_EQ(CheckPointCues(), 1);
  EXPECT_NEAR(Gm().levelTime, 90.0f + kCheckPointSeconds, 1e-3f) << "the clock has not started yet";
}

TEST_F(TrackTriggers, LeavingAStuntZoneRestoresNormalSpeedAndTheZoneNeverSlowsTheGameAgain) {
  Build(0);
  DriveInto(Player(), Track("Stunt"), 10);
  EXPECT_FLOAT_EQ(TimeScale(), 0.5f);
  DriveOut(Player());
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
  EXPECT_FALSE(Track("Stunt").GetComponent<mud::physics::TriggerVolume>()->enabled());
  DriveInto(Player(), Track("Stunt"), 10);
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
}

TEST_F(TrackTriggers, AnOpponentFirstLosesTheRaceAndThePlayerAfterwardsCompletesNothing) {
  Build(1);
  Run(kGameStartTime + 0.1);
  DriveInto(Opponent(), Track("Finish"));
  EXPECT_TRUE(Gm().isLevelFailed);
  EXPECT_FALSE(Opponent().GetComponent<mud::ai::OpponentCar>()->engineRunning);
  DriveInto(Player(), Track("Finish"));
  EXPECT_FALSE(Gm().isLevelCompleted);
  EXPECT_EQ(store->GetInt(keys::kEarning), 0);
}

TEST_F(TrackTriggers, ThePlayerFirstCompletesAndAnOpponentAfterwardsOnlyStops) {
  Build(1);
  Run(kGameStartTime + 0.1);
  DriveInto(Player(), Track("Finish"));
  ASSERT_TRUE(Gm().isLevelCompleted);
  DriveInto(Opponent(), Track("Finish"));
  EXPECT_FALSE(Gm().isLevelFailed);
  EXPECT_FALSE(Opponent().GetComponent<mud::ai::OpponentCar>()->engineRunning);
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
}

TEST_F(TrackTriggers, TouchingASolidFailureZoneFailsThePlayer) {
  Build(0);
  Run(kGameStartTime + 0.1);
  auto* body = Player().GetComponent<mud::physics::RigidBody>();
  mud::Object& wall = *engine.Find("Failed wall");
  Player().transform().localPosition = wall.transform().WorldPosition() + glm::vec3(0, 0, 5);
  Steps(1);
  body->SetKinematic(false);  // a solid wall stops moving bodies only
  body->SetVelocity({0, 0, -10});
  Run(1.0);
  EXPECT_TRUE(Gm().isLevelFailed);
}

TEST_F(TrackTriggers, ASlowMotionStuntZoneRewritesItsScaleOverTheFailuresSlowMotion) {
  Build(0);
  Run(kGameStartTime + 0.1);
  DriveInto(Player(), Track("Stunt"));
  Gm().LevelFailed();
  EXPECT_FLOAT_EQ(TimeScale(), GameManager::kFailedTimeScale);
  Steps(1);
  EXPECT_FLOAT_EQ(TimeScale(), 0.5f);
}

// A pause inside a stunt zone stays a pause: at time scale 0 the world does not step and reports nothing,
// and the stunt rule itself never lifts a pause.
TEST_F(TrackTriggers, PauseInsideAStuntZoneStaysPaused) {
  Build(0);
  Run(kGameStartTime + 0.1);
  DriveInto(Player(), Track("Stunt"), 10);
  ASSERT_FLOAT_EQ(TimeScale(), 0.5f);
  Gm().PauseButton();
  ASSERT_TRUE(Gm().isGamePaused);
  auto* contacts = Player().GetComponent<ContactCounter>();
  const int reportsBefore = contacts->reports;
  const uint64_t stepsBefore = engine.fixedStepCount();
  auto* physics = engine.activeScene()->GetSystem<mud::physics::PhysicsScene>();
  const uint64_t worldStepsBefore = physics->stepCount();
  Run(3.0);
  EXPECT_FLOAT_EQ(TimeScale(), 0.0f);
  EXPECT_EQ(engine.fixedStepCount(), stepsBefore);
  EXPECT_EQ(physics->stepCount(), worldStepsBefore);
  EXPECT_EQ(contacts->reports, reportsBefore);

  // Even a stay or exit report arriving at time scale 0 leaves the pause alone.
  TriggerOf(Player()).OnTriggerStay(Track("Stunt"));
  EXPECT_FLOAT_EQ(TimeScale(), 0.0f);
  TriggerOf(Player()).OnTriggerEnter(Track("Stunt"));
  EXPECT_FLOAT_EQ(TimeScale(), 0.0f);

  Gm().ResumeButton();
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
  Steps(1);
  EXPECT_FLOAT_EQ(TimeScale(), 0.5f) << "still inside: the zone slows the game again";
}

TEST(TimeBonusText, UsesTheShortestDecimalForm) {
  EXPECT_EQ(PlayerTrigger::TimeBonusText(15.0f), "Time Bonus  ++ 15");
  EXPECT_EQ(PlayerTrigger::TimeBonusText(10.0f), "Time Bonus  ++ 10");
  EXPECT_EQ(PlayerTrigger::TimeBonusText(7.5f), "Time Bonus  ++ 7.5");
  EXPECT_EQ(PlayerTrigger::TimeBonusText(0.1f), "Time Bonus  ++ 0.1");
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// The content check a scene builder runs: the fixture's scene is sound, and each fault is named.
struct ContentFault {
  const char* name;
  void (*breakIt)(mud::Engine&);
  const char* expected;  // part of the one line reported
};

const ContentFault kFaults[] = {
    {"GateWithoutMarker", [](mud::Engine& e) { e.Destroy(e.Find("StartPoint object/Marker")); }, "StartPoint object' (StartPoint): has no child marker"},
    {"CheckPointWithoutInfo", [](mud::Engine& e) { e.Destroy(e.Find("CheckPoint object")->GetComponent<CheckPointsInfo>()); }, "has no CheckPointsInfo"},
    {"FinishWithoutVolume", [](mud::Engine& e) { e.Destroy(e.Find("Finish object")->GetComponent<mud::physics::TriggerVolume>()); }, "'Finish object' (Finish): has no trigger volume"},
    {"NoCanvas", [](mud::Engine& e) { e.Find("Canvas")->SetName("Overlay"); }, "no object named 'Canvas'"},
};

class TrackContent : public TrackFixture, public ::testing::WithParamInterface<ContentFault> {};

TEST_P(TrackContent, NamesEachFaultOnce) {
  Build(0);
  EXPECT_TRUE(PlayerTrigger::CheckTrackContent(*engine.activeScene()).empty());
  GetParam().breakIt(engine);
  Frame();  // destruction happens at the end of the frame
  const auto problems = PlayerTrigger::CheckTrackContent(*engine.activeScene());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(GetParam().expected), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(Faults, TrackContent, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::test
