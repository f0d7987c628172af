/*
 * Checks how long a toast lasts, how a new one replaces it and where it is drawn, by stepping an
 * engine frame by frame and asking Toast what is showing. The fixture gives each test its own
 * engine with two scenes, both with a full-size cover panel on a canvas of order 100, and loads
 * the first. Toast's functions take that engine as an argument, so it is the state the calls have
 * in common. Durations are counted in simulated frames rather than waited for, which is why they
 * are compared within two frames.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "packages/toast/toast.h"

namespace mud::toast::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;
const std::string kNoVideo = "Sorry! no Video is available Right Now Try again Later";

class ToastTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"Home", "Level 1"})
      engine.AddScene(name, [](Engine&, Scene& s) -> BuildSteps {
        Object* canvas = ui::CreateCanvas(s, "Canvas", 100);
        ui::CreatePanel(canvas, "Cover", ui::Placement::Fill());
        // Makes the lambda a coroutine, which its BuildSteps return type relies on, as nothing
        // else in the body does.
        co_return;
      });
    // A fatal failure in SetUp keeps the test body from running without a scene.
    ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
    Log::ClearRecent();
  }
  // Seconds of frames until the toast is gone (or the limit).
  double SecondsShown(double limit = 10) {
    double t = 0;
    // The limit keeps a toast that never ends from hanging the test; the time returned is then
    // about `limit`.
    while (Toast::IsShowing(engine) && t < limit) {
      engine.Frame(kFrame);
      t += kFrame;
    }
    return t;
  }
  Engine engine;
};

TEST_F(ToastTest, ShortAndLongLastTheirTimes) {
  struct Case {
    Duration duration;
    double seconds;
  };
  for (const Case c : {Case{Duration::Short, Toast::kShortSeconds}, Case{Duration::Long, Toast::kLongSeconds}}) {
    Toast::Show(engine, "Level unlocked", c.duration);
    EXPECT_EQ(Toast::CurrentText(engine), "Level unlocked");
    EXPECT_NEAR(SecondsShown(), c.seconds, 2 * kFrame);
    EXPECT_EQ(Toast::CurrentText(engine), "");
  }
}

TEST_F(ToastTest, LoggedOncePerShowAndReplacedByTheNext) {
  Toast::Show(engine, kNoVideo, Duration::Long);
  // Half a second of frames, so a toast that logged on every frame would be counted more than
  // once.
  for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
  const auto lines = Log::Recent();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(kNoVideo) != std::string::npos; }),
            1);
  Toast::Show(engine, kNoVideo, Duration::Long);
  // The full time is expected, not the full time less the half second already shown.
  EXPECT_NEAR(SecondsShown(), Toast::kLongSeconds, 2 * kFrame) << "a second show starts the time again";
}

TEST_F(ToastTest, SurvivesSceneChangesAndPausesWhileVisible) {
  engine.time().SetTimeScale(0);  // a paused race
  Toast::Show(engine, kNoVideo, Duration::Long);
  engine.LoadScene("Level 1");
  for (int i = 0; i < 60; ++i) engine.Frame(kFrame);
  EXPECT_EQ(engine.activeScene()->name(), "Level 1");
  EXPECT_EQ(Toast::CurrentText(engine), kNoVideo);
  // The 60 frames above used up one second, although the time scale is zero.
  EXPECT_NEAR(SecondsShown(), Toast::kLongSeconds - 1.0, 2 * kFrame) << "real time, not game time";
}

TEST_F(ToastTest, DrawsAboveEveryCanvasAtTheBottomCentreWithoutTakingClicks) {
  ui::UiSystem ui;
  input::InputState input;
  const glm::vec2 screen{1920, 1080};
  Toast::Show(engine, "Saved", Duration::Short);
  for (int i = 0; i < 20; ++i) {
    input.BeginFrame();
    ui.Update(engine, input, screen);
    engine.Frame(kFrame);
  }
  Object* bubble = engine.Find(std::string(Toast::kObjectName) + "/Bubble");
  ASSERT_NE(bubble, nullptr);
  const auto rect = ui.ScreenRectOf(*bubble);
  ASSERT_TRUE(rect);
  // The rect is left, top, width and height in pixels, so this is its horizontal centre: half of
  // 1920.
  EXPECT_NEAR(rect->x + rect->z / 2, 960, 0.5f);
  // With y growing downwards, the top edge must lie below 810, in the last quarter of the screen.
  EXPECT_GT(rect->y, 1080 * 0.75f);
  EXPECT_LT(rect->y + rect->w, 1080);
  // Under the toast is the scene's cover panel, not the toast.
  EXPECT_EQ(ui.HitTest({960, rect->y + rect->w / 2}), nullptr);
  EXPECT_EQ(engine.Find("Cover")->GetComponentInParent<ui::Canvas>()->sortOrder, 100);
  EXPECT_GT(Toast::kSortOrder, 100);
}

}  // namespace
}  // namespace mud::toast::test
