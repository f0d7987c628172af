// The race's interstitials through the ad service: one shown from the pause button opens and closes while
// the race is paused and leaves it paused; one shown from a leave button opens after the button set the
// time scale to 1 and gives 1 back; a race button never waits for an ad.
#include "race_fixture.h"

namespace game::test {
namespace {

class RaceAds : public RaceFixture {
protected:
  // An interstitial ready to show, as the splash would have left one.
  mud::ads::FakeAdClient::Interstitial& LoadedInterstitial() {
    AdsPluginScript::Instance()->RequestInterstitial();
    fakeAds.interstitials.back()->ReportLoaded();
    Frames(1);
    return *fakeAds.interstitials.back();
  }
};

TEST_F(RaceAds, APauseInterstitialLeavesTheRacePausedWhenItCloses) {
  EnterStartedRace(0, 3);
  auto& ad = LoadedInterstitial();
  Gm()->PauseButton();
  ASSERT_EQ(ad.shows, 1) << "the pause's last step";
  ad.OnAdOpening.Invoke();
  Frames(1);
  EXPECT_FLOAT_EQ(AdsPluginScript::Instance()->currentTimeScale, 0.0f);
  Run(1.0);
  ad.OnAdClosed.Invoke();
  Frames(1);
  EXPECT_FLOAT_EQ(TimeScale(), 0.0f);
  EXPECT_TRUE(Gm()->isGamePaused);
  EXPECT_TRUE(Shown("pausePanel"));
  EXPECT_EQ(fakeAds.interstitials.size(), 2u) << "the next one is requested as this one closes";
  Gm()->ResumeButton();
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
}

TEST_F(RaceAds, ALeaveButtonsInterstitialGivesBackTheScaleTheButtonSet) {
  EnterStartedRace(0, 3);
  Gm()->PauseButton();  // nothing loaded yet: only the log line
  auto& ad = LoadedInterstitial();
  Gm()->RestartButton();
  ASSERT_EQ(ad.shows, 1);
  ad.OnAdOpening.Invoke();
  Frames(1);
  EXPECT_FLOAT_EQ(AdsPluginScript::Instance()->currentTimeScale, 1.0f);
  ad.OnAdClosed.Invoke();
  RunUntil([this] { return GameManager::instance && GameManager::instance->isGameStarted; }, 8.0);
  EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
  EXPECT_TRUE(Gm()->isGameStarted) << "the restart went ahead behind the ad";
}

}  // namespace
}  // namespace game::test
