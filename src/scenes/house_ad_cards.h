// The house ads' content, made from the game's own data: a card for every level (its name and colours),
// every car (its name, speed, price and paint) and a few driving tips. Read once at start for the
// offline ad client. Depends on the level loader and the car profiles.
#pragma once
#include <string>
#include <vector>

#include "packages/ads/house_ad_card.h"

namespace scenes {

// Levels or cars that cannot be read are left out (the loaders log why); tips are always there.
std::vector<mud::ads::HouseAdCard> LoadHouseAdCards(const std::string& assetsDir);

}  // namespace scenes
