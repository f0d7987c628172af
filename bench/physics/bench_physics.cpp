// Cost of one 120 Hz physics step in a race: the player's car and seven others driving over a 513×513
// bumpy heightfield. Reports microseconds per step and simulated seconds per wall second, with the
// terrain fast path for wheel rays and, for comparison, with every wheel ray through the world test.
#include "packages/vehicle/raycast_car.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace mud;
using namespace mud::vehicle;

constexpr float kDt = 1.0f / 120.0f;

// 512 m square: long swells up to ±2 m with washboard bumps on top.
HeightGrid RaceTerrain() {
  HeightGrid g;
  g.columns = g.rows = 513;
  g.cellSizeM = 1.0f;
  g.originM = {-256.0f, -256.0f};
  g.heightsM.reserve(513 * 513);
  for (int z = 0; z < 513; ++z) {
    for (int x = 0; x < 513; ++x) {
      const float wx = x - 256.0f, wz = z - 256.0f;
      const float swell = 2.0f * std::sin(wx * 0.021f) * std::cos(wz * 0.017f);
      const float bumps = 0.1f * (std::sin(wx * 0.9f) * std::cos(wz * 0.7f) + 0.5f * std::sin(wx * 0.31f + wz * 0.47f));
      g.heightsM.push_back(swell + bumps);
    }
  }
  return g;
}

// Every wheel ray through the general world test, as a stock raycast vehicle would do.
class WorldOnlyRays final : public WheelRaycaster {
public:
  explicit WorldOnlyRays(const PhysicsWorld& world) : world_(world) {}
  std::optional<RayHit> Cast(const glm::vec3& from, const glm::vec3& to, BodyId chassis) override {
    RayQuery q;
    q.ignore = chassis;
    q.terrainFastPath = false;
    return world_.Raycast(from, to, q);
  }

private:
  const PhysicsWorld& world_;
};

struct Race {
  PhysicsWorld world;
  std::unique_ptr<WorldOnlyRays> slowRays;
  std::vector<std::unique_ptr<RaycastCar>> cars;
  uint64_t step = 0;

  Race(int carCount, bool fastPath) {
    static const HeightGrid terrain = RaceTerrain();
    HeightfieldDef def;
    def.grid = terrain;
    world.CreateHeightfield(def);
    if (!fastPath) slowRays = std::make_unique<WorldOnlyRays>(world);
    static const std::vector<CarProfile> specs = LoadCarProfiles(std::string(MUDLARK_ASSETS_DIR) + "/cars.json").cars;
    for (int i = 0; i < carCount; ++i) {
      // A starting grid: two columns, 8 m apart.
      const glm::vec3 at(float(i % 2) * 5.0f - 2.5f, 0.0f, float(i / 2) * 8.0f);
      const CarProfile& profile = specs[size_t(i) % specs.size()];
      const float y = terrain.HeightAt(at.x, at.z) + profile.body.heightM * 0.5f + profile.body.groundClearanceM + 0.3f;
      cars.push_back(std::make_unique<RaycastCar>(world, profile, glm::vec3(at.x, y, at.z), 0.0f, uint64_t(i + 1),
                                                  slowRays.get()));
    }
  }

  // Simple driving: wander with a slow weave, turn back towards the middle when far out.
  VehicleControls Controls(size_t i) const {
    const RaycastCar& car = *cars[i];
    VehicleControls c;
    c.throttle = 0.85f;
    const glm::vec3 p = car.Position();
    const glm::vec3 f = car.ForwardWorld();
    float steer = 0.5f * std::sin(float(step) * 0.004f + float(i));
    if (glm::length(glm::vec2(p.x, p.z)) > 150.0f) {
      const glm::vec3 home = glm::normalize(glm::vec3(-p.x, 0.0f, -p.z));
      const float side = glm::cross(f, home).y;  // > 0: home is to the left
      steer = side > 0.0f ? -1.0f : 1.0f;
    }
    c.steer = steer;
    c.nitro = (step / 600 + i) % 5 == 0;
    return c;
  }

  void Step() {
    for (size_t i = 0; i < cars.size(); ++i) cars[i]->FixedUpdate(Controls(i), kDt);
    world.Step(kDt);
    ++step;
  }
};

void RaceStep(benchmark::State& state, int carCount, bool fastPath) {
  Race race(carCount, fastPath);
  for (int i = 0; i < 240; ++i) race.Step();  // settled on the springs and rolling
  for (auto _ : state) race.Step();
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(double(state.iterations()) * kDt, benchmark::Counter::kIsRate);
  const RayStats rays = race.world.RayCounters();
  state.counters["fast_ray_share"] = double(rays.fastPath) / double(std::max<uint64_t>(1, rays.fastPath + rays.worldTests));
}

void BM_RaceStep8Cars(benchmark::State& state) { RaceStep(state, 8, true); }
void BM_RaceStep8CarsWorldRays(benchmark::State& state) { RaceStep(state, 8, false); }
void BM_RaceStep1Car(benchmark::State& state) { RaceStep(state, 1, true); }

BENCHMARK(BM_RaceStep8Cars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceStep8CarsWorldRays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceStep1Car)->Unit(benchmark::kMicrosecond);

// One wheel-length ray onto the terrain, both ways.
void TerrainRay(benchmark::State& state, bool fastPath) {
  static const HeightGrid terrain = RaceTerrain();
  PhysicsWorld world;
  HeightfieldDef def;
  def.grid = terrain;
  world.CreateHeightfield(def);
  RayQuery q;
  q.terrainFastPath = fastPath;
  float x = -100.0f;
  for (auto _ : state) {
    x = x > 100.0f ? -100.0f : x + 0.37f;
    const float top = terrain.HeightAt(x, x * 0.5f) + 0.6f;
    benchmark::DoNotOptimize(world.Raycast({x, top, x * 0.5f}, {x, top - 1.0f, x * 0.5f}, q));
  }
}

void BM_WheelRayFastPath(benchmark::State& state) { TerrainRay(state, true); }
void BM_WheelRayWorldTest(benchmark::State& state) { TerrainRay(state, false); }
BENCHMARK(BM_WheelRayFastPath);
BENCHMARK(BM_WheelRayWorldTest);

}  // namespace

BENCHMARK_MAIN();
