/*
 * Fills one list in a fixed order: levels by number, then cars in the order of their file, then
 * tips. A card's kind tells which fields were set, and for levels and cars its number is the
 * one-based key by which HouseAdLinks later judges and opens it. No player progress is read here,
 * so a card being in the list does not mean it may be shown.
 */
#include "scenes/house_ad_cards.h"

#include "game/levels/level_loader.h"
#include "game/keys/scene_names.h"
#include "packages/vehicle/car_profile.h"

namespace scenes {

namespace {

using mud::ads::HouseAdCard;

glm::vec4 Opaque(glm::vec3 c) { return glm::vec4(c, 1.0f); }

// Adding a half before the cast rounds to the nearest second, so 89.6 reads as 90 rather than 89.
std::string ModeLine(const game::levels::LevelData& level) {
  const int seconds = static_cast<int>(level.timing.levelTime + 0.5f);
  return std::to_string(seconds) + " seconds on the clock, " + std::to_string(level.checkpoints.size()) +
         " checkpoints and rivals who know every rut. Race it free, against them or against time.";
}

}  // namespace

std::vector<HouseAdCard> LoadHouseAdCards(const std::string& assetsDir) {
  std::vector<HouseAdCard> cards;
  for (int n = 1; n <= game::scene_names::kNumberOfLevels; ++n) {
    const auto result = game::levels::LoadLevelFile(game::levels::LevelFilePath(assetsDir, n));
    // A skipped level leaves a gap instead of shifting the rest: without level 3, the next card is
    // still number 4.
    if (!result.ok()) continue;
    const auto& level = *result.level;
    HouseAdCard card;
    card.kind = HouseAdCard::Kind::Level;
    card.number = n;
    card.badge = "LEVEL " + std::to_string(n);
    card.title = level.name;
    card.body = ModeLine(level);
    card.skyTop = Opaque(level.theme.skyTop);
    card.skyHorizon = Opaque(level.theme.skyHorizon);
    card.ground = Opaque(level.theme.palette.grass);
    card.track = Opaque(level.theme.trackColor);
    cards.push_back(std::move(card));
  }
  const auto cars = mud::vehicle::LoadCarProfiles(assetsDir + "/cars.json");
  if (cars.ok()) {
    for (size_t i = 0; i < cars.cars.size(); ++i) {
      const auto& car = cars.cars[i];
      HouseAdCard card;
      card.kind = HouseAdCard::Kind::Car;
      card.number = static_cast<int>(i) + 1;  // the garage shows the cars in this order
      // Price picks the wording, not ownership. A car bought later keeps its coin text, but
      // HouseAdLinks::Offers then holds the card back.
      card.badge = car.price == 0 ? "IN YOUR GARAGE" : "IN THE GARAGE";
      card.title = car.name;
      card.body = "Top speed " + std::to_string(static_cast<int>(car.topSpeedKmh + 0.5f)) + " km/h. " +
                  (car.price == 0 ? std::string("Yours from the first race.")
                                  : std::to_string(car.price) + " coins in the garage.");
      card.carBody = Opaque(car.colours.body);
      card.carAccent = Opaque(car.colours.accent);
      cards.push_back(std::move(card));
    }
  }
  // Tips keep the default number, which the links do not read for this kind.
  const char* tips[][2] = {
      {"Nitro out of corners", "Boost on the straight after a bend, not into it: the mud does the braking for you."},
      {"Stay on the dirt", "Grass and mud cost grip and speed. The shortest line is not always the fastest."},
      {"Checkpoints buy time", "In time trial every checkpoint adds seconds to the clock. Miss none."},
      {"Every fifth level", "Finish level 5 in a mode to open the next one: rivals first, then the clock."},
  };
  for (const auto& [title, body] : tips) {
    HouseAdCard card;
    card.kind = HouseAdCard::Kind::Tip;
    card.badge = "TIP";
    card.title = title;
    card.body = body;
    cards.push_back(std::move(card));
  }
  return cards;
}

}  // namespace scenes
