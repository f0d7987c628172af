// A level list's best times: each level's button shows the best completed time of that level in the list's
// own mode, nothing before a first completion, and the newest best once the list shows again.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/race/level_best_times.h"
#include "game/race/race_records.h"
#include "game/keys/store_keys.h"

namespace game {
namespace {

BestRun RunOf(int timeMs) {
  BestRun run;
  run.timeMs = timeMs;
  run.carNumber = 1;
  return run;
}

TEST(LevelBestTimes, EachButtonShowsItsLevelsBestInTheListsMode) {
  mud::Log::SetQuiet(true);
  auto store = mud::Store::InMemory();
  mud::Engine engine;
  engine.SetService<mud::Store>(store.get());
  engine.AddScene("List", [](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
    mud::Object* list = s.CreateObject("TimeTrialList");
    auto* best = list->AddComponent<LevelBestTimes>();
    best->mode = keys::kModeTimeTrial;
    for (int n = 1; n <= 3; ++n) best->texts.push_back(s.CreateObject("bestText" + std::to_string(n), list)->AddComponent<mud::ui::Text>());
    list->SetActive(false);
    co_return;
  });
  RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 1, RunOf(58340));
  RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 3, RunOf(65000));
  RaceRecords::OfferCompletedRun(engine, keys::kModeFree, 2, RunOf(40000));  // another mode's record
  ASSERT_TRUE(engine.LoadSceneImmediately("List"));
  auto text = [&](int n) { return engine.Find("TimeTrialList/bestText" + std::to_string(n))->GetComponent<mud::ui::Text>()->text; };
  mud::Object* list = engine.Find("TimeTrialList");
  list->SetActive(true);
  EXPECT_EQ(text(1), "BEST 0:58.34");
  EXPECT_EQ(text(2), "") << "no time-trial completion of level 2 yet";
  EXPECT_EQ(text(3), "BEST 1:05.00");
  list->SetActive(false);
  RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 1, RunOf(57005));
  RaceRecords::OfferCompletedRun(engine, keys::kModeTimeTrial, 2, RunOf(71230));
  list->SetActive(true);
  EXPECT_EQ(text(1), "BEST 0:57.00");
  EXPECT_EQ(text(2), "BEST 1:11.23");
}

}  // namespace
}  // namespace game
