// Rivals' paint: whichever garage car the player drives, no rival is painted like it, and no two rivals of a
// full field look alike; the same player colours always give the same field.
#include <gtest/gtest.h>

#include "game/vehicles/rival_colours.h"
#include "packages/vehicle/car_profile.h"

namespace game {
namespace {

TEST(RivalColours, NoRivalWearsThePlayersColoursAndNoTwoLookAlike) {
  const auto cars = mud::vehicle::LoadCarProfiles(std::string(MUDLARK_ASSETS_DIR) + "/cars.json");
  ASSERT_TRUE(cars.ok());
  for (const auto& car : cars.cars) {
    SCOPED_TRACE(car.name);
    const PaintScheme player{car.colours.body, car.colours.accent};
    const auto rivals = RivalColours::For(player, 5);  // the largest field a level has
    ASSERT_EQ(rivals.size(), 5u);
    for (size_t i = 0; i < rivals.size(); ++i) {
      EXPECT_GE(PerceivedDifference(rivals[i].body, player.body), RivalColours::kMinDifferenceFromPlayer) << i;
      EXPECT_GE(PerceivedDifference(rivals[i].body, player.accent), RivalColours::kMinDifferenceFromPlayer) << i;
      for (size_t j = 0; j < i; ++j)
        EXPECT_GE(PerceivedDifference(rivals[i].body, rivals[j].body), 25.0f) << i << " beside " << j;
    }
    const auto again = RivalColours::For(player, 5);
    for (size_t i = 0; i < rivals.size(); ++i) EXPECT_EQ(again[i].body, rivals[i].body);
  }
}

TEST(RivalColours, ABigFieldStillAvoidsThePlayer) {
  const PaintScheme orangeBuggy{{0.91f, 0.44f, 0.16f}, {0.12f, 0.12f, 0.12f}};
  for (const PaintScheme& s : RivalColours::For(orangeBuggy, 30))
    EXPECT_GE(PerceivedDifference(s.body, orangeBuggy.body), RivalColours::kMinDifferenceFromPlayer);
  EXPECT_TRUE(RivalColours::For(orangeBuggy, 0).empty());
}

TEST(RivalColours, DifferenceFollowsTheEyeNotTheNumbers) {
  EXPECT_EQ(PerceivedDifference({0.5f, 0.2f, 0.1f}, {0.5f, 0.2f, 0.1f}), 0.0f);
  // Two oranges a little apart read as one colour; orange and blue do not.
  EXPECT_LT(PerceivedDifference({0.91f, 0.44f, 0.16f}, {0.95f, 0.50f, 0.12f}), RivalColours::kMinDifferenceFromPlayer);
  EXPECT_GT(PerceivedDifference({0.91f, 0.44f, 0.16f}, {0.18f, 0.56f, 0.88f}), 60.0f);
}

}  // namespace
}  // namespace game
