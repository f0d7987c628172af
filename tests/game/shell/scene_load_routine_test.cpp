// The scene load behind the progress bar, in a real engine: a target scene that takes several frames to
// build, so the bar and the percentage text go through visible steps before the new scene takes over.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/widgets.h"
#include "game/shell/scene_load_routine.h"
#include "game/keys/scene_names.h"
#include "game/shell/splash_controller.h"

namespace game {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class Host : public mud::Component {};

struct ProgressCase {
  const char* name;
  float barMax;
  std::string suffix;
  std::vector<std::string> texts;  // what the percentage text shows, frame by frame, until the scene changes
  std::vector<float> barValues;
};

class LoadFixture : public ::testing::Test {
protected:
  void SetUp() override {
    mud::Log::SetQuiet(true);
    engine.AddScene("Race", [this](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      mud::Object* loading = s.CreateObject("loadingPanel");
      host = loading->AddComponent<Host>();
      bar = s.CreateObject("loadingBar", loading)->AddComponent<mud::ui::Slider>();
      bar->maxValue = barMax;
      text = s.CreateObject("loadingPercentageText", loading)->AddComponent<mud::ui::Text>();
      co_return;
    });
    // Build progress as the loader reports it is 0.9 × these, so the bar reads 0.3, 0.45 and 0.9 × 112;
    // the last chunk of work keeps the full bar on screen for a frame before the scene takes over.
    engine.AddScene(std::string(scene_names::kHome), [](mud::Engine&, mud::Scene&) -> mud::BuildSteps {
      co_yield 1.0f / 3.0f;
      co_yield 0.5f;
      co_yield 1.0f;
      co_yield 1.0f;
    });
  }
  void EnterRace() {
    ASSERT_TRUE(engine.LoadSceneImmediately("Race"));
    engine.Frame(kFrame);
  }

  mud::Engine engine;
  float barMax = 112.0f;
  mud::Ref<Host> host;
  mud::Ref<mud::ui::Slider> bar;
  mud::Ref<mud::ui::Text> text;
};

class SceneLoadWithProgress : public LoadFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(SceneLoadWithProgress, BarAndTextFollowTheLoadUntilTheSceneTakesOver) {
  const auto c = GetParam();
  barMax = c.barMax;
  EnterRace();
  SceneLoadRequest request;
  request.sceneName = std::string(scene_names::kHome);
  request.percentSuffix = c.suffix;
  host->StartRoutine(LoadSceneWithProgress(engine, request, bar, text));
  std::vector<std::string> texts{text->text};
  std::vector<float> values{bar->value()};
  for (int frame = 0; frame < 20 && engine.activeScene()->name() != scene_names::kHome; ++frame) {
    engine.Frame(kFrame);
    if (!text) break;  // the race scene is gone
    if (texts.back() != text->text) {
      texts.push_back(text->text);
      values.push_back(bar->value());
    }
  }
  EXPECT_EQ(engine.activeScene()->name(), scene_names::kHome);
  EXPECT_EQ(texts, c.texts);
  EXPECT_EQ(values, c.barValues);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoadWithProgress,
    ::testing::Values(ProgressCase{"FullRange", 112.0f, "%", {" 0%", " 33%", " 50%", " 100%"}, {0, 33, 50, 100}},
                      // A bar whose maximum is 100 keeps 100 at most; the text shows what the bar kept.
                      ProgressCase{"BarOfHundred", 100.0f, "%", {" 0%", " 33%", " 50%", " 100%"}, {0, 33, 50, 100}},
                      ProgressCase{"ShortBar", 40.0f, "%", {" 0%", " 33%", " 40%"}, {0, 33, 40}},
                      ProgressCase{"SplashSuffix", 112.0f, " %", {" 0 %", " 33 %", " 50 %", " 100 %"}, {0, 33, 50, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressBarValue, IsTheWholePartOfProgressTimes112) {
  struct Case {
    float progress;
    float value;
  };
  for (const Case c : {Case{0.0f, 0}, Case{0.5f, 56}, Case{0.9f, 100}, Case{0.893f, 100}, Case{1.0f, 112}})
    EXPECT_EQ(ProgressBarValue(c.progress), c.value) << c.progress;
  EXPECT_EQ(ProgressText(100.0f, "%"), " 100%");
  EXPECT_EQ(ProgressText(56.0f, "%"), " 56%");
}

class SceneLoadRequests : public LoadFixture {};

TEST_F(SceneLoadRequests, RestartSetsNormalSpeedAndLoadsByBuildIndex) {
  EnterRace();
  engine.time().SetTimeScale(0.0f);
  int started = 0;
  SceneLoadRequest request;
  request.buildIndex = engine.activeScene()->buildIndex();
  request.resetTimeScale = true;
  request.afterLoadStarted = [&] {
    ++started;
    EXPECT_TRUE(engine.IsLoading()) << "the follow-up runs once the load has begun";
  };
  mud::Scene* before = engine.activeScene();
  host->StartRoutine(LoadSceneWithProgress(engine, request, bar, text));
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.0f);
  EXPECT_EQ(started, 1);
  for (int i = 0; i < 5 && engine.activeScene() == before; ++i) engine.Frame(kFrame);
  EXPECT_NE(engine.activeScene(), before);
  EXPECT_EQ(engine.activeScene()->name(), "Race");
  EXPECT_EQ(started, 1);
}

TEST_F(SceneLoadRequests, AnUnknownSceneEndsTheRoutineWithALogLine) {
  EnterRace();
  mud::Log::ClearRecent();
  SceneLoadRequest request;
  request.sceneName = scene_names::LevelSceneName(11);
  host->StartRoutine(LoadSceneWithProgress(engine, request, bar, text));
  engine.Frame(kFrame);
  EXPECT_TRUE(mud::Log::Contains("Level 11"));
  EXPECT_EQ(engine.routines().CountOwnedBy(host->id()), 0u);
  EXPECT_EQ(engine.activeScene()->name(), "Race");
}

}  // namespace
}  // namespace game
