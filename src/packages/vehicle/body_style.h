// The car body styles, the one list both the car data (assets/cars.json) and the drawn bodies use. Plain
// names; no other dependency, so the art that draws the bodies needs nothing else of the package.
#pragma once
#include <optional>
#include <string_view>

namespace mud::vehicle {

enum class BodyStyle { Buggy, Pickup, RallyHatch, Jeep, MonsterTruck, Sports };
inline constexpr int kBodyStyleCount = static_cast<int>(BodyStyle::Sports) + 1;  // Sports stays last

std::string_view BodyStyleName(BodyStyle style);  // as written in cars.json: "buggy", "rally_hatch", ...
std::optional<BodyStyle> ParseBodyStyle(std::string_view name);

}  // namespace mud::vehicle
