// A race of the player's car (on the autopilot) and seven computer drivers on a bumpy 513×513 heightfield,
// following one racing line: the cost of one 120 Hz physics step with every driver and car in it, a whole
// three-minute race against the wall clock (with how close the field finished), the drivers' own share of
// a step, and the same race run through the engine's scene, physics bridge and opponent components.
#include "engine/bodies/colliders.h"
#include "engine/bodies/physics_scene.h"
#include "engine/core/engine.h"
#include "packages/aivehicle/ai_driver.h"
#include "packages/aivehicle/opponent_car.h"
#include "packages/aivehicle/racing_line.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace mud;
using namespace mud::ai;

constexpr float kDt = 1.0f / 120.0f;
constexpr int kCars = 8;  // the player's car first, then seven opponents
constexpr float kRaceSeconds = 180.0f;

// 512 m square: long swells up to ±2 m with washboard bumps on top.
const HeightGrid& Terrain() {
  static const HeightGrid grid = [] {
    HeightGrid g;
    g.columns = g.rows = 513;
    g.cellSizeM = 1.0f;
    g.originM = {-256.0f, -256.0f};
    g.heightsM.reserve(513 * 513);
    for (int z = 0; z < 513; ++z)
      for (int x = 0; x < 513; ++x) {
        const float wx = x - 256.0f, wz = z - 256.0f;
        const float swell = 2.0f * std::sin(wx * 0.021f) * std::cos(wz * 0.017f);
        const float bumps = 0.1f * (std::sin(wx * 0.9f) * std::cos(wz * 0.7f) + 0.5f * std::sin(wx * 0.31f + wz * 0.47f));
        g.heightsM.push_back(swell + bumps);
      }
    return g;
  }();
  return grid;
}

// About 1.1 km of country road laid on the terrain: fast sweepers, a tight right-left, a slow far corner.
std::shared_ptr<const RacingLine> Line() {
  static const auto line = [] {
    std::vector<glm::vec3> p = {{0, 0, -150},    {120, 0, -150}, {175, 0, -105}, {180, 0, -20},  {140, 0, 30},
                                {90, 0, 20},     {50, 0, 55},    {10, 0, 120},   {-60, 0, 150},  {-140, 0, 120},
                                {-175, 0, 40},   {-160, 0, -60}, {-110, 0, -135}, {-50, 0, -155}};
    for (glm::vec3& q : p) q.y = Terrain().HeightAt(q.x, q.z);
    return std::make_shared<const RacingLine>(RacingLine::Through(p, true));
  }();
  return line;
}

const std::vector<vehicle::CarProfile>& Specs() {
  static const auto specs = vehicle::LoadCarProfiles(std::string(MUDLARK_ASSETS_DIR) + "/cars.json").cars;
  return specs;
}

// The grid: two columns 4 m apart, rows 9 m apart, behind the start line.
struct Slot {
  glm::vec3 positionWorld;
  float yaw;
  float lane;
};
Slot GridSlot(int i, const vehicle::CarProfile& profile) {
  const RacingLine& line = *Line();
  const float d = line.Wrap(-6.0f - 9.0f * float(i / 2));
  const float lane = (i % 2 == 0) ? -2.0f : 2.0f;
  glm::vec3 p = line.PointAt(d) + line.RightAt(d) * lane;
  p.y = Terrain().HeightAt(p.x, p.z) + profile.body.heightM * 0.5f + profile.body.groundClearanceM + 0.05f;
  return {p, line.YawAt(d), lane};
}

// Opponent skills spread so that the field stays together; the player's autopilot drives like a good driver.
float SkillOf(int i) { return i == 0 ? 0.85f : 0.45f + 0.07f * float(i); }

struct Race {
  PhysicsWorld world;
  std::vector<std::unique_ptr<vehicle::RaycastCar>> cars;
  std::vector<AiDriver> drivers;
  std::vector<OtherCar> all;

  Race() {
    HeightfieldDef def;
    def.grid = Terrain();
    world.CreateHeightfield(def);
    for (int i = 0; i < kCars; ++i) {
      const vehicle::CarProfile& profile = Specs()[size_t(i) % Specs().size()];
      const Slot slot = GridSlot(i, profile);
      cars.push_back(std::make_unique<vehicle::RaycastCar>(world, profile, slot.positionWorld, slot.yaw, uint64_t(i + 1)));
      drivers.emplace_back(Line(), SkillOf(i), uint64_t(100 + i));
      drivers.back().SetLaneOffset(slot.lane);
      drivers.back().SetGroundWorld(&world, cars.back()->Body());
    }
    all.resize(kCars);
  }

  void Step() {
    for (int i = 0; i < kCars; ++i) {
      const Progress& p = drivers[i].progress();
      all[i] = OtherCar{cars[i]->Position(), cars[i]->VelocityMps(), drivers[i].tracking() ? p.lapMeters : -1.0f,
                        p.lateralMeters};
    }
    for (int i = 0; i < kCars; ++i) {
      std::vector<OtherCar> others;
      others.reserve(kCars - 1);
      for (int k = 0; k < kCars; ++k)
        if (k != i) others.push_back(all[k]);
      drivers[i].SetOtherCars(std::move(others));
      if (i > 0) drivers[i].SetGapToPlayer(drivers[i].progress().totalMeters - drivers[0].progress().totalMeters);
      VehicleControls c;
      drivers[i].Step(*cars[i], c, kDt);
      cars[i]->FixedUpdate(c, kDt);
    }
    world.Step(kDt);
  }
};

void BM_RaceStep_Player7Opponents(benchmark::State& state) {
  Race race;
  for (int i = 0; i < 120 * 10; ++i) race.Step();  // off the grid and spread out
  // The time per iteration is the time per physics step.
  for (auto _ : state) race.Step();
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(double(state.iterations()) * kDt, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RaceStep_Player7Opponents)->Unit(benchmark::kMicrosecond);

// The whole race, from the grid, 21,600 steps; how far apart the field is at the end says how close it was.
void BM_FullRace_3Minutes(benchmark::State& state) {
  double spread = 0, leaderLaps = 0, respawns = 0, playerPlace = 0;
  for (auto _ : state) {
    Race race;
    const int steps = static_cast<int>(kRaceSeconds / kDt);
    for (int i = 0; i < steps; ++i) race.Step();
    float best = -1e9f, worst = 1e9f;
    int ahead = 0;
    for (int i = 0; i < kCars; ++i) {
      const float t = race.drivers[i].progress().totalMeters;
      best = std::max(best, t);
      worst = std::min(worst, t);
      if (i > 0 && t > race.drivers[0].progress().totalMeters) ++ahead;
      respawns += race.drivers[i].respawnCount();
    }
    spread = best - worst;
    leaderLaps = best / Line()->LengthMeters();
    playerPlace = 1 + ahead;
  }
  state.counters["sim_s_per_wall_s"] =
      benchmark::Counter(double(state.iterations()) * kRaceSeconds, benchmark::Counter::kIsRate);
  state.counters["leader_laps"] = leaderLaps;
  state.counters["field_spread_m"] = spread;
  state.counters["player_place"] = playerPlace;
  state.counters["respawns"] = respawns / double(state.iterations());
}
BENCHMARK(BM_FullRace_3Minutes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The drivers' share: eight decisions per step with the physics taken out (cars frozen mid-race).
void BM_DriversOnly_8(benchmark::State& state) {
  Race race;
  for (int i = 0; i < 120 * 20; ++i) race.Step();
  std::vector<CarState> states(kCars);
  for (int i = 0; i < kCars; ++i) {
    states[i].positionWorld = race.cars[i]->Position();
    states[i].rotationWorld = race.cars[i]->Rotation();
    states[i].velocityMps = race.cars[i]->VelocityMps();
  }
  for (auto _ : state) {
    for (int i = 0; i < kCars; ++i) {
      VehicleControls c;
      race.drivers[i].Drive(states[i], c, kDt);
      benchmark::DoNotOptimize(c);
    }
  }
}
BENCHMARK(BM_DriversOnly_8)->Unit(benchmark::kMicrosecond);

// The same field as scene objects: a PhysicsScene, terrain collider and eight OpponentCar components (the
// first standing in for the player's car), stepped by the engine's frame loop at 60 frames per second.
void BM_SceneRace_Player7Opponents(benchmark::State& state) {
  Engine engine;
  engine.AddScene("Level 1", [](Engine&, Scene& s) -> BuildSteps {
    s.AddSystem<physics::PhysicsScene>();
    s.CreateObject("Terrain")->AddComponent<physics::TerrainCollider>()->grid = Terrain();
    Object* player = nullptr;
    for (int i = 0; i < kCars; ++i) {
      const vehicle::CarProfile& profile = Specs()[size_t(i) % Specs().size()];
      const Slot slot = GridSlot(i, profile);
      Object* o = s.CreateObject(i == 0 ? "Player" : "Opponent" + std::to_string(i));
      o->transform().localPosition = slot.positionWorld;
      o->transform().localRotation = vehicle::YawRotation(slot.yaw);
      auto* car = o->AddComponent<OpponentCar>();
      car->profile = profile;
      car->racingLine = Line();
      car->skill = SkillOf(i);
      car->seed = uint64_t(100 + i);
      car->laneOffsetMeters = slot.lane;
      car->engineRunning = true;
      if (i == 0) player = o;
      else car->player = player;
    }
    co_return;
  });
  engine.LoadSceneImmediately("Level 1");
  for (int i = 0; i < 60 * 10; ++i) engine.Frame(1.0 / 60.0);
  const uint64_t before = engine.fixedStepCount();
  for (auto _ : state) engine.Frame(1.0 / 60.0);
  const double steps = double(engine.fixedStepCount() - before);
  state.counters["steps_per_frame"] = steps / double(state.iterations());
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(steps * kDt, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneRace_Player7Opponents)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
