// The result widgets on their own: the star score that keeps its scene text for 5 s and types " 500" over
// the next 3 s (standing still while paused), and the slider that counts down every half second, stops at
// its minimum while still logging, and puts its level's object into the scene as it starts.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/widgets.h"
#include "game/race/result_widgets.h"

namespace game {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class ResultWidgets : public ::testing::Test {
protected:
  ResultWidgets() {
    mud::Log::SetQuiet(true);
    mud::Log::ClearRecent();
    engine.AddScene("Panel", [](mud::Engine&, mud::Scene&) -> mud::BuildSteps { co_return; });
    engine.LoadSceneImmediately("Panel");
  }
  void Run(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i) engine.Frame(kFrame);
  }
  mud::Scene& Scene() { return *engine.activeScene(); }
  mud::Engine engine;
};

TEST_F(ResultWidgets, TheStarScoreKeepsItsTextFiveSecondsThenTypesFiveHundred) {
  mud::Object* o = Scene().CreateObject("starsText");
  auto* text = o->AddComponent<mud::ui::Text>();
  text->text = " 0";
  o->AddComponent<StarsPercentage>()->score = text;
  Run(4.9);
  EXPECT_EQ(text->text, " 0");
  // Paused: the wait stands still.
  engine.time().SetTimeScale(0.0f);
  Run(10.0);
  EXPECT_EQ(text->text, " 0");
  engine.time().SetTimeScale(1.0f);
  Run(1.5);
  EXPECT_NE(text->text, " 0") << "typing has begun";
  EXPECT_NE(text->text, " 500") << "and has not finished";
  Run(2.0);
  EXPECT_EQ(text->text, " 500");
  Run(5.0);
  EXPECT_EQ(text->text, " 500") << "once, not again";
}

TEST_F(ResultWidgets, TheSliderCountsDownHalfASecondAStepAndStopsAtItsMinimumStillLogging) {
  int built = 0;
  engine.RegisterResource("Prefab/Level4", [&](mud::Scene& scene, mud::Object* parent) {
    ++built;
    mud::Object* model = scene.CreateObject("Level4", parent);
    model->transform().localPosition = {5, 0, -3};
    return model;
  });
  mud::Object* o = Scene().CreateObject("countdown");
  auto* slider = o->AddComponent<mud::ui::Slider>();
  slider->maxValue = 10;
  slider->SetValue(10);
  auto* label = Scene().CreateObject("countdownText")->AddComponent<mud::ui::Text>();
  auto* widget = o->AddComponent<SliderDecrement>();
  widget->slider = slider;
  widget->sliderValueText = label;
  widget->level = 4;
  engine.Frame(kFrame);
  EXPECT_EQ(label->text, "9") << "the first step runs at once";
  ASSERT_EQ(built, 1);
  const mud::Object* model = engine.Find("Level4");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->transform().localPosition, glm::vec3(5, 0, -3)) << "where the resource puts it";
  Run(0.5 + kFrame);  // a frame's grace: the step is due exactly on a frame boundary
  EXPECT_EQ(label->text, "8");
  Run(4.0);
  EXPECT_EQ(label->text, "0") << "the tenth step reaches the minimum";
  mud::Log::ClearRecent();
  Run(2.0);
  EXPECT_EQ(label->text, "0");
  EXPECT_FLOAT_EQ(slider->value(), 0.0f);
  int zeros = 0;
  for (const auto& line : mud::Log::Recent()) zeros += line == "0" ? 1 : 0;
  EXPECT_EQ(zeros, 4) << "a log line every half second, at the minimum too";
  EXPECT_EQ(built, 1) << "the object is put in once";
}

TEST_F(ResultWidgets, AFractionalSliderShowsItsShortestFormAndAMissingLevelOnlyLogs) {
  mud::Object* o = Scene().CreateObject("countdown");
  auto* slider = o->AddComponent<mud::ui::Slider>();
  slider->minValue = -2;
  slider->maxValue = 5;
  slider->SetValue(2.5f);
  auto* widget = o->AddComponent<SliderDecrement>();
  widget->slider = slider;
  widget->sliderValueText = o->AddComponent<mud::ui::Text>();
  widget->level = 42;
  engine.Frame(kFrame);
  EXPECT_EQ(widget->sliderValueText->text, "1.5");
  EXPECT_TRUE(mud::Log::Contains("Prefab/Level42"));
  Run(2.0 + kFrame);
  EXPECT_EQ(widget->sliderValueText->text, "-2");
}

}  // namespace
}  // namespace game
