// The physics scene as scenes use it: bodies made from objects follow their transforms, contact reports
// reach the components of both objects after the step, a paused game reports nothing, kinematic bodies hold
// still and destroyed objects leave the world.
#include "engine/bodies/colliders.h"
#include "engine/bodies/physics_scene.h"
#include "engine/bodies/rigid_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mud::physics {
namespace {

// One frame at 60 frames per second. It is twice the 1/120 s step that the force test below works
// with; tests that need one step per frame pass 1/120 themselves.
constexpr double kFrame = 1.0 / 60.0;

// Flat ground at height 1 over x, z in [-20, 20].
HeightGrid Flat(float height = 1.0f) {
  HeightGrid g;
  // Columns and rows count height samples, not cells: 41 samples 1 m apart span 40 m, from -20 to
  // +20. With 40 the ground would end at 19.
  g.columns = g.rows = 41;
  g.cellSizeM = 1.0f;
  g.originM = {-20.0f, -20.0f};
  // One height per sample, 1681 in all. The count must change together with columns and rows.
  g.heightsM.assign(41 * 41, height);
  return g;
}

// Writes every contact report it gets as "who:Kind:other:otherTag".
struct ContactLog : Component {
  // Not owned: it points at the fixture's list, which the logs of several objects share, so the
  // entries show the order of calls across objects.
  std::vector<std::string>* journal = nullptr;
  std::string who;
  ContactLog(std::vector<std::string>* j, std::string w) : journal(j), who(std::move(w)) {}
  // With who set to "gate", a car tagged Player entering gives "gate:Enter:Car:Player". Tests
  // compare these strings whole, so a change of format here breaks their expectations.
  void Add(const char* kind, Object& other) { journal->push_back(who + ":" + kind + ":" + other.name() + ":" + other.tag()); }
  void OnTriggerEnter(Object& o) override { Add("Enter", o); }
  void OnTriggerStay(Object& o) override { Add("Stay", o); }
  void OnTriggerExit(Object& o) override { Add("Exit", o); }
  void OnCollisionEnter(Object& o) override { Add("Collision", o); }
};

// A scene with physics, terrain, and whatever else `build` adds.
class PhysicsSceneTest : public testing::Test {
protected:
  // Registers scene "S" and loads it right away, so a test can look up its objects as soon as this
  // returns. The physics system and the ground are added first, then the test's own objects. The
  // builder captures a copy of build, not a reference to a parameter that ends with this call.
  void Build(std::function<void(Scene&)> build) {
    engine.AddScene("S", [build](Engine&, Scene& s) -> BuildSteps {
      s.AddSystem<PhysicsScene>();
      Object* ground = s.CreateObject("Ground");
      ground->SetTag("Terrain");
      ground->AddComponent<TerrainCollider>()->grid = Flat();
      build(s);
      // Makes the lambda a coroutine, which its BuildSteps return type relies on; there is no
      // other co_ statement in it.
      co_return;
    });
    // ASSERT macros use a bare return, so this helper has to stay void.
    ASSERT_TRUE(engine.LoadSceneImmediately("S"));
  }
  void Run(double seconds) {
    // Rounds to whole frames: 0.25 s gives 15 and 0.1 s gives 6. A plain cast could lose a frame
    // when the division lands just under a whole number.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) engine.Frame(kFrame);
  }
  // Looked up on each call in the active scene and dereferenced without a check, so it may be used
  // only after Build has loaded the scene.
  PhysicsScene& physics() { return *engine.activeScene()->GetSystem<PhysicsScene>(); }
  // Matches the entire entry, tag included. An object that was given no tag appears as "Untagged".
  int Count(const std::string& entry) const { return static_cast<int>(std::count(journal.begin(), journal.end(), entry)); }

  Engine engine;
  std::vector<std::string> journal;
};

TEST_F(PhysicsSceneTest, BallFallsOntoTerrainAndItsTransformFollows) {
  Build([](Scene& s) {
    Object* ball = s.CreateObject("Ball");
    ball->transform().localPosition = glm::vec3(2.0f, 6.0f, -3.0f);
    auto* rb = ball->AddComponent<RigidBody>();
    rb->shape = Shape::Sphere(0.5f);
    rb->mass = 5.0f;
  });
  Object* ball = engine.Find("Ball");
  Run(0.25);
  // Taken in mid-air. With gravity near 9.81 m/s², 15 frames drop the ball about 0.3 m, from 6 to
  // roughly 5.7, at about 2.5 m/s, so both limits below leave some room.
  const float falling = ball->transform().WorldPosition().y;
  EXPECT_LT(falling, 5.8f) << "the transform should follow the falling body";
  EXPECT_LT(ball->GetComponent<RigidBody>()->velocity().y, -1.0f);
  Run(3.0);
  // Ground height 1 plus radius 0.5 puts the resting centre at 1.5. The 4.5 m fall takes about one
  // second, so three more seconds leave time to settle.
  EXPECT_NEAR(ball->transform().WorldPosition().y, 1.5f, 0.05f) << "resting on the ground at height 1";
  EXPECT_NEAR(ball->transform().WorldPosition().x, 2.0f, 0.05f);
  // Checks the way back from body to object, which contact reports need in order to name the other
  // object.
  EXPECT_EQ(physics().ObjectOf(ball->GetComponent<RigidBody>()->bodyId()), ball);
}

TEST_F(PhysicsSceneTest, MovingAnObjectByCodeTeleportsItsBody) {
  Build([](Scene& s) {
    Object* box = s.CreateObject("Box");
    box->transform().localPosition = glm::vec3(0.0f, 1.5f, 0.0f);
    box->AddComponent<RigidBody>()->mass = 10.0f;
  });
  Run(0.5);
  Object* box = engine.Find("Box");
  // Written straight to the transform after the body has settled. The scene has to notice the
  // change and move the body; if the body won instead, the box would snap back to x = 0.
  box->transform().localPosition = glm::vec3(8.0f, 1.6f, 4.0f);
  Run(0.5);
  // Read from the physics world and not from the transform, which would show the new place even if
  // the body had stayed behind.
  const glm::vec3 p = physics().world().Position(box->GetComponent<RigidBody>()->bodyId());
  EXPECT_NEAR(p.x, 8.0f, 0.05f);
  EXPECT_NEAR(p.z, 4.0f, 0.05f);
  // Set down at 1.6, the box falls the last 0.1 m to rest at 1.5, which shows that the body is
  // still simulated after the jump.
  EXPECT_NEAR(box->transform().WorldPosition().y, 1.5f, 0.05f);
}

// A collider listed after one that left the scene, moved by code in the same frame, still takes its body along,
// and one left alone stays put.
TEST_F(PhysicsSceneTest, ObjectsMovedByCodeAfterAnotherLeftStillTakeTheirBodies) {
  Build([](Scene& s) {
    // The order matters: Gone has to be created before the other two for them to be listed after
    // it.
    for (const char* name : {"Gone", "Moved", "Still"}) {
      Object* o = s.CreateObject(name);
      o->transform().localPosition = glm::vec3(0.0f, 20.0f, 0.0f);
      o->AddComponent<BoxCollider>()->halfExtentsMeters = glm::vec3(0.5f);
    }
  });
  Run(0.1);
  // The removal and the move are both made before the next frame, so one update has to deal with
  // the two together.
  engine.Destroy(engine.Find("Gone"));
  engine.Find("Moved")->transform().localPosition = glm::vec3(6.0f, 21.0f, -3.0f);
  Run(0.1);
  const BodyId moved = engine.Find("Moved")->GetComponent<BoxCollider>()->bodyId();
  const BodyId still = engine.Find("Still")->GetComponent<BoxCollider>()->bodyId();
  // These objects have a collider but no RigidBody, so gravity doesn't move them. That allows a
  // tight tolerance, even though they hang 20 m up.
  EXPECT_LT(glm::length(physics().world().Position(moved) - glm::vec3(6.0f, 21.0f, -3.0f)), 1e-4f);
  EXPECT_LT(glm::length(physics().world().Position(still) - glm::vec3(0.0f, 20.0f, 0.0f)), 1e-4f);
}

// A box driven through a trigger: enter once, stay while inside, exit once, on both objects, with the
// other object and its tag, in that order.
TEST_F(PhysicsSceneTest, TriggerReportsReachBothObjectsInOrderWithTheOtherObject) {
  Build([this](Scene& s) {
    Object* gate = s.CreateObject("Gate");
    gate->SetTag("CheckPoint");
    gate->transform().localPosition = glm::vec3(0.0f, 2.0f, 0.0f);
    // Along z the gate reaches from -0.5 to 0.5. The car's half size is 0.4, so the two overlap
    // while the car's centre is within 0.9 of zero.
    gate->AddComponent<TriggerVolume>()->halfExtentsMeters = glm::vec3(2.0f, 1.0f, 0.5f);
    gate->AddComponent<ContactLog>(&journal, "gate");
    Object* car = s.CreateObject("Car");
    car->SetTag("Player");
    car->transform().localPosition = glm::vec3(0.0f, 2.0f, 5.0f);
    auto* rb = car->AddComponent<RigidBody>();
    rb->shape = Shape::Box(glm::vec3(0.4f));
    car->AddComponent<ContactLog>(&journal, "car");
  });
  Object* car = engine.Find("Car");
  auto* rb = car->GetComponent<RigidBody>();
  // Kinematic, so gravity doesn't pull the car down between the positions set by hand.
  rb->SetKinematic(true);  // moved by hand through the gate, one step at a time
  for (int i = 0; i < 120; ++i) {
    // Moves about 0.083 m a frame, from z = 5 to about -4.92. The 1.8 m of overlap lasts some 21
    // frames, enough for a run of Stay reports, and the car is well clear at both ends.
    car->transform().localPosition.z = 5.0f - i * (10.0f / 120.0f);
    engine.Frame(1.0 / 120.0);
  }
  ASSERT_FALSE(journal.empty());
  for (const char* side : {"gate", "car"}) {
    const std::string other = std::string(side) == "gate" ? ":Car:Player" : ":Gate:CheckPoint";
    std::vector<std::string> mine;
    // Keeps one side's entries and cuts off the name: "gate:Enter:Car:Player" becomes
    // "Enter:Car:Player". Calling rfind with position 0 tests for a prefix.
    for (const auto& j : journal)
      if (j.rfind(std::string(side) + ":", 0) == 0) mine.push_back(j.substr(j.find(':') + 1));
    // At least an Enter, a Stay and an Exit. Being fatal, it also protects front() and back()
    // below.
    ASSERT_GE(mine.size(), 3u) << side;
    EXPECT_EQ(mine.front(), "Enter" + other) << side;
    EXPECT_EQ(mine.back(), "Exit" + other) << side;
    // Everything between the first and last entry must be Stay, which is what proves that Enter
    // and Exit each came once.
    for (size_t i = 1; i + 1 < mine.size(); ++i) EXPECT_EQ(mine[i], "Stay" + other) << side << " at " << i;
  }
  // The gate's lower face is at y = 2 - 1 = 1, exactly ground height, so the two do touch. The
  // loop above already requires each entry of the gate to name the car.
  EXPECT_EQ(Count("gate:Collision:Ground:Terrain"), 0) << "terrain never reaches a trigger";
}

TEST_F(PhysicsSceneTest, ObjectDestroyedByAnEarlierHandlerIsSkipped) {
  // The gate's first component destroys the car on entry: the gate's second component and the car's own
  // components must not hear about it.
  struct Destroyer : Component {
    // Destroys the other object while the report is still being handed out, so the dispatcher has
    // to check again that both objects are alive before each further call.
    void OnTriggerEnter(Object& other) override { engine().Destroy(&other); }
  };
  Build([this](Scene& s) {
    Object* gate = s.CreateObject("Gate");
    gate->transform().localPosition = glm::vec3(0.0f, 2.0f, 0.0f);
    gate->AddComponent<TriggerVolume>()->radiusMeters = 1.0f;
    gate->GetComponent<TriggerVolume>()->shape = TriggerShape::Sphere;
    // Has to be added before the log, because the test relies on this handler running first.
    gate->AddComponent<Destroyer>();
    gate->AddComponent<ContactLog>(&journal, "gate");
    Object* car = s.CreateObject("Car");
    car->transform().localPosition = glm::vec3(0.0f, 2.0f, 0.0f);  // inside from the first step
    car->AddComponent<RigidBody>()->SetKinematic(true);
    car->AddComponent<ContactLog>(&journal, "car");
  });
  // Counted after loading but before any frame, so the car's body is still included.
  const size_t bodiesBefore = physics().world().BodyCount();
  Run(0.2);
  EXPECT_EQ(Count("gate:Enter:Car:Untagged"), 0);
  EXPECT_EQ(engine.Find("Car"), nullptr);
  EXPECT_EQ(physics().world().BodyCount(), bodiesBefore - 1) << "the destroyed car's body leaves the world";
}

TEST_F(PhysicsSceneTest, NoStepsAndNoReportsAtTimeScaleZero) {
  Build([this](Scene& s) {
    Object* zone = s.CreateObject("Zone");
    zone->transform().localPosition = glm::vec3(0.0f, 3.0f, 0.0f);
    zone->AddComponent<TriggerVolume>()->halfExtentsMeters = glm::vec3(3.0f);
    zone->AddComponent<ContactLog>(&journal, "zone");
    Object* ball = s.CreateObject("Ball");
    ball->transform().localPosition = glm::vec3(0.0f, 3.0f, 0.0f);
    ball->AddComponent<RigidBody>()->shape = Shape::Sphere(0.3f);
  });
  // Set before the first frame. The ball already sits inside the zone, so even a single step would
  // show up as an Enter in the journal.
  engine.time().SetTimeScale(0.0f);
  const uint64_t steps = physics().stepCount();
  const glm::vec3 start = engine.Find("Ball")->transform().WorldPosition();
  Run(1.0);
  EXPECT_EQ(physics().stepCount(), steps);
  EXPECT_TRUE(journal.empty());
  // Compared exactly, with no tolerance: with no step taken, nothing may write to the transform.
  EXPECT_EQ(engine.Find("Ball")->transform().WorldPosition(), start);
  engine.time().SetTimeScale(1.0f);
  Run(0.1);
  EXPECT_GT(physics().stepCount(), steps);
  // The Enter held back by the pause arrives once time runs again, and just once, although the
  // overlap has been there since loading.
  EXPECT_EQ(Count("zone:Enter:Ball:Untagged"), 1);
}

TEST_F(PhysicsSceneTest, KinematicBodyIgnoresForcesAndGravityUntilReleased) {
  Build([](Scene& s) {
    Object* box = s.CreateObject("Box");
    box->transform().localPosition = glm::vec3(0.0f, 5.0f, 0.0f);
    box->AddComponent<RigidBody>()->mass = 50.0f;
  });
  Object* box = engine.Find("Box");
  auto* rb = box->GetComponent<RigidBody>();
  rb->SetKinematic(true);
  const glm::vec3 start = box->transform().WorldPosition();
  // Tries each way of setting the body in motion on every frame. The 5000 N push alone would give
  // 50 kg an acceleration of 100 m/s², so a leak would be plain to see.
  for (int i = 0; i < 60; ++i) {
    rb->AddForce(glm::vec3(5000.0f, 0.0f, 0.0f));
    rb->AddRelativeForce(glm::vec3(0.0f, 0.0f, -3.0f), ForceMode::VelocityChange);
    rb->SetVelocity(glm::vec3(0.0f, 0.0f, 10.0f));
    engine.Frame(kFrame);
  }
  EXPECT_LT(glm::length(box->transform().WorldPosition() - start), 1e-4f);
  EXPECT_EQ(rb->velocity(), glm::vec3(0.0f));
  rb->SetKinematic(false);
  // Adds 4 m/s along -z, about 2 m in half a second, against a limit of 1 m. In that time gravity
  // gives a drop of roughly 1.2 m, and the box is still above the ground.
  rb->AddForce(glm::vec3(0.0f, 0.0f, -4.0f), ForceMode::VelocityChange);
  Run(0.5);
  EXPECT_LT(box->transform().WorldPosition().y, start.y - 0.5f) << "falls once released";
  EXPECT_LT(box->transform().WorldPosition().z, start.z - 1.0f) << "and takes forces again";
}

TEST_F(PhysicsSceneTest, ForceModesMatchTheirUnits) {
  struct Case {
    ForceMode mode;
    float amount;
    float expectedMps;  // speed change along X after one fixed step of a 2 kg body
  };
  // Each amount is chosen to come out at 1 m/s, so a mode that mixes up mass or step time is off
  // by a factor of at least 2.
  const Case cases[] = {{ForceMode::Force, 240.0f, 1.0f},         // 240 N / 2 kg × 1/120 s
                        {ForceMode::Acceleration, 120.0f, 1.0f},  // 120 m/s² × 1/120 s
                        {ForceMode::Impulse, 2.0f, 1.0f},         // 2 N·s / 2 kg
                        {ForceMode::VelocityChange, 1.0f, 1.0f}};
  Build([](Scene& s) {
    Object* box = s.CreateObject("Box");
    box->transform().localPosition = glm::vec3(0.0f, 10.0f, 0.0f);
    box->AddComponent<RigidBody>()->mass = 2.0f;
  });
  auto* rb = engine.Find("Box")->GetComponent<RigidBody>();
  for (const Case& c : cases) {
    // Clears the speed left by the previous case, as the check reads the total speed and not the
    // change.
    rb->SetVelocity(glm::vec3(0.0f));
    rb->AddForce(glm::vec3(c.amount, 0.0f, 0.0f), c.mode);
    // One frame as long as the fixed step, because the Force and Acceleration rows are worked out
    // for exactly 1/120 s.
    engine.Frame(1.0 / 120.0);
    EXPECT_NEAR(rb->velocity().x, c.expectedMps, 0.02f) << static_cast<int>(c.mode);
  }
}

TEST_F(PhysicsSceneTest, HiddenAndDestroyedObjectsLeaveTheWorld) {
  Build([](Scene& s) {
    Object* wall = s.CreateObject("Wall");
    wall->transform().localPosition = glm::vec3(0.0f, 2.0f, 0.0f);
    wall->AddComponent<BoxCollider>()->halfExtentsMeters = glm::vec3(2.0f);
    s.CreateObject("Box")->AddComponent<RigidBody>();
  });
  const size_t full = physics().world().BodyCount();
  Object* wall = engine.Find("Wall");
  const BodyId wallBody = wall->GetComponent<BoxCollider>()->bodyId();
  ASSERT_TRUE(physics().world().IsValid(wallBody));
  wall->SetActive(false);
  // No frame runs between hiding the wall and this check, so the body has to go at once and not at
  // the next step.
  EXPECT_FALSE(physics().world().IsValid(wallBody));
  wall->SetActive(true);
  // Compares the number of bodies instead of the old id, since showing the wall again may give it
  // a body with a new id.
  EXPECT_EQ(physics().world().BodyCount(), full);
  engine.Destroy(engine.Find("Box"));
  engine.Destroy(wall);
  // Destroyed objects are given one frame to be cleared before the bodies are counted; both must
  // be gone by then.
  engine.Frame(kFrame);
  EXPECT_EQ(physics().world().BodyCount(), full - 2);
}

TEST(PhysicsSceneIds, ObjectIdsRoundTripThroughUserIds) {
  // The last pair nearly fills both 32-bit halves, so a packing that cuts off or overlaps bits
  // fails. Its halves also differ, which exposes a swap.
  const Id ids[] = {{0, 1}, {7, 3}, {0xffffffffu, 0xfffffffeu}};
  for (Id id : ids) {
    EXPECT_EQ(UnpackObjectId(PackObjectId(id)), id);
    // Zero must stay free, even for an id whose first part is 0, so that it can't be mistaken for
    // an object.
    EXPECT_NE(PackObjectId(id), 0u);
  }
}

// The scene has no PhysicsScene, so the component has no body and must keep its own velocity. Code
// that drives it then works the same in such a scene.
TEST(RigidBodyWithoutPhysics, KeepsItsValues) {
  Engine engine;
  engine.AddScene("Menu", [](Engine&, Scene& s) -> BuildSteps {
    s.CreateObject("Box")->AddComponent<RigidBody>()->mass = 2.0f;
    co_return;
  });
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  auto* rb = engine.Find("Box")->GetComponent<RigidBody>();
  EXPECT_FALSE(rb->isBound());
  rb->AddForce(glm::vec3(0.0f, 0.0f, 2.0f), ForceMode::Impulse);
  // 2 N·s on 2 kg gives 1 m/s, and it shows at once, without a frame in between.
  EXPECT_FLOAT_EQ(rb->velocity().z, 1.0f);
  rb->SetKinematic(true);
  // Turning kinematic clears the stored velocity here too, matching what a bound body reports.
  EXPECT_EQ(rb->velocity(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace mud::physics
