// Test tracks for the computer driver: a bumpy heightfield in a physics world, racing lines laid over it,
// and a loop that steps driver, car and world at 120 Hz the way the game does.
#pragma once
#include "engine/physics/physics_world.h"
#include "packages/aivehicle/ai_driver.h"
#include "packages/aivehicle/racing_line.h"
#include "packages/vehicle/car_profile.h"
#include "packages/vehicle/raycast_car.h"

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mud::ai::testing {

inline constexpr float kDt = 1.0f / 120.0f;

inline const std::vector<vehicle::CarProfile>& Cars() {
  static const std::vector<vehicle::CarProfile> cars =
      vehicle::LoadCarProfiles(std::string(MUDLARK_ASSETS_DIR) + "/cars.json").cars;
  return cars;
}

// 512 m square of washboard bumps up to about ±0.2 m on a gentle swell, centred on the origin.
inline HeightGrid BumpyGround() {
  HeightGrid g;
  g.columns = g.rows = 513;
  g.cellSizeM = 1.0f;
  g.originM = {-256.0f, -256.0f};
  g.heightsM.reserve(513 * 513);
  for (int z = 0; z < 513; ++z)
    for (int x = 0; x < 513; ++x) {
      const float wx = x - 256.0f, wz = z - 256.0f;
      g.heightsM.push_back(0.12f * (std::sin(wx * 0.9f) * std::cos(wz * 0.7f) + 0.5f * std::sin(wx * 0.31f + wz * 0.47f)));
    }
  return g;
}

// Points every `step` metres round an arc (angles in radians, counter-clockwise in X-Z from +X), end excluded.
inline void AddArc(std::vector<glm::vec3>& out, glm::vec2 centre, float radius, float from, float to, float step) {
  const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(to - from) * radius / step)));
  for (int i = 0; i < n; ++i) {
    const float a = from + (to - from) * float(i) / float(n);
    out.emplace_back(centre.x + radius * std::cos(a), 0.0f, centre.y + radius * std::sin(a));
  }
}

inline void AddStraight(std::vector<glm::vec3>& out, glm::vec2 a, glm::vec2 b, float step) {
  const int n = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / step)));
  for (int i = 0; i < n; ++i) {
    const glm::vec2 p = a + (b - a) * (float(i) / float(n));
    out.emplace_back(p.x, 0.0f, p.y);
  }
}

// A country loop of about 1.1 km: fast sweepers, a tight right-left and a slow corner at the far end.
inline std::shared_ptr<const RacingLine> CountryLoop() {
  const std::vector<glm::vec3> points = {
      {0, 0, -150},  {120, 0, -150}, {175, 0, -105}, {180, 0, -20}, {140, 0, 30},  {90, 0, 20},
      {50, 0, 55},   {10, 0, 120},   {-60, 0, 150},  {-140, 0, 120}, {-175, 0, 40}, {-160, 0, -60},
      {-110, 0, -135}, {-50, 0, -155}};
  return std::make_shared<const RacingLine>(RacingLine::Through(points, true));
}

// A paperclip: two 240 m straights joined by hairpins of 12 m radius. Travel starts along +X at z = 0.
inline std::shared_ptr<const RacingLine> Paperclip(float hairpinRadius = 12.0f) {
  std::vector<glm::vec3> p;
  const float half = 120.0f;
  AddStraight(p, {-half, 0.0f}, {half, 0.0f}, 20.0f);
  AddArc(p, {half, hairpinRadius}, hairpinRadius, -glm::half_pi<float>(), glm::half_pi<float>(), 3.0f);
  AddStraight(p, {half, 2.0f * hairpinRadius}, {-half, 2.0f * hairpinRadius}, 20.0f);
  AddArc(p, {-half, hairpinRadius}, hairpinRadius, glm::half_pi<float>(), 1.5f * glm::pi<float>(), 3.0f);
  return std::make_shared<const RacingLine>(RacingLine::Through(p, true));
}

struct Track {
  PhysicsWorld world;
  std::shared_ptr<const RacingLine> line;
  const HeightGrid* ground = nullptr;

  explicit Track(std::shared_ptr<const RacingLine> racingLine) : line(std::move(racingLine)) {
    HeightfieldDef def;
    def.grid = BumpyGround();
    def.userId = 1;
    world.CreateHeightfield(def);
    ground = world.TerrainAt(0.0f, 0.0f);
  }

  // A car standing on the line at `distance` (plus `lateral` metres to the right), facing along it.
  std::unique_ptr<vehicle::RaycastCar> CarOnLine(const vehicle::CarProfile& profile, float distance, float lateral = 0.0f,
                                                 uint64_t userId = 10) {
    const glm::vec3 p = line->PointAt(distance) + line->RightAt(distance) * lateral;
    return CarAt(profile, glm::vec2(p.x, p.z), line->YawAt(distance), userId);
  }

  std::unique_ptr<vehicle::RaycastCar> CarAt(const vehicle::CarProfile& profile, glm::vec2 xz, float yaw,
                                             uint64_t userId = 10) {
    const float y = ground->HeightAt(xz.x, xz.y) + profile.body.heightM * 0.5f + profile.body.groundClearanceM + 0.05f;
    return std::make_unique<vehicle::RaycastCar>(world, profile, glm::vec3(xz.x, y, xz.y), yaw, userId);
  }

  // Steps driver, car and world together until `done` says so or the time runs out; returns simulated seconds.
  float Run(AiDriver& driver, vehicle::RaycastCar& car, float maxSeconds,
            const std::function<bool(float seconds)>& done = nullptr) {
    const int steps = static_cast<int>(maxSeconds / kDt);
    VehicleControls c;
    for (int i = 0; i < steps; ++i) {
      driver.Step(car, c, kDt);
      car.FixedUpdate(c, kDt);
      world.Step(kDt);
      const float t = float(i + 1) * kDt;
      if (done && done(t)) return t;
    }
    return maxSeconds;
  }
};

}  // namespace mud::ai::testing
