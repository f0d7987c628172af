// The physics world as the engine uses it: bodies settling on terrain, trigger and collision reports after
// each step, stale handles, ray casts with the terrain fast path, force modes, kinematic switching and a
// determinism hash.
#include "engine/physics/physics_world.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace mud {
namespace {

// The step length used throughout. Expected velocities below are computed from it, so changing it
// moves those numbers too.
constexpr float kDt = 1.0f / 120.0f;

// Rolling hills with a flat plateau at height 2 in the middle (x, z in [-12, 12]), 1 m spacing.
HeightGrid Hills(int size = 65, float spacing = 1.0f) {
  HeightGrid g;
  g.columns = g.rows = size;
  g.cellSizeM = spacing;
  // Centres the grid on the world origin. With the defaults half is 64 * 1 * 0.5 = 32, so the
  // terrain covers -32 to 32 on both axes.
  const float half = (size - 1) * spacing * 0.5f;
  g.originM = {-half, -half};
  // Heights are stored row by row, z outside and x inside, so the sample for (x, z) lies at z *
  // columns + x.
  for (int z = 0; z < size; ++z) {
    for (int x = 0; x < size; ++x) {
      const float wx = x * spacing - half, wz = z * spacing - half;
      // Off the plateau the height stays between 1.4 and 2.6. Tests that need an exact ground
      // height place their bodies over the plateau, where it is 2.
      const bool plateau = std::fabs(wx) <= 12.0f && std::fabs(wz) <= 12.0f;
      g.heightsM.push_back(plateau ? 2.0f : 2.0f + 0.6f * std::sin(wx * 0.4f) * std::cos(wz * 0.3f));
    }
  }
  return g;
}

// The default userId of 1 is how the tests below recognise terrain in contact events and ray hits.
BodyId AddTerrain(PhysicsWorld& world, uint64_t userId = 1) {
  HeightfieldDef def;
  def.grid = Hills();
  def.userId = userId;
  def.tag = "Terrain";
  return world.CreateHeightfield(def);
}

void StepFor(PhysicsWorld& world, float seconds) {
  // Rounding matters because the float quotient may fall just under a whole number: 0.3 s should
  // be 36 steps, and truncation could give 35.
  const int steps = static_cast<int>(std::lround(seconds / kDt));
  for (int i = 0; i < steps; ++i) world.Step(kDt);
}

// --------------------------------------------------------------------------------------- resting on terrain

struct RestCase {
  const char* name;
  Shape shape;
  float bottomBelowOrigin;  // distance from the body's frame origin to its lowest point when upright
};

class RestOnTerrainTest : public testing::TestWithParam<RestCase> {};

TEST_P(RestOnTerrainTest, FallsAndComesToRestOnTheHeightfield) {
  const RestCase& c = GetParam();
  PhysicsWorld world;
  AddTerrain(world);
  BodyDef def;
  def.shape = c.shape;
  def.massKg = 20.0f;
  // Above the plateau with clear air below, so the expected resting height does not depend on the
  // hills.
  def.positionWorld = glm::vec3(1.5f, 6.0f, -2.0f);
  const BodyId body = world.CreateBody(def);
  StepFor(world, 0.3f);
  EXPECT_LT(world.Position(body).y, 6.0f) << "it should be falling";
  StepFor(world, 4.0f);
  EXPECT_LT(glm::length(world.LinearVelocity(body)), 0.02f);
  // Subtracting the shape's own offset leaves the height of its lowest point, which should be the
  // plateau at 2. A box with offset 0.25 rests with its origin near 2.25. The 3 cm allowance
  // covers the gap or overlap a contact solver leaves.
  EXPECT_NEAR(world.Position(body).y - c.bottomBelowOrigin, 2.0f, 0.03f);
  EXPECT_NEAR(world.Position(body).x, 1.5f, 0.05f);
}

// Box takes half extents, so the end pieces reach 0.3 below the shared origin while the bar
// reaches 0.05. The bar hangs clear of the ground and the compound rests on its ends, which gives
// the 0.3 used in its RestCase.
Shape TwoBoxes() {
  // A dumbbell lying along X: two 0.3 m cubes 1 m apart on a thin bar.
  return Shape::Compound({Shape::Box(glm::vec3(0.3f)).At({-0.5f, 0.0f, 0.0f}),
                          Shape::Box(glm::vec3(0.3f)).At({0.5f, 0.0f, 0.0f}),
                          Shape::Box(glm::vec3(0.5f, 0.05f, 0.05f))});
}

// The offsets follow from the shapes: half the box height, the sphere's radius, and for the
// capsule its radius plus half of its straight part, 0.3 + 0.8 / 2 = 0.7. gtest builds the test
// names from the lambda, so case names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Shapes, RestOnTerrainTest,
                         testing::Values(RestCase{"Box", Shape::Box(glm::vec3(0.4f, 0.25f, 0.6f)), 0.25f},
                                         RestCase{"Sphere", Shape::Sphere(0.5f), 0.5f},
                                         RestCase{"Capsule", Shape::Capsule(0.3f, 0.8f), 0.7f},
                                         RestCase{"Compound", TwoBoxes(), 0.3f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsWorldTest, CentreOfMassOffsetKeepsTheBodyFrame) {
  // Gravity is off and no step runs, so the positions checked are purely the result of creation
  // and SetTransform.
  PhysicsWorld world(WorldDef{glm::vec3(0.0f)});
  BodyDef def;
  def.shape = Shape::Box(glm::vec3(1.0f, 0.5f, 2.0f));
  def.massKg = 100.0f;
  // A quarter turn about Z takes (0, -0.4, 0) to (0.4, 0, 0), which puts the centre of mass at 3 +
  // 0.4 = 3.4 along x. Position() must still give the frame origin passed in, not the centre of
  // mass.
  def.centerOfMassLocal = glm::vec3(0.0f, -0.4f, 0.0f);
  def.positionWorld = glm::vec3(3.0f, 4.0f, 5.0f);
  def.rotationWorld = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
  const BodyId body = world.CreateBody(def);
  EXPECT_LT(glm::length(world.Position(body) - def.positionWorld), 1e-5f);
  // Rolled onto its side, "down" in the body frame points along +X in the world.
  EXPECT_LT(glm::length(world.CenterOfMassWorld(body) - glm::vec3(3.4f, 4.0f, 5.0f)), 1e-5f);
  // SetTransform also takes the frame origin. With no rotation the centre of mass ends up 0.4
  // straight below it.
  world.SetTransform(body, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  EXPECT_LT(glm::length(world.CenterOfMassWorld(body) - glm::vec3(0.0f, -0.4f, 0.0f)), 1e-5f);
}

// A body's pose is read many times between steps and remembered: every move, step and new body in the slot shows.
TEST(PhysicsWorldTest, PoseReadsFollowMovesStepsAndTheNextBodyInTheSlot) {
  PhysicsWorld world(WorldDef{glm::vec3(0.0f, -9.81f, 0.0f)});
  BodyDef def;
  def.shape = Shape::Box(glm::vec3(1.0f, 0.5f, 2.0f));
  def.massKg = 100.0f;
  def.centerOfMassLocal = glm::vec3(0.0f, -0.4f, 0.0f);
  def.positionWorld = glm::vec3(3.0f, 4.0f, 5.0f);
  def.rotationWorld = glm::angleAxis(0.7f, glm::vec3(0.0f, 1.0f, 0.0f));
  const BodyId first = world.CreateBody(def);
  EXPECT_LT(glm::length(world.Position(first) - def.positionWorld), 1e-5f);

  const glm::quat turned = glm::angleAxis(-1.2f, glm::vec3(1.0f, 0.0f, 0.0f));
  world.SetTransform(first, glm::vec3(-8.0f, 2.0f, 1.0f), turned);
  EXPECT_LT(glm::length(world.Position(first) - glm::vec3(-8.0f, 2.0f, 1.0f)), 1e-5f);
  EXPECT_GT(std::abs(glm::dot(world.Rotation(first), turned)), 1.0f - 1e-6f);

  const glm::vec3 before = world.Position(first);
  world.Step(1.0f / 60.0f);
  const glm::vec3 fallen = world.Position(first);
  EXPECT_LT(fallen.y, before.y);
  EXPECT_LT(glm::length(fallen - (world.CenterOfMassWorld(first) - world.Rotation(first) * def.centerOfMassLocal)), 1e-5f);

  // The next body in the slot sits where the first one's centre of mass was, with none of its own offset: the
  // physics library holds the very same transform for it, and its position is still its own.
  const glm::vec3 com = world.CenterOfMassWorld(first);
  const glm::quat rotation = world.Rotation(first);
  world.Destroy(first);
  def.centerOfMassLocal = glm::vec3(0.0f);
  def.positionWorld = com;
  def.rotationWorld = rotation;
  const BodyId second = world.CreateBody(def);
  ASSERT_EQ(second.index, first.index);
  EXPECT_LT(glm::length(world.Position(second) - com), 1e-5f);
}

// --------------------------------------------------------------------------------------- triggers and contacts

std::vector<ContactKind> KindsFor(const std::vector<ContactEvent>& events, uint64_t self, uint64_t other) {
  // Keeps one direction of a pair, in report order. Swapping self and other selects the reports
  // addressed to the other body.
  std::vector<ContactKind> kinds;
  for (const ContactEvent& e : events)
    if (e.selfUserId == self && e.otherUserId == other) kinds.push_back(e.kind);
  return kinds;
}

// Enter once, then Stay on every step inside, then Exit once; nothing before or after.
void ExpectEnterStayExit(const std::vector<ContactKind>& kinds, const char* who) {
  // This check has to come first, since front() and back() are undefined on an empty vector. The
  // middle loop then proves that enter and exit happen once, because a second one would sit where
  // a stay is expected.
  ASSERT_GE(kinds.size(), 3u) << who;
  EXPECT_EQ(kinds.front(), ContactKind::TriggerEnter) << who;
  EXPECT_EQ(kinds.back(), ContactKind::TriggerExit) << who;
  for (size_t i = 1; i + 1 < kinds.size(); ++i) EXPECT_EQ(kinds[i], ContactKind::TriggerStay) << who << " at " << i;
}

struct TriggerCase {
  const char* name;
  TriggerShape shape;
  bool kinematicMover;  // a frozen car pushed by code vs a ball falling under gravity
};

class TriggerTest : public testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerTest, ReportsEnterStayExitOnceEachInOrder) {
  const TriggerCase& c = GetParam();
  PhysicsWorld world;
  AddTerrain(world, 1);
  TriggerDef trig;
  trig.shape = c.shape;
  // Both the box size and the sphere radius are filled in, so one definition serves either shape.
  trig.halfExtentsMeters = glm::vec3(2.0f, 1.0f, 0.5f);
  trig.radiusMeters = 1.0f;
  // Well above the plateau: the box reaches down to y = 5 and the sphere does too, while the
  // ground is at 2.
  trig.positionWorld = glm::vec3(0.0f, 6.0f, 0.0f);
  trig.userId = 50;
  trig.tag = "CheckPoint";
  world.CreateTrigger(trig);
  // A static box overlapping the trigger must never report.
  world.CreateStaticBox(glm::vec3(0.0f, 6.0f, 0.0f), glm::vec3(0.2f), glm::quat(1, 0, 0, 0), 60);

  BodyDef mover;
  mover.shape = Shape::Sphere(0.3f);
  mover.massKg = 5.0f;
  mover.userId = 70;
  mover.kinematic = c.kinematicMover;
  // The kinematic mover crosses along x from outside the trigger. The falling ball is shifted 0.7
  // along z: its near edge at 0.4 still cuts the trigger box, which ends at 0.5, yet it passes the
  // static box, which ends at 0.2, without landing on it.
  mover.positionWorld = c.kinematicMover ? glm::vec3(-5.0f, 6.0f, 0.0f) : glm::vec3(0.0f, 10.0f, 0.7f);
  const BodyId body = world.CreateBody(mover);

  std::vector<ContactEvent> all;
  for (int i = 0; i < 240; ++i) {
    // Moves 0.05 m a step, from -5 to 6.95 over the loop. That takes the mover in through one side
    // of the trigger and out of the other with many steps inside.
    if (c.kinematicMover) world.SetPosition(body, glm::vec3(-5.0f + i * 0.05f, 6.0f, 0.0f));
    world.Step(kDt);
    // Draining after every step and appending keeps the events in time order, which the order
    // check relies on.
    auto events = world.DrainContacts();
    all.insert(all.end(), events.begin(), events.end());
  }
  // Each overlap is reported twice, once addressed to the trigger and once to the body, and both
  // sequences have to be complete.
  ExpectEnterStayExit(KindsFor(all, 50, 70), "trigger side");
  ExpectEnterStayExit(KindsFor(all, 70, 50), "body side");
  EXPECT_TRUE(KindsFor(all, 50, 60).empty());
  EXPECT_TRUE(KindsFor(all, 50, 1).empty()) << "terrain must not report to triggers";
  EXPECT_TRUE(world.DrainContacts().empty());
}

// Crosses both trigger shapes with both kinds of mover, since a body moved by code and one moved
// by gravity reach the trigger in different ways.
INSTANTIATE_TEST_SUITE_P(Movers, TriggerTest,
                         testing::Values(TriggerCase{"KinematicThroughBox", TriggerShape::Box, true},
                                         TriggerCase{"FallingThroughBox", TriggerShape::Box, false},
                                         TriggerCase{"KinematicThroughSphere", TriggerShape::Sphere, true},
                                         TriggerCase{"FallingThroughSphere", TriggerShape::Sphere, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsWorldTest, CollisionEnterOncePerTouchBothWays) {
  PhysicsWorld world;
  AddTerrain(world, 1);
  BodyDef def;
  def.shape = Shape::Box(glm::vec3(0.5f));
  def.massKg = 10.0f;
  def.positionWorld = glm::vec3(0.0f, 4.0f, 0.0f);
  def.userId = 9;
  world.CreateBody(def);
  // The box starts with its bottom at 3.5, which is 1.5 m above the ground, and a fifth of a
  // second is too short to cover that.
  StepFor(world, 0.2f);
  EXPECT_TRUE(world.DrainContacts().empty()) << "still falling";
  StepFor(world, 3.0f);
  const auto events = world.DrainContacts();
  // A flat landing touches at several points and then lasts for many steps, yet it has to give one
  // event per side. The checks below also fix the order: the terrain's report comes first, then
  // the body's.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, ContactKind::CollisionEnter);
  EXPECT_EQ(events[1].kind, ContactKind::CollisionEnter);
  EXPECT_EQ(events[0].selfUserId, 1u);
  EXPECT_EQ(events[0].otherUserId, 9u);
  EXPECT_EQ(events[1].selfUserId, 9u);
  EXPECT_EQ(events[1].otherUserId, 1u);
}

// --------------------------------------------------------------------------------------- handles

TEST(PhysicsWorldTest, StaleIdsReadInvalidEvenAfterSlotReuse) {
  // Silences the expected complaints about stale ids. Messages are still recorded while quiet,
  // since Log::Contains looks for one at the end.
  Log::SetQuiet(true);
  PhysicsWorld world;
  // A default BodyId counts as no body, so it can stand for "none".
  EXPECT_FALSE(world.IsValid(BodyId{}));
  BodyDef def;
  def.userId = 11;
  def.tag = "Crate";
  const BodyId first = world.CreateBody(def);
  ASSERT_TRUE(world.IsValid(first));
  EXPECT_EQ(world.Tag(first), "Crate");
  world.Destroy(first);
  EXPECT_FALSE(world.IsValid(first));
  def.userId = 12;
  def.positionWorld = glm::vec3(5.0f);
  const BodyId second = world.CreateBody(def);
  // The new body gets the same index, so the generation is the one thing that tells the old id
  // from the new. Without that comparison, the stale reads and writes below would land on the
  // second body.
  EXPECT_EQ(second.index, first.index) << "slot reused";
  EXPECT_NE(second.generation, first.generation);
  EXPECT_FALSE(world.IsValid(first));
  // Reads through the stale id see nothing of the new body, and writes do not reach it.
  EXPECT_EQ(world.UserId(first), 0u);
  EXPECT_EQ(world.Tag(first), "");
  world.SetPosition(first, glm::vec3(-100.0f));
  // Destroying through the stale id must leave the newcomer alone; the valid id and the body count
  // of 1 below confirm it.
  world.Destroy(first);
  EXPECT_TRUE(world.IsValid(second));
  EXPECT_EQ(world.Position(second), glm::vec3(5.0f));
  EXPECT_EQ(world.UserId(second), 12u);
  EXPECT_EQ(world.BodyCount(), 1u);
  EXPECT_TRUE(Log::Contains("stale body id"));
  Log::SetQuiet(false);
}

// More touching pairs than the contact pools hold (a prop field knocked flat): every one still rests.
TEST(PhysicsWorldTest, MoreContactsThanThePoolsHoldStillRest) {
  PhysicsWorld world;
  // Centred at -0.5 with a half height of 0.5, so the floor's top lies at y = 0.
  world.CreateStaticBox(glm::vec3(0.0f, -0.5f, 0.0f), glm::vec3(40.0f, 0.5f, 40.0f));
  std::vector<BodyId> boxes;
  for (int x = 0; x < 20; ++x) {
    for (int z = 0; z < 20; ++z) {
      BodyDef def;
      // 400 boxes from -19 to 19 on both axes, 2 m apart so that they do not touch one another.
      // All start 0.1 m above their resting height and so land together, which asks for a contact
      // with the floor for every box at once.
      def.positionWorld = glm::vec3(x * 2.0f - 19.0f, 0.6f, z * 2.0f - 19.0f);
      boxes.push_back(world.CreateBody(def));
    }
  }
  StepFor(world, 1.0f);
  // A box whose contact was dropped for lack of room would sink into the floor or fall through it,
  // ending well outside these 2 cm.
  for (BodyId b : boxes) EXPECT_NEAR(world.Position(b).y, 0.5f, 0.02f);
}

TEST(PhysicsWorldTest, DestroyedBodyLeavesItsTriggerSilently) {
  // Without gravity the body stays inside the trigger until it is destroyed.
  PhysicsWorld world(WorldDef{glm::vec3(0.0f)});
  TriggerDef trig;
  trig.halfExtentsMeters = glm::vec3(2.0f);
  trig.userId = 50;
  world.CreateTrigger(trig);
  BodyDef def;
  def.userId = 70;
  const BodyId inside = world.CreateBody(def);
  world.Step(kDt);
  ASSERT_EQ(world.DrainContacts().size(), 2u);  // enter, both sides
  world.Destroy(inside);
  // The replacement takes the same slot. If overlaps were remembered by slot alone, the old one
  // would now be reported as an exit in the name of body 71.
  def.userId = 71;
  def.positionWorld = glm::vec3(20.0f, 0.0f, 0.0f);  // reuses the slot, far from the trigger
  world.CreateBody(def);
  world.Step(kDt);
  // Not even the trigger hears an exit, so code that counts occupants cannot rely on one when a
  // body is destroyed.
  EXPECT_TRUE(world.DrainContacts().empty());
}

// --------------------------------------------------------------------------------------- ray casts

TEST(PhysicsWorldTest, TerrainFastPathAgreesWithTheWorldTest) {
  PhysicsWorld world;
  const BodyId terrain = AddTerrain(world, 1);
  // A fixed seed repeats the same rays on every run with a given standard library, so an index
  // printed by a failure can be looked up again.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> coord(-30.0f, 30.0f);
  for (int i = 0; i < 200; ++i) {
    const glm::vec3 from(coord(rng), 5.0f, coord(rng));
    // Each ray starts at 5, above the highest hill, and ends at 0, below the lowest dip. It drifts
    // at most 30 * 0.05 = 1.5 m sideways, so it ends within 31.5 of the centre and stays over the
    // 32 m half width.
    const glm::vec3 to = from + glm::vec3(coord(rng) * 0.05f, -5.0f, coord(rng) * 0.05f);
    RayQuery slow;
    slow.terrainFastPath = false;
    // The same ray is cast twice, once with the fast path allowed and once forced through the full
    // world test, which serves as the reference.
    const auto a = world.Raycast(from, to);
    const auto b = world.Raycast(from, to, slow);
    ASSERT_EQ(a.has_value(), b.has_value()) << i;
    if (!a) continue;
    EXPECT_EQ(a->body, terrain);
    EXPECT_EQ(a->userId, 1u);
    // Bilinear against Bullet's two triangles per cell: a few centimetres apart at most on these hills.
    EXPECT_NEAR(a->distanceMeters, b->distanceMeters, 0.05f) << i;
    // A dot product of 0.98 allows the normals to differ by about 11 degrees.
    EXPECT_GT(glm::dot(a->normalWorld, b->normalWorld), 0.98f) << i;
  }
  // Proves that two different methods were compared. If the first cast had quietly fallen back to
  // the world test, the results would still agree but these counts would not.
  EXPECT_EQ(world.RayCounters().fastPath, 200u);
  EXPECT_EQ(world.RayCounters().worldTests, 200u);
}

TEST(PhysicsWorldTest, RaysNearOtherBodiesUseTheWorldTest) {
  PhysicsWorld world;
  AddTerrain(world, 1);
  // The crate stands on the plateau and reaches from 2 to 3, so the ray from above should stop at
  // y = 3.
  const BodyId crate = world.CreateStaticBox(glm::vec3(0.0f, 2.5f, 0.0f), glm::vec3(0.5f), glm::quat(1, 0, 0, 0), 7);
  TriggerDef trig;
  trig.positionWorld = glm::vec3(5.0f, 3.0f, 0.0f);
  trig.halfExtentsMeters = glm::vec3(1.0f);
  trig.userId = 8;
  world.CreateTrigger(trig);

  auto onCrate = world.Raycast({0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(onCrate.has_value());
  EXPECT_EQ(onCrate->userId, 7u);
  EXPECT_NEAR(onCrate->pointWorld.y, 3.0f, 1e-3f);
  // The crate lies close to this ray, so terrain alone cannot answer and the slower world test has
  // to run.
  EXPECT_EQ(world.RayCounters().worldTests, 1u);

  RayQuery ignoreCrate;
  // Ignoring goes by body id, while the hits are recognised by userId.
  ignoreCrate.ignore = crate;
  auto past = world.Raycast({0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, ignoreCrate);
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(past->userId, 1u);
  EXPECT_NEAR(past->pointWorld.y, 2.0f, 1e-3f);
  EXPECT_EQ(world.RayCounters().fastPath, 1u) << "with the crate ignored, only terrain is left";

  // Trigger volumes are transparent unless asked for.
  auto through = world.Raycast({5.0f, 6.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
  ASSERT_TRUE(through.has_value());
  EXPECT_EQ(through->userId, 1u);
  RayQuery triggers;
  triggers.hitTriggers = true;
  // The trigger spans y from 2 to 4, so a ray from above meets it before the ground. The same ray
  // without the flag reached the terrain.
  auto onTrigger = world.Raycast({5.0f, 6.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, triggers);
  ASSERT_TRUE(onTrigger.has_value());
  EXPECT_EQ(onTrigger->userId, 8u);

  // Off the terrain there is nothing to hit.
  EXPECT_FALSE(world.Raycast({100.0f, 6.0f, 0.0f}, {100.0f, -10.0f, 0.0f}).has_value());
}

// A car's wheel rays share one broadphase look for "terrain alone" over a box wider than each ray. A body that
// comes into that box afterwards, however it comes, must be hit by the next ray and not hidden by the shared answer.
struct ArrivalCase {
  // One way for a body to get under a later ray. The test casts a ray between the two functions,
  // so before() sets the scene that ray sees and arrive() changes it. They are plain function
  // pointers, so the lambdas below cannot capture anything.
  const char* name;
  BodyId (*before)(PhysicsWorld& world);            // what exists before the first ray (a body away from the box)
  void (*arrive)(PhysicsWorld& world, BodyId body);  // puts a box of userId 9 on the ground 1.5 m along x from it
};

class RayAfterArrival : public testing::TestWithParam<ArrivalCase> {};

TEST_P(RayAfterArrival, TheNextRayHitsTheNewcomer) {
  PhysicsWorld world;
  AddTerrain(world, 1);
  const BodyId body = GetParam().before(world);
  // This ray sets up the shared "terrain alone" answer. The fast path count checked below confirms
  // it, as without that answer the rest of the test would prove nothing.
  const auto first = world.Raycast({0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->userId, 1u);
  ASSERT_EQ(world.RayCounters().fastPath, 1u);
  GetParam().arrive(world, body);
  // Cast 1.5 m to the side, away from the first ray but still near enough to be covered by the
  // shared answer. A stale answer would return the terrain, userId 1.
  const auto next = world.Raycast({1.5f, 6.0f, 0.0f}, {1.5f, 0.0f, 0.0f});
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->userId, 9u) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsWorldTest, RayAfterArrival,
    testing::Values(
        ArrivalCase{"Made", [](PhysicsWorld&) { return BodyId{}; },
                    [](PhysicsWorld& w, BodyId) {
                      // Half a metre in each direction around (1.5, 2.5, 0): it stands on the
                      // plateau and covers x from 1 to 2, right under the second ray.
                      w.CreateStaticBox({1.5f, 2.5f, 0.0f}, glm::vec3(0.5f), glm::quat(1, 0, 0, 0), 9);
                    }},
        ArrivalCase{"MovedByCode",
                    [](PhysicsWorld& w) {
                      // Starts at x = 60, outside the terrain, which ends at 32, so the first ray
                      // cannot have it nearby.
                      return w.CreateStaticBox({60.0f, 2.5f, 0.0f}, glm::vec3(0.5f), glm::quat(1, 0, 0, 0), 9);
                    },
                    [](PhysicsWorld& w, BodyId b) { w.SetTransform(b, {1.5f, 2.5f, 0.0f}, glm::quat(1, 0, 0, 0)); }},
        ArrivalCase{"FellInDuringSteps",
                    [](PhysicsWorld& w) {
                      BodyDef def;
                      // From 16 to a rest at 2.5 is a fall of 13.5 m, about 1.7 s at 9.8 m/s², so
                      // 2.5 s is enough. It has to drop below 6 to be hit, because the second ray
                      // starts there.
                      def.positionWorld = glm::vec3(1.5f, 16.0f, 0.0f);  // above the shared box at first
                      def.userId = 9;
                      return w.CreateBody(def);
                    },
                    [](PhysicsWorld& w, BodyId) { StepFor(w, 2.5f); }},
        // The shared answer outlives a step for bodies that stay put; these move without one, or across one.
        ArrivalCase{"FallingBodyTeleportedIn",
                    [](PhysicsWorld& w) {
                      BodyDef def;
                      // A dynamic body that is moved without a step in between, so the change has
                      // to be noticed from SetTransform itself.
                      def.positionWorld = glm::vec3(60.0f, 16.0f, 0.0f);
                      def.userId = 9;
                      return w.CreateBody(def);
                    },
                    [](PhysicsWorld& w, BodyId b) { w.SetTransform(b, {1.5f, 2.5f, 0.0f}, glm::quat(1, 0, 0, 0)); }},
        ArrivalCase{"KinematicMovedByCodeAfterASteadyStep",
                    [](PhysicsWorld& w) {
                      BodyDef def;
                      def.positionWorld = glm::vec3(60.0f, 2.5f, 0.0f);
                      def.kinematic = true;
                      def.userId = 9;
                      return w.CreateBody(def);
                    },
                    [](PhysicsWorld& w, BodyId b) {
                      // The body keeps still during this first step, which gives the shared answer
                      // a reason to survive it. The move that follows must then end that answer,
                      // even though another step runs before the ray.
                      w.Step(kDt);
                      w.SetTransform(b, {1.5f, 2.5f, 0.0f}, glm::quat(1, 0, 0, 0));
                      w.Step(kDt);
                    }},
        ArrivalCase{"FrozenInPlaceThenReleased",
                    [](PhysicsWorld& w) {
                      BodyDef def;
                      def.positionWorld = glm::vec3(1.5f, 16.0f, 0.0f);
                      def.kinematic = true;  // held above the box while the first ray looks
                      def.userId = 9;
                      return w.CreateBody(def);
                    },
                    [](PhysicsWorld& w, BodyId b) {
                      // Nothing is moved by code here. The body starts falling only because it is
                      // released, so a body that was still when the answer was made cannot be
                      // taken as still for good.
                      w.SetKinematic(b, false);
                      StepFor(w, 2.5f);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsWorldTest, RaysHitTriangleMeshes) {
  PhysicsWorld world;
  AddTerrain(world, 1);
  TriangleMeshDef ramp;
  // The ramp rises from 0 at z = -2 to 1 at z = 2, so at the centre it is 0.5 high, and with the
  // position offset the hit lies at y = 2.5.
  ramp.verticesLocal = {{-2, 0, -2}, {2, 0, -2}, {2, 1, 2}, {-2, 1, 2}};
  // Two triangles sharing the diagonal from vertex 0 to vertex 2. The ray comes down exactly on
  // that edge, where both triangles have the same height.
  ramp.indices = {0, 1, 2, 0, 2, 3};
  ramp.positionWorld = glm::vec3(0.0f, 2.0f, 0.0f);
  ramp.userId = 30;
  world.CreateTriangleMesh(ramp);
  auto hit = world.Raycast({0.0f, 8.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->userId, 30u);
  EXPECT_NEAR(hit->pointWorld.y, 2.5f, 1e-3f);
}

// --------------------------------------------------------------------------------------- forces

struct ForceCase {
  // Pairs a mode with the speed it should give, so the test body itself holds no per-mode formula
  // for the linear part.
  const char* name;
  ForceMode mode;
  float expectedDeltaV;  // for a push of 3 units on a 2 kg body over one 1/120 s step
};

class ForceModeTest : public testing::TestWithParam<ForceCase> {};

TEST_P(ForceModeTest, RelativePushChangesVelocityAsTheModeSays) {
  const ForceCase& c = GetParam();
  // Without gravity, the push and the torque are the sole causes of the velocities read back.
  PhysicsWorld world(WorldDef{glm::vec3(0.0f)});
  BodyDef def;
  def.shape = Shape::Sphere(0.5f);
  def.massKg = 2.0f;
  // Damping would shave a little off the spin during the step and blur the comparison.
  def.angularDamping = 0.0f;
  // Turned a quarter about Y, the body's +X is the world's -Z.
  def.rotationWorld = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f));
  const BodyId body = world.CreateBody(def);
  world.ApplyRelativeForce(body, glm::vec3(3.0f, 0.0f, 0.0f), c.mode);
  // Push and torque both act along the body's own +X, so velocity and spin should both point along
  // the world's -Z. Using world axes by mistake would show up as an x component.
  world.ApplyRelativeTorque(body, glm::vec3(3.0f, 0.0f, 0.0f), c.mode);
  world.Step(kDt);
  const glm::vec3 v = world.LinearVelocity(body);
  EXPECT_NEAR(v.z, -c.expectedDeltaV, 1e-4f);
  EXPECT_NEAR(v.x, 0.0f, 1e-5f);
  // A solid sphere's inertia is 2/5 m r² = 0.2, so torques and angular impulses act 10x as strongly as on
  // the 2 kg mass; accelerations and velocity changes act the same.
  const bool massFree = c.mode == ForceMode::Acceleration || c.mode == ForceMode::VelocityChange;
  // For Force, 3 / 120 / 2 gives 0.0125 m/s and 3 / 120 / 0.2 gives 0.125 rad/s, ten times as
  // much.
  const float expectedSpin = massFree ? c.expectedDeltaV : c.expectedDeltaV * 10.0f;
  EXPECT_NEAR(world.AngularVelocity(body).z, -expectedSpin, 1e-3f);
}

// Two independent choices are covered: whether the mass divides the push, and whether the step
// length scales it. The results are 0.0125, 0.025, 1.5 and 3 m/s.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         testing::Values(ForceCase{"Force", ForceMode::Force, 3.0f / 2.0f * kDt},
                                         ForceCase{"Acceleration", ForceMode::Acceleration, 3.0f * kDt},
                                         ForceCase{"Impulse", ForceMode::Impulse, 3.0f / 2.0f},
                                         ForceCase{"VelocityChange", ForceMode::VelocityChange, 3.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsWorldTest, ForceAtPointSpinsTheBody) {
  PhysicsWorld world(WorldDef{glm::vec3(0.0f)});
  BodyDef def;
  def.shape = Shape::Sphere(0.5f);
  def.massKg = 2.0f;
  const BodyId body = world.CreateBody(def);
  // 1 N·s sideways at 0.5 m above the centre: 0.5 m/s and (0.5 N·m·s / 0.2 kg·m²) = 2.5 rad/s.
  world.ApplyForceAtPoint(body, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.5f, 0.0f), ForceMode::Impulse);
  // Read without a step, since an impulse changes the velocity at once.
  EXPECT_NEAR(world.LinearVelocity(body).x, 0.5f, 1e-5f);
  // The spin is negative because r × J = (0, 0.5, 0) × (1, 0, 0) points along -Z.
  EXPECT_NEAR(world.AngularVelocity(body).z, -2.5f, 1e-4f);
  // The velocity at a point is the linear part plus ω × r. Here 2.5 rad/s at 0.5 m adds 1.25, for
  // 1.75 m/s in total.
  EXPECT_NEAR(world.VelocityAtPoint(body, glm::vec3(0.0f, 0.5f, 0.0f)).x, 0.5f + 1.25f, 1e-4f);
}

// --------------------------------------------------------------------------------------- kinematic

TEST(PhysicsWorldTest, KinematicBodyIsFrozenAndCarriesOthersThenFallsWhenReleased) {
  PhysicsWorld world;
  AddTerrain(world);
  BodyDef slab;
  slab.shape = Shape::Box(glm::vec3(1.0f, 0.2f, 1.0f));
  slab.massKg = 50.0f;
  slab.positionWorld = glm::vec3(0.0f, 6.0f, 0.0f);
  // Keeps the slab from going to sleep, so that its stillness while frozen and its fall on release
  // do not depend on sleeping or waking.
  slab.allowSleep = false;
  const BodyId slabId = world.CreateBody(slab);
  // Lets the slab pick up some falling speed first, so that freezing has to stop a moving body and
  // not just hold one at rest.
  StepFor(world, 0.1f);
  world.SetKinematic(slabId, true);
  EXPECT_TRUE(world.IsKinematic(slabId));
  EXPECT_FALSE(world.IsDynamic(slabId));
  const glm::vec3 frozenAt = world.Position(slabId);
  // On 50 kg this would be 2000 m/s² upwards, so even one step of it would break the position
  // check below.
  world.ApplyForce(slabId, glm::vec3(0.0f, 1e5f, 0.0f));  // ignored while frozen

  BodyDef box;
  box.shape = Shape::Box(glm::vec3(0.3f));
  box.massKg = 10.0f;
  // The box starts 1 m above the slab's centre and comes to rest at 0.2 + 0.3 = 0.5, the sum of
  // the two half heights.
  box.positionWorld = frozenAt + glm::vec3(0.0f, 1.0f, 0.0f);
  const BodyId boxId = world.CreateBody(box);
  StepFor(world, 2.0f);
  EXPECT_LT(glm::length(world.Position(slabId) - frozenAt), 1e-5f);
  EXPECT_NEAR(world.Position(boxId).y, frozenAt.y + 0.5f, 0.03f) << "resting on the frozen slab";

  world.SetKinematic(slabId, false);
  // The mass has to come back on release; without it the slab would not respond to forces as a 50
  // kg body.
  EXPECT_FLOAT_EQ(world.MassKg(slabId), 50.0f);
  StepFor(world, 2.0f);
  // Plateau height 2 plus the slab's half height 0.2. The box on top rides down with it.
  EXPECT_NEAR(world.Position(slabId).y, 2.2f, 0.05f) << "fell to the plateau once released";
}

// --------------------------------------------------------------------------------------- determinism

uint64_t RunScene(uint32_t seed, int steps) {
  // A fresh world for each call, so nothing carries over between runs and the hash depends on the
  // arguments alone.
  PhysicsWorld world;
  AddTerrain(world);
  // One generator feeds every property, so adding, removing or reordering a draw changes all the
  // bodies that follow.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 40; ++i) {
    BodyDef def;
    // Every third body is a sphere, which makes 14 spheres and 26 boxes, so that both shapes and
    // their mixed contacts take part.
    def.shape = (i % 3 == 0) ? Shape::Sphere(0.3f + 0.3f * unit(rng))
                             : Shape::Box(glm::vec3(0.2f + 0.4f * unit(rng), 0.3f, 0.2f + 0.4f * unit(rng)));
    def.massKg = 5.0f + 20.0f * unit(rng);
    // Positions stay within 20 of the centre, inside the terrain's 32, with room left for bodies
    // to roll outward.
    def.positionWorld = glm::vec3(spread(rng), 4.0f + 6.0f * unit(rng), spread(rng));
    // The axis has a fixed y of 1, so its length is never zero and normalising it is well defined.
    def.rotationWorld = glm::angleAxis(6.28f * unit(rng), glm::normalize(glm::vec3(unit(rng), 1.0f, unit(rng))));
    def.linearVelocityMps = glm::vec3(spread(rng) * 0.2f, 0.0f, spread(rng) * 0.2f);
    world.CreateBody(def);
  }
  for (int i = 0; i < steps; ++i) world.Step(kDt);
  return world.StateHash();
}

// A car as the physics sees it: one box off its centre of mass, held over the ground by four springs (the
// wheels), pushed along and turned, over the plateau and the hills; then the springs let go and it lands.
// Returns the world's state hash after every step.
std::vector<uint64_t> RunHoveringBox(bool leaveOutClearTerrainPairs, TerrainPairStats* stats = nullptr) {
  WorldDef def;
  def.leaveOutClearTerrainPairs = leaveOutClearTerrainPairs;
  PhysicsWorld world(def);
  // Long slopes (the bounds of a body tipped along one dip below the ground ahead of it) and a flat, with a peak
  // in one corner far from the drive, as a level has hills higher than a car's roof: a body inside the
  // terrain's bounds is the only kind whose pair is ever left out.
  HeightfieldDef terrain;
  terrain.grid = Hills();
  for (int z = 0; z < terrain.grid.rows; ++z)
    for (int x = 0; x < terrain.grid.columns; ++x) {
      const float wx = terrain.grid.originM.x + x * terrain.grid.cellSizeM;
      const float wz = terrain.grid.originM.y + z * terrain.grid.cellSizeM;
      terrain.grid.heightsM[static_cast<size_t>(z * terrain.grid.columns + x)] =
          wx > 0.0f ? 2.0f : 2.0f + 1.5f * std::sin(wx * 0.15f) * std::cos(wz * 0.12f);
    }
  terrain.grid.heightsM.front() = 12.0f;
  terrain.userId = 1;
  world.CreateHeightfield(terrain);
  const HeightGrid& ground = terrain.grid;
  BodyDef car;
  car.shape = Shape::Box(glm::vec3(0.9f, 0.35f, 2.1f));
  car.massKg = 1200.0f;
  car.centerOfMassLocal = glm::vec3(0.0f, -0.2f, 0.1f);
  car.positionWorld = glm::vec3(-4.0f, 3.0f, 6.0f);
  car.rotationWorld = glm::angleAxis(0.7f, glm::vec3(0.0f, 1.0f, 0.0f));
  car.allowSleep = false;
  const BodyId id = world.CreateBody(car);
  const std::array<glm::vec3, 4> wheels = {glm::vec3(-0.8f, -0.35f, -1.6f), glm::vec3(0.8f, -0.35f, -1.6f),
                                           glm::vec3(-0.8f, -0.35f, 1.6f), glm::vec3(0.8f, -0.35f, 1.6f)};
  constexpr float kRestM = 0.55f, kStiffness = 60000.0f, kDamping = 6000.0f;
  std::vector<uint64_t> hashes;
  for (int step = 0; step < 2400; ++step) {
    const glm::vec3 at = world.Position(id);
    const glm::quat turn = world.Rotation(id);
    if (step < 2100) {
      for (const glm::vec3& w : wheels) {
        const glm::vec3 p = at + turn * w;
        const float compression = kRestM - (p.y - ground.HeightAt(p.x, p.z));
        if (compression <= 0.0f) continue;
        const float upSpeed = world.VelocityAtPoint(id, p).y;
        world.ApplyForceAtPoint(id, glm::vec3(0.0f, kStiffness * compression - kDamping * upSpeed, 0.0f), p);
      }
      // Driven round a circle of about 14 m at about 8 m/s, the sideways slip held back as tyres would.
      const glm::vec3 velocity = world.LinearVelocity(id);
      const glm::vec3 forward = turn * glm::vec3(0.0f, 0.0f, -1.0f), right = turn * glm::vec3(1.0f, 0.0f, 0.0f);
      world.ApplyForce(id, forward * (8.0f - glm::dot(velocity, forward)) * 1500.0f -
                               right * glm::dot(velocity, right) * 3000.0f);
      world.ApplyTorque(id, glm::vec3(0.0f, (0.57f - world.AngularVelocity(id).y) * 20000.0f, 0.0f));
    }
    world.Step(kDt);
    hashes.push_back(world.StateHash());
  }
  if (stats) *stats = world.TerrainPairCounters();
  return hashes;
}

TEST(PhysicsWorldTest, TerrainPairsLeftOutChangeNothing) {
  // Left out only where the physics library's own pass would find nothing: each step's state comes out the
  // same, to the bit, as when every pair goes through it, on the flat, on the slopes (where the body's bounds
  // dip below the ground ahead, so only the test against its underside leaves the pair out) and on landing.
  TerrainPairStats stats;
  const std::vector<uint64_t> leftOut = RunHoveringBox(true, &stats);
  const std::vector<uint64_t> allThrough = RunHoveringBox(false);
  ASSERT_EQ(leftOut.size(), allThrough.size());
  for (size_t i = 0; i < leftOut.size(); ++i) ASSERT_EQ(leftOut[i], allThrough[i]) << "step " << i;
  EXPECT_GT(stats.aboveEverySample, 100u);
  EXPECT_GT(stats.belowTheUnderside, 100u);
  EXPECT_GT(stats.handedOn, 100u) << "the landing goes through the library";
}

TEST(PhysicsWorldTest, SameSceneAndStepsGiveTheSameStateHash) {
  // 600 steps are 5 seconds, long enough for the bodies to land and collide, which is where
  // differences in solving order would build up.
  const uint64_t first = RunScene(42, 600);
  // Compares two runs within one process, so no stored hash has to match across compilers or
  // machines.
  EXPECT_EQ(first, RunScene(42, 600));
  EXPECT_NE(first, RunScene(43, 600)) << "the hash must see the scene";
  // The two checks on difference guard against a hash that is constant or misses part of the
  // state, which would let the equality above pass for nothing.
  EXPECT_NE(first, RunScene(42, 599)) << "the hash must see the last step";
}

}  // namespace
}  // namespace mud
