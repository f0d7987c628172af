// The car-profile loader on any bytes: it always gives at least one car, each within the ranges the car
// physics relies on, and every message names the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"
#include "packages/vehicle/car_profile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mud::Log::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const mud::vehicle::CarProfileList list = mud::vehicle::ParseCarProfiles(text, "cars.json");
  if (list.cars.empty()) std::abort();
  for (const auto& error : list.errors)
    if (!std::string_view(error).starts_with("cars.json: ")) std::abort();
  for (const auto& car : list.cars) {
    if (!(car.massKg >= 200.0f && car.massKg <= 10000.0f)) std::abort();
    if (car.gearbox.forwardRatios.empty() || car.engine.torqueCurve.size() < 2) std::abort();
    if (!(car.suspension.travelM <= car.suspension.restLengthM)) std::abort();
    if (!std::isfinite(mud::vehicle::PeakTorqueNm(car.engine))) std::abort();
    if (car.name.empty()) std::abort();
  }
  return 0;
}
