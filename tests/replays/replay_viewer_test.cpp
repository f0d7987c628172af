// The replay viewer in a real race scene: opened from the result card it shows the run over the scene's own
// track and cars; a seek lands exactly where playing (a recorded frame at a time) gets, which is where the
// race really was (its keyframes); the scrub bar, gates, speeds, cameras and keys do what they say; closing
// puts the scene back bit for bit; and a replay asked for by a level list opens as the race scene starts,
// holds the race, and goes back to that list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/ui/widgets.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "game/race/race_context.h"
#include "game/replay/replay_library.h"
#include "game/replay/replay_viewer.h"
#include "support/replay_rig.h"

namespace scenes {
namespace {

namespace fs = std::filesystem;
namespace replay = game::replay;
using mud::test::ReplayRig;

constexpr double kFrame = 1.0 / 60.0;

// A time trial of level 1 to the finish, its result card up.
void FinishTimeTrial(ReplayRig& rig) {
  rig.wantAutopilot = true;
  ASSERT_TRUE(rig.Enter(1, game::keys::kModeTimeTrial));
  for (int i = 0; i < 60 * 150 && !rig.Decided(); ++i) rig.Frame(kFrame);
  ASSERT_TRUE(game::GameManager::instance->isLevelCompleted);
  for (int i = 0; i < 60 * 5 && !rig.engine->Find("levelCompletePanel")->activeInHierarchy(); ++i) rig.Frame(kFrame);
  ASSERT_TRUE(rig.engine->Find("levelCompletePanel")->activeInHierarchy());
}

replay::ReplayViewer& Viewer(ReplayRig& rig) { return *rig.engine->FindComponent<replay::ReplayViewer>(); }
std::string Text(ReplayRig& rig, const std::string& path) {
  return rig.engine->Find(path)->GetComponent<mud::ui::Text>()->text;
}
mud::Object& PlayerCar(ReplayRig& rig) { return *game::GameManager::instance->activeCar.Get(); }

class ReplayViewerTest : public testing::Test {
protected:
  void SetUp() override {
    FinishTimeTrial(rig);
    recorded = rig.Recorder()->replay();
    ASSERT_TRUE(rig.Click("levelCompletePanel/Panel/WatchReplayButton"));
    rig.Frame(kFrame);
    ASSERT_TRUE(Viewer(rig).ready()) << "headless, the replay is laid out before the next frame";
  }
  ReplayRig rig;
  replay::Replay recorded;
};

TEST_F(ReplayViewerTest, ASeekLandsWherePlayingGetsWhichIsWhereTheCarWas) {
  replay::ReplayViewer& v = Viewer(rig);
  // Every keyframe of the run: seek there and the car stands exactly where the race had it.
  for (const replay::Keyframe& k : recorded.keyframes) {
    v.SeekStep(k.step);
    rig.Frame(0.0);  // a frame of no time: the viewer shows the playhead as it is
    ASSERT_EQ(PlayerCar(rig).transform().WorldPosition(), k.positionM) << "at step " << k.step;
    ASSERT_EQ(Text(rig, "ReplayViewer/ReadoutCard/Time"), game::RaceTimeText(k.raceSteps / 120.0)) << "at step " << k.step;
  }
  // Playing half way a recorded frame at a time, then seeking there from the start, shows the same.
  const double halfway = v.timeline()->Steps() / 2.0;
  v.SeekStep(0);
  rig.Frame(0.0);
  int frames = 0;
  while (v.playhead() < halfway && frames < 100000) {
    v.StepFrame();
    ++frames;
  }
  rig.Frame(0.0);
  EXPECT_GT(frames, static_cast<int>(halfway) / 3) << "one recorded frame at a time";
  const double played = v.playhead();
  const glm::vec3 playedAt = PlayerCar(rig).transform().WorldPosition();
  const glm::quat playedTurn = PlayerCar(rig).transform().WorldRotation();
  const std::string playedTime = Text(rig, "ReplayViewer/ReadoutCard/Time");
  const std::string playedKmh = Text(rig, "ReplayViewer/ReadoutCard/Kmh");
  v.SeekStep(0);
  rig.Frame(0.0);
  v.SeekStep(played);
  rig.Frame(0.0);
  EXPECT_EQ(PlayerCar(rig).transform().WorldPosition(), playedAt);
  EXPECT_EQ(PlayerCar(rig).transform().WorldRotation(), playedTurn);
  EXPECT_EQ(Text(rig, "ReplayViewer/ReadoutCard/Time"), playedTime);
  EXPECT_EQ(Text(rig, "ReplayViewer/ReadoutCard/Kmh"), playedKmh);
}

TEST_F(ReplayViewerTest, ThePlayerDrivesItByButtonsKeysAndPad) {
  replay::ReplayViewer& v = Viewer(rig);
  EXPECT_TRUE(v.playing());
  const double before = v.playhead();
  for (int i = 0; i < 60; ++i) rig.Frame(kFrame);
  EXPECT_NEAR(v.playhead() - before, 120.0, 3.0) << "a second of replay in a second at 1x";
  // Speeds: the button walks them, 4x back to 0.25x.
  std::vector<std::string> labels;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(rig.Click("ReplayViewer/Speed"));
    rig.Frame(0.0);
    labels.push_back(Text(rig, "ReplayViewer/Speed/Label"));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"2x", "4x", "0.25x", "0.5x", "1x"}));
  rig.input.InjectKey("Up", true);
  rig.Frame(0.0);
  rig.input.InjectKey("Up", false);
  EXPECT_EQ(v.speed(), 2.0f) << "Up goes a speed faster";
  const double at = v.playhead();
  for (int i = 0; i < 30; ++i) rig.Frame(kFrame);
  EXPECT_NEAR(v.playhead() - at, 120.0, 3.0) << "half a second at 2x";
  // Cameras: the button and C walk them; each shows its name.
  std::vector<std::string> cameras;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(rig.Click("ReplayViewer/Camera"));
    rig.Frame(0.0);
    cameras.push_back(Text(rig, "ReplayViewer/Camera/Label"));
  }
  EXPECT_EQ(cameras, (std::vector<std::string>{"BUMPER", "TRACKSIDE", "ORBIT", "CHASE"}));
  rig.input.InjectKey("C", true);
  rig.Frame(0.0);
  rig.input.InjectKey("C", false);
  EXPECT_EQ(v.camera(), replay::ReplayViewer::CameraMode::Bumper);
  // Space and pad A pause and play; while paused, Right steps one recorded frame on and Left one back.
  rig.input.InjectKey("Space", true);
  rig.Frame(0.0);
  rig.input.InjectKey("Space", false);
  EXPECT_FALSE(v.playing());
  EXPECT_EQ(Text(rig, "ReplayViewer/PlayPause/Label"), "PLAY");
  const double paused = v.playhead();
  for (int i = 0; i < 10; ++i) rig.Frame(kFrame);
  EXPECT_EQ(v.playhead(), paused) << "paused, the replay stands";
  rig.input.InjectKey("Right", true);
  rig.Frame(0.0);
  rig.input.InjectKey("Right", false);
  EXPECT_GT(v.playhead(), paused);
  EXPECT_LE(v.playhead(), paused + 9.0) << "a frame is a few steps";
  rig.input.SetGamepadConnected(true);
  rig.input.InjectGamepadButton(mud::input::GamepadButton::A, true);
  rig.Frame(0.0);
  rig.input.InjectGamepadButton(mud::input::GamepadButton::A, false);
  EXPECT_TRUE(v.playing()) << "pad A plays again";
}

TEST_F(ReplayViewerTest, TheScrubBarMarksTheGatesAndSeeksToThem) {
  replay::ReplayViewer& v = Viewer(rig);
  const replay::ReplayTimeline& t = *v.timeline();
  ASSERT_EQ(t.gates, 4);
  ASSERT_EQ(t.gateSteps().size(), 4u) << "the run passed every gate";
  EXPECT_EQ(rig.engine->Find("ReplayViewer/Scrub/Gates")->childCount(), 4u);
  // Scripts seek by gate; the bar follows.
  v.SeekToGate(3);
  rig.Frame(0.0);
  EXPECT_EQ(v.playhead(), t.GateStep(3));
  EXPECT_EQ(Text(rig, "ReplayViewer/ReadoutCard/Gates"), "GATE 3 / 4");
  auto* bar = rig.engine->Find("ReplayViewer/Scrub")->GetComponent<mud::ui::Slider>();
  EXPECT_NEAR(bar->value(), t.GateStep(3) / t.Steps(), 1e-6);
  // A drag of the bar is a seek.
  bar->SetValue(0.25f);
  rig.Frame(0.0);
  EXPECT_NEAR(v.playhead(), 0.25 * t.Steps(), 1.0);
}

TEST_F(ReplayViewerTest, ClosingPutsTheSceneBackBitForBit) {
  // What the viewer found: the cars (it moved them) and the clock's scale, and the result card.
  std::vector<std::pair<mud::Object*, glm::vec3>> cars;
  replay::ReplayViewer& v = Viewer(rig);
  v.Close();
  rig.Frame(kFrame);
  for (const auto& o : rig.engine->activeScene()->objects())
    if (o->CompareTag("Player") && o->activeSelf()) cars.emplace_back(o.get(), o->transform().WorldPosition());
  const float scale = rig.engine->time().timeScale();
  ASSERT_TRUE(rig.Click("levelCompletePanel/Panel/WatchReplayButton"));
  rig.Frame(kFrame);
  EXPECT_TRUE(rig.engine->Find("ReplayViewer")->activeInHierarchy());
  EXPECT_FALSE(rig.engine->Find("levelCompletePanel")->activeInHierarchy()) << "the race's own screen steps aside";
  EXPECT_EQ(rig.engine->time().timeScale(), 0.0f) << "the race stands still under the viewer";
  v.SeekToGate(2);
  rig.Frame(kFrame);
  EXPECT_NE(PlayerCar(rig).transform().WorldPosition(), cars.front().second) << "the viewer moves the car";
  rig.input.InjectKey("Escape", true);  // the back key closes it
  rig.Frame(kFrame);
  rig.input.InjectKey("Escape", false);
  EXPECT_FALSE(v.open());
  EXPECT_FALSE(rig.engine->Find("ReplayViewer")->activeInHierarchy());
  EXPECT_TRUE(rig.engine->Find("levelCompletePanel")->activeInHierarchy());
  EXPECT_EQ(rig.engine->time().timeScale(), scale);
  for (const auto& [car, at] : cars) EXPECT_EQ(car->transform().WorldPosition(), at) << car->name();
}

TEST(ReplayViewerFromAList, OpensAsTheRaceStartsHoldsItAndGoesBackToTheList) {
  const fs::path dir = fs::temp_directory_path() / ("mudlark-viewer-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  SceneContext places;
  places.replaysDir = (dir / "replays").string();
  {
    ReplayRig first(places);
    FinishTimeTrial(first);
    for (int i = 0; i < 10; ++i) first.Frame(kFrame);
  }
  const std::string best = replay::ReplayLibrary(places.replaysDir).BestFile(replay::Mode::TimeTrial, "1");
  ASSERT_TRUE(fs::exists(best));
  ReplayRig rig(places);
  rig.services.store->SetInt(game::keys::kNameSet, 1);  // past the first visit's name dialog
  rig.services.store->SetInt(game::keys::kUnlockedTimeTrialMode, 1);  // as it is for a player with such a replay
  // As the list's replay button leaves it for the race scene.
  rig.services.store->SetString(game::keys::kWatchReplay, best);
  ASSERT_TRUE(rig.Enter(1, game::keys::kModeTimeTrial));
  rig.Frame(kFrame);
  replay::ReplayViewer& v = Viewer(rig);
  ASSERT_TRUE(v.open());
  ASSERT_TRUE(v.ready());
  EXPECT_EQ(rig.services.store->GetString(game::keys::kWatchReplay), "") << "taken once";
  EXPECT_EQ(Text(rig, "ReplayViewer/ReadoutCard/Title"), "REPLAY  -  LEVEL 1  -  TIME TRIAL");
  for (int i = 0; i < 60 * 8; ++i) rig.Frame(kFrame);
  EXPECT_FALSE(game::GameManager::instance->isGameStarted) << "no race starts under the viewer";
  ASSERT_TRUE(rig.Click("ReplayViewer/Close"));
  EXPECT_EQ(rig.services.store->GetString(game::keys::kReturnToLevelList), "2 1");
  for (int i = 0; i < 600 && rig.engine->activeScene()->name() != "Home"; ++i) rig.Frame(kFrame);
  EXPECT_EQ(rig.engine->activeScene()->name(), "Home");
  for (int i = 0; i < 10; ++i) rig.Frame(kFrame);
  EXPECT_TRUE(rig.engine->Find("TimeTrialLevelSelectionScript")->activeInHierarchy()) << "back at the list it was opened from";
  EXPECT_EQ(rig.services.store->GetString(game::keys::kReturnToLevelList), "");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace scenes
