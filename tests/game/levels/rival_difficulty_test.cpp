// The rivals' difficulty on every level: the autopilot races each level in race mode at Easy, Normal and
// Hard, and the first rival comes in further behind the easier the rivals are: Easy above Normal above Hard,
// on every level, as --validate-levels checks. The table is printed for whoever tunes the rivals next.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/tools/validate_levels.h"
#include "engine/core/engine.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "scenes/scene_catalogue.h"
#include "support/race_services.h"

namespace scenes {
namespace {

const std::string kAssets = MUDLARK_ASSETS_DIR;

TEST(RivalDifficulty, EasyNormalAndHardComeInOrderOnEveryLevel) {
  mud::app::ValidationOptions options;
  options.assetsDir = kAssets;
  std::string table = "level      easy   normal     hard\n", unordered;
  for (int level = 1; level <= game::scene_names::kNumberOfLevels; ++level) {
    // A fresh engine per level, as a scene load from the menu gives it.
    mud::test::RaceServices services;
    mud::Engine engine;
    services.ProvideTo(engine);
    SceneContext context;
    context.assetsDir = kAssets;
    context.headless = true;
    RegisterScenes(engine, context);
    mud::app::ValidationOptions one = options;
    one.levels = {level};
    const mud::app::LevelUnderTest under = mud::app::BuiltInLevels(one).front();
    const mud::app::ValidationRow normal = mud::app::DriveLevel(engine, under, game::keys::kModeMultiPlayer, options);
    ASSERT_TRUE(mud::app::RowPassed(normal)) << "level " << level << " at Normal: " << normal.outcome << " " << normal.note;
    const mud::app::DifficultyMargins m = mud::app::DriveDifficulties(engine, under, options, normal);
    char row[128];
    std::snprintf(row, sizeof row, "%5d %8.1f %8.1f %8.1f\n", level, m.rows[0].marginSeconds, m.rows[1].marginSeconds,
                  m.rows[2].marginSeconds);
    table += row;
    if (!m.Ordered()) unordered += " " + std::to_string(level);
    EXPECT_TRUE(m.rows[0].hasMargin || mud::app::RowPassed(m.rows[0])) << "level " << level << ": Easy rivals never lose the player";
  }
  std::printf("%s", table.c_str());
  EXPECT_EQ(unordered, "") << "not in order on level(s)" << unordered << "\n" << table;
}

}  // namespace
}  // namespace scenes
