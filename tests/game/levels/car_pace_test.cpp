// What a car's price buys: the autopilot drives every car of assets/cars.json over all ten levels in free
// mode, and a dearer car must be faster on average than every cheaper one, so the garage's prices mean what
// they say. The table of times is printed for whoever tunes the cars next.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/tools/validate_levels.h"
#include "engine/core/engine.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "packages/vehicle/car_profile.h"
#include "scenes/scene_catalogue.h"
#include "support/race_services.h"

namespace scenes {
namespace {

const std::string kAssets = MUDLARK_ASSETS_DIR;

struct CarPace {
  std::string name;
  int price = 0;
  std::vector<double> seconds;  // per level, 1..10
  double mean = 0;
};

// One car over every level: each race on a fresh engine, as a new scene load from the menu gives it.
CarPace DriveEveryLevel(const mud::vehicle::CarProfile& car, int carNumber) {
  CarPace pace{car.name, car.price, {}, 0};
  mud::app::ValidationOptions options;
  options.assetsDir = kAssets;
  options.carNumber = carNumber;
  for (int level = 1; level <= game::scene_names::kNumberOfLevels; ++level) {
    mud::test::RaceServices services;
    mud::Engine engine;
    services.ProvideTo(engine);
    SceneContext context;
    context.assetsDir = kAssets;
    context.headless = true;
    RegisterScenes(engine, context);
    const mud::app::ValidationRow row = mud::app::DriveLevel(engine, level, game::keys::kModeFree, options);
    EXPECT_EQ(row.outcome, "completed") << car.name << " on level " << level << ": " << row.note;
    pace.seconds.push_back(row.raceSeconds);
    pace.mean += row.raceSeconds / game::scene_names::kNumberOfLevels;
  }
  return pace;
}

TEST(CarPrices, EachDearerCarIsFasterOnAverageOverTheTenLevels) {
  const auto cars = mud::vehicle::LoadCarProfiles(kAssets + "/cars.json");
  ASSERT_TRUE(cars.ok());
  std::vector<CarPace> paces;
  for (size_t i = 0; i < cars.cars.size(); ++i) paces.push_back(DriveEveryLevel(cars.cars[i], static_cast<int>(i) + 1));

  std::string table = "car            price   mean s |";
  for (int level = 1; level <= game::scene_names::kNumberOfLevels; ++level) table += "  L" + std::to_string(level) + (level < 10 ? "   " : "  ");
  table += "\n";
  for (const CarPace& p : paces) {
    char row[256];
    std::snprintf(row, sizeof row, "%-14s %6d %7.2f |", p.name.c_str(), p.price, p.mean);
    table += row;
    for (double s : p.seconds) {
      std::snprintf(row, sizeof row, " %6.1f", s);
      table += row;
    }
    table += "\n";
  }
  std::printf("%s", table.c_str());

  std::string slower;
  for (const CarPace& dear : paces)
    for (const CarPace& cheap : paces)
      if (dear.price > cheap.price && dear.mean >= cheap.mean)
        slower += dear.name + " (" + std::to_string(dear.price) + ") is no faster than " + cheap.name + " (" +
                  std::to_string(cheap.price) + ")\n";
  EXPECT_EQ(slower, "") << table;
}

}  // namespace
}  // namespace scenes
