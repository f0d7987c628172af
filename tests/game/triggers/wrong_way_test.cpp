// The wrong-way warning through real frames: the player's car enters a wrong-way marker (a trigger volume
// facing -Z, the way the track is driven), then is turned in place and the frames run.
#include "track_fixture.h"

namespace game::test {
namespace {

class WrongWay : public TrackFixture {
protected:
  void SetUp() override {
    Build(0);
    Run(kGameStartTime + 0.1);
    DriveInto(Player(), Track("wrongwaycheckpoint"));
  }
};

struct WrongWayCase {
  const char* name;
  float yawDegrees;  // 0 faces the marker's way; 180 drives against it
  double seconds;
  bool shown;
};

class WrongWayTiming : public WrongWay, public ::testing::WithParamInterface<WrongWayCase> {};

TEST_P(WrongWayTiming, ShowsAfterMoreThanThreeSecondsAgainstTheMarker) {
  const WrongWayCase c = GetParam();
  Face(Player(), c.yawDegrees);
  Run(c.seconds);
  EXPECT_EQ(WrongWayShown(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, WrongWayTiming,
                         ::testing::Values(WrongWayCase{"Against2p9s", 180, 2.9, false},
                                           WrongWayCase{"Against3p1s", 180, 3.1, true},
                                           WrongWayCase{"JustPastPerpendicular3p1s", 90.5f, 3.1, true},
                                           WrongWayCase{"Perpendicular10s", 90, 10.0, false},  // a quarter turn: d is 0 to float precision
                                           WrongWayCase{"RightWay10s", 0, 10.0, false},
                                           WrongWayCase{"Oblique10s", 60, 10.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WrongWay, TurningBackResetsTheTimerAndHidesTheWarningAtOnce) {
  Face(Player(), 180);
  Run(2.9);
  Face(Player(), 0);
  Frame();
  EXPECT_EQ(TriggerOf(Player()).wrongWaySeconds(), 0.0);
  Face(Player(), 180);
  Run(2.9);
  EXPECT_FALSE(WrongWayShown()) << "the timer started again from 0";
  Run(0.2);
  ASSERT_TRUE(WrongWayShown());
  Run(5.0);
  EXPECT_TRUE(WrongWayShown()) << "stays while still wrong";
  Face(Player(), 90);  // perpendicular is the right way
  Frame();
  EXPECT_FALSE(WrongWayShown());
}

// The buzz goes with the sign: once as it comes up, never while it stays, again when it comes up anew.
TEST_F(WrongWay, TheBuzzSoundsOnceEachTimeTheSignComesUp) {
  const auto buzzes = [] { return AudioScript::instance->playCount(AudioScript::Cue::WrongWay); };
  Face(Player(), 180);
  Run(2.9);
  EXPECT_EQ(buzzes(), 0);
  Run(0.2);
  ASSERT_TRUE(WrongWayShown());
  EXPECT_EQ(buzzes(), 1);
  Run(5.0);
  EXPECT_EQ(buzzes(), 1) << "not again while the sign stays up";
  Face(Player(), 0);
  Frame();
  Face(Player(), 180);
  Run(3.1);
  ASSERT_TRUE(WrongWayShown());
  EXPECT_EQ(buzzes(), 2);
}

TEST_F(WrongWay, APauseStandsTheTimerStill) {
  Face(Player(), 180);
  Run(2.5);
  Gm().PauseButton();
  Run(5.0);
  EXPECT_FALSE(WrongWayShown());
  Gm().ResumeButton();
  Run(0.4);
  EXPECT_FALSE(WrongWayShown());
  Run(0.2);
  EXPECT_TRUE(WrongWayShown());
}

TEST_F(WrongWay, TheReferenceIsTheLastMarkerEnteredAndChecksRunAfterTheRaceToo) {
  // A second marker, turned round: the track doubles back after it.
  mud::Object* back = engine.activeScene()->CreateObject("Return marker");
  back->SetTag("wrongwaycheckpoint");
  back->transform().localPosition = {200, 0, 0};
  back->transform().localRotation = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
  back->AddComponent<mud::physics::TriggerVolume>()->halfExtentsMeters = {4, 2, 0.5f};
  Gm().LevelCompleted();  // the check runs whatever the race state

  DriveInto(Player(), *back);
  Face(Player(), 180);  // the right way for the new marker
  Run(4.0);
  EXPECT_FALSE(WrongWayShown());
  Face(Player(), 0);
  Run(3.1);
  EXPECT_TRUE(WrongWayShown());
}

using WrongWayWithoutMarker = TrackFixture;

TEST_F(WrongWayWithoutMarker, NeverWarnsBeforeAMarkerIsEntered) {
  Build(0);
  Run(kGameStartTime + 0.1);
  Face(Player(), 180);
  Run(5.0);
  EXPECT_FALSE(WrongWayShown());
  EXPECT_EQ(TriggerOf(Player()).wrongWaySeconds(), 0.0);
}

TEST_F(WrongWay, AnOpponentNeverTakesAMarkerNorWarns) {
  Face(Player(), 0);
  DriveInto(Opponent(), Track("wrongwaycheckpoint"));
  Face(Opponent(), 180);
  Run(4.0);
  EXPECT_FALSE(WrongWayShown());
  EXPECT_EQ(TriggerOf(Opponent()).wrongWaySeconds(), 0.0);
  EXPECT_FALSE(TriggerOf(Opponent()).isPlayerCar());
}

}  // namespace
}  // namespace game::test
