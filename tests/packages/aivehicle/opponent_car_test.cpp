// The opponent car component in a real engine scene with a physics scene and bumpy terrain: held while its
// engine is off, racing once it runs and stopping again when it is switched off, its object following the
// chassis so trigger reports reach it, seeing the other opponents on the track, and going away cleanly.
#include "packages/aivehicle/opponent_car.h"

#include "engine/bodies/colliders.h"
#include "engine/bodies/physics_scene.h"
#include "engine/core/engine.h"
#include "track_fixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace mud::ai {
namespace {

// Build makes a scene with a checkpoint gate and one opponent per Grid entry, and loads it at
// once; Run then advances the engine in fixed 60 Hz frames. Tests steer opponents only through
// engineRunning and judge them by chassis position, progress and recorded trigger entries. The
// vectors opponents and probes follow the order of the grid, so index 0 is its first entry. Build
// must come before anything that uses them.
constexpr double kFrame = 1.0 / 60.0;

// Counts the trigger volumes its object passes through, by name.
class TriggerProbe : public Component {
public:
  std::string_view TypeName() const override { return "TriggerProbe"; }
  std::vector<std::string> entered;
  // Repeats are kept, so comparing the whole vector also proves that a volume was entered just
  // once.
  void OnTriggerEnter(Object& other) override { entered.push_back(other.name()); }
};

// A start place: metres along the line, metres to its right (negative is left), and whether the
// engine is on from the start.
struct Grid {
  float distance;
  float lateral;
  bool running;
};

class OpponentScene : public ::testing::Test {
protected:
  void Build(std::vector<Grid> grid, bool withPhysics = true) {
    line_ = testing::CountryLoop();
    engine.AddScene("Level 1", [this, grid, withPhysics](Engine&, Scene& s) -> BuildSteps {
      if (withPhysics) {
        s.AddSystem<physics::PhysicsScene>();
        Object* terrain = s.CreateObject("Terrain");
        terrain->AddComponent<physics::TerrainCollider>()->grid = testing::BumpyGround();
      }
      // A checkpoint gate across the track 120 m along the line.
      Object* gate = s.CreateObject("Checkpoint");
      gate->transform().localPosition = line_->PointAt(120.0f) + glm::vec3(0, 1, 0);
      gate->transform().localRotation = vehicle::YawRotation(line_->YawAt(120.0f));
      // Half extents: the gate is 16 m wide, 4 m high and 1 m thick, so once turned to the line's
      // yaw it spans about 119.5 to 120.5 m along it.
      gate->AddComponent<physics::TriggerVolume>()->halfExtentsMeters = {8.0f, 2.0f, 0.5f};
      gateProbe = gate->AddComponent<TriggerProbe>();
      for (size_t i = 0; i < grid.size(); ++i) {
        Object* o = s.CreateObject("Opponent" + std::to_string(i));
        const vehicle::CarProfile& profile = testing::Cars()[i % testing::Cars().size()];
        const float d = grid[i].distance;
        const glm::vec3 p = line_->PointAt(d) + line_->RightAt(d) * grid[i].lateral;
        const float ground = testing::BumpyGround().HeightAt(p.x, p.z);
        // Half the body height plus the clearance lifts the origin off the terrain: a 1.4 m body
        // with 0.2 m clearance starts 0.9 m above the ground.
        o->transform().localPosition = glm::vec3(p.x, ground + profile.body.heightM * 0.5f + profile.body.groundClearanceM, p.z);
        o->transform().localRotation = vehicle::YawRotation(line_->YawAt(d));
        auto* car = o->AddComponent<OpponentCar>();
        car->profile = profile;
        car->racingLine = line_;
        car->skill = 0.8f;
        // Fixed but different per opponent, so runs repeat without the drivers sharing one seed.
        car->seed = 100 + i;
        car->engineRunning = grid[i].running;
        probes.push_back(o->AddComponent<TriggerProbe>());
        opponents.push_back(car);
      }
      // Makes the lambda a coroutine, which its BuildSteps return type needs; the whole scene is
      // built in one go.
      co_return;
    });
    ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
  }

  void Run(double seconds) {
    // The slack absorbs rounding in the summed frame times, which could otherwise add a frame: 0.5
    // s is meant to be 30 frames.
    for (double t = 0; t < seconds - 1e-9; t += kFrame) engine.Frame(kFrame);
  }
  // Only for scenes built with physics, since the system is dereferenced straight away.
  PhysicsWorld& World() { return engine.activeScene()->GetSystem<physics::PhysicsScene>()->world(); }

  Engine engine;
  std::shared_ptr<const RacingLine> line_;
  // Plain pointers to components of scene objects; one must not be used after its object is
  // destroyed.
  std::vector<OpponentCar*> opponents;
  std::vector<TriggerProbe*> probes;
  TriggerProbe* gateProbe = nullptr;
};

TEST_F(OpponentScene, HeldWhileTheEngineIsOffThenRacesThenStopsWhenSwitchedOff) {
  Build({{0.0f, 0.0f, false}});
  OpponentCar& o = *opponents[0];
  ASSERT_NE(o.car(), nullptr);
  // Lets the car settle on its suspension before the reference position is taken.
  Run(0.5);
  const glm::vec3 start = o.car()->Position();
  Run(3.0);
  EXPECT_LT(glm::length(o.car()->Position() - start), 0.05f) << "held with the engine off";
  EXPECT_TRUE(o.car()->IsHeld());
  EXPECT_GE(o.controls().brake, 1.0f);

  o.engineRunning = true;
  Run(10.0);
  EXPECT_GT(o.progress().totalMeters, 80.0f);
  EXPECT_FALSE(o.car()->IsHeld());
  // The object rides with the chassis.
  EXPECT_LT(glm::length(o.object().transform().WorldPosition() - o.car()->Position()), 0.01f);

  o.engineRunning = false;  // crossing the finish line
  // Four seconds to brake to a standstill; only the two after that are measured for drift.
  Run(4.0);
  const glm::vec3 parked = o.car()->Position();
  Run(2.0);
  EXPECT_LT(glm::length(o.car()->Position() - parked), 0.05f);
  EXPECT_EQ(o.driver().respawnCount(), 0);
}

TEST_F(OpponentScene, TriggerReportsReachTheOpponentsObject) {
  Build({{0.0f, 0.0f, true}});
  Run(14.0);
  // The gate stands at 120 m, so past 130 m the car has gone through it; otherwise the lists below
  // would mean nothing.
  ASSERT_GT(opponents[0]->progress().totalMeters, 130.0f);
  EXPECT_EQ(probes[0]->entered, std::vector<std::string>{"Checkpoint"});
  EXPECT_EQ(gateProbe->entered, std::vector<std::string>{"Opponent0"});
}

TEST_F(OpponentScene, PassesAnotherOpponentStoppedOnTheLine) {
  // The parked car is index 0 at 90 m, and the racer is index 1, starting behind it on the same
  // line.
  Build({{90.0f, 0.0f, false}, {0.0f, 0.0f, true}});
  OpponentCar& stopped = *opponents[0];
  OpponentCar& racer = *opponents[1];
  Run(0.5);
  const glm::vec3 parked = stopped.car()->Position();
  float closest = 1e9f;
  // Steps frame by frame instead of calling Run, so the closest approach is sampled after every
  // frame of the 14 seconds.
  for (int i = 0; i < 60 * 14; ++i) {
    engine.Frame(kFrame);
    closest = std::min(closest, glm::length(racer.car()->Position() - stopped.car()->Position()));
  }
  EXPECT_GT(racer.progress().totalMeters, 140.0f);
  EXPECT_LT(glm::length(stopped.car()->Position() - parked), 0.3f) << "it was hit";
  // Half of each width is the centre distance at which cars side by side touch; widths of 1.8 and
  // 2.0 m need more than 1.9 + 0.3 = 2.2 m.
  EXPECT_GT(closest, 0.5f * (racer.profile.body.widthM + stopped.profile.body.widthM) + 0.3f);
}

TEST_F(OpponentScene, WithoutPhysicsThereIsNoCarAndNothingBreaks) {
  Build({{0.0f, 0.0f, true}}, false);
  EXPECT_EQ(opponents[0]->car(), nullptr);
  Run(1.0);
  EXPECT_EQ(opponents[0]->SpeedMps(), 0.0f);
}

TEST_F(OpponentScene, DestroyedOpponentsLeaveTheWorldAndTheOthersStopSeeingThem) {
  Build({{40.0f, 0.0f, true}, {0.0f, 0.0f, true}});
  Run(1.0);
  const size_t bodies = World().BodyCount();
  // The handle is copied out first because the component cannot be asked for it after Destroy.
  const BodyId chassis = opponents[0]->car()->Body();
  engine.Destroy(&opponents[0]->object());
  Run(0.1);
  EXPECT_FALSE(World().IsValid(chassis));
  // Exactly one body fewer: the chassis is all the opponent had in the world, and nothing else
  // went with it.
  EXPECT_EQ(World().BodyCount(), bodies - 1);
  Run(5.0);
  EXPECT_GT(opponents[1]->progress().totalMeters, 30.0f) << "the other races on";
}

}  // namespace
}  // namespace mud::ai
