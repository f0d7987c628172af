// A garage car's record: its display name and the values of its four performance bars, and how those values follow
// from the car's data (CarProfile), on the bars' 0..100 scale. Fixed ranges, not ranks among the cars, so
// a car added to assets/cars.json never changes another car's bars. Depends on the engine core and the
// car data only.
#pragma once
#include <string>

#include "engine/core/engine.h"

namespace mud::vehicle {
struct CarProfile;
}

namespace game {

class CarInfo : public mud::Component {
public:
  std::string_view TypeName() const override { return "CarInfo"; }
  std::string carName;
  std::string tagline;     // what the car is good at, one line
  float speed = 0;         // each on the performance bars' scale, 0..100
  float acceleration = 0;
  float brakes = 0;
  float grip = 0;
};

struct CarSpecBars {
  float speed, acceleration, brakes, grip;
};

// speed: top speed from 100 to 240 km/h; acceleration: power to weight from 40 to 240 kW per tonne;
// brakes: full-brake deceleration from 0.6 to 1.3 g; grip: tyre grip (front and rear averaged) with the
// downforce's share at 30 m/s, from 0.8 to 1.55. Each maps linearly onto 0..100 and is kept within 5..100,
// so no bar ever reads empty.
CarSpecBars SpecBarsFor(const mud::vehicle::CarProfile& car);

}  // namespace game
