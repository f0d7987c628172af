// One race context per race scene: two engines in one process (as the validator, the soak bench and the
// tests run them) each race on their own controller, clock and progress, whatever the rules' static
// instance points at; and a race component reading a part the builder never wired stops a debug build.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "game/keys/store_keys.h"
#include "game/race/game_manager.h"
#include "game/race/player_run.h"
#include "game/race/race_context.h"
#include "game/race/race_progress.h"
#include "packages/touchcontrols/touch_controls.h"
#include "scenes/scene_catalogue.h"
#include "support/race_services.h"

namespace scenes {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// A headless game's engine with its own services, on one race scene.
struct Race {
  mud::test::RaceServices services;
  mud::input::InputState input;
  mud::touch::TouchControls touch;
  std::unique_ptr<mud::Engine> engine = std::make_unique<mud::Engine>();

  Race(int level, int mode) {
    services.ProvideTo(*engine);
    engine->SetService<mud::input::InputState>(&input);
    engine->SetService<mud::touch::TouchControls>(&touch);
    SceneContext context;
    context.headless = true;
    RegisterScenes(*engine, context);
    services.ChooseRace(level, mode);
  }
  ~Race() { engine.reset(); }  // before the services it was given
  bool Enter(int level) { return engine->LoadSceneImmediately("Level " + std::to_string(level)); }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) engine->Frame(kFrame);
  }
  game::RaceContext& Context() const { return *game::RaceContext::Of(*engine); }
};

TEST(RaceContext, TwoEnginesInOneProcessEachRaceOnTheirOwn) {
  Race first(1, game::keys::kModeFree);
  ASSERT_TRUE(first.Enter(1));
  Race second(2, game::keys::kModeTimeTrial);
  ASSERT_TRUE(second.Enter(2));
  // The rules' instance is the controller made last; the first race's components must not care.
  ASSERT_EQ(game::GameManager::instance, &second.Context().controller());

  first.Run(first.Context().controller().gameStartTime + 3.0);
  const game::RaceContext& a = first.Context();
  EXPECT_TRUE(a.controller().isGameStarted);
  EXPECT_TRUE(a.controller().isSinglePlayerMode);
  EXPECT_GT(a.run().raceSteps(), 300) << "the first race's clock counts its own steps";
  EXPECT_EQ(a.run().raceSteps(), a.mode().clock().steps());
  EXPECT_GT(a.progress().playerAtM(), 0.0f);

  const game::RaceContext& b = second.Context();
  EXPECT_FALSE(b.controller().isGameStarted) << "the second engine has not run a frame";
  EXPECT_EQ(b.run().raceSteps(), 0);
  EXPECT_TRUE(b.mode().RunsCountdown());
  EXPECT_NE(&a.controller(), &b.controller());
}

#ifndef NDEBUG
TEST(RaceContext, APartNeverWiredStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  mud::Engine engine;
  mud::Scene scene(engine, "Level 1", 3);
  game::RaceContext race(scene);
  EXPECT_EQ(race.CheckWiring().size(), 5u) << "controller, progress, standings, run and guide";
  EXPECT_DEATH(race.controller(), "broken wiring: the race builder wires the race controller");
  EXPECT_DEATH(race.progress(), "broken wiring: the race builder wires the race progress");
  EXPECT_DEATH(race.mode(), "broken wiring: the race controller chooses the mode");
  EXPECT_EQ(race.PlayerCar(), nullptr);
}
#endif

}  // namespace
}  // namespace scenes
